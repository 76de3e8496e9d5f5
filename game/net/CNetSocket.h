// Non-blocking IPv4 socket with a paced send queue drained by its own thread.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

class CNetSocket {
public:
    enum : int {
        OPTION_BROADCAST = 1,
        OPTION_REUSE = 2,
    };
    // Datagrams waiting beyond this many are refused rather than queued.
    static constexpr size_t kMaxQueuedDatagrams = 4096;

    CNetSocket();
    CNetSocket(const CNetSocket&) = delete;
    CNetSocket& operator=(const CNetSocket&) = delete;

    virtual int SetOptions(int flags);
    virtual int GetLastError();
    virtual bool WouldBlock();
    virtual ~CNetSocket();
    virtual bool IsConnected();
    virtual int OpenUdp(uint16_t port, int options);
    virtual int OpenTcp(uint16_t port, int options);
    virtual void Close();
    virtual int Send(const void* data, int len);
    // ipv4 in network order, port in host order.
    virtual int SendTo(const uint32_t* ipv4, uint16_t port, const void* data, int len);
    virtual int Recv(void* buf, int size);
    virtual int RecvFrom(uint32_t* ipv4, uint16_t* port, void* buf, int size);
    virtual int Connect(const uint32_t* ipv4, uint16_t port);
    virtual int Listen();
    virtual int Accept(uint32_t* ipv4, uint16_t* port);
    virtual uint16_t GetLocalPort();
    virtual uint32_t GetLocalIp();
    virtual uint16_t GetPeerPort();
    virtual uint32_t GetPeerIp();
    virtual int Attach(int descriptor, int options);

    bool IsOpen() const { return m_bOpen.load(); }
    bool IsListening() const { return m_bListening; }
    bool IsValid() const { return m_bValid; }
    int GetDescriptor() const { return m_descriptor; }
    size_t GetQueuedCount();

    // The device's IPv4 address in network order (first usable interface address).
    static uint32_t DeviceIpv4();

private:
    struct QueuedDatagram {
        sockaddr_in to{};
        std::vector<uint8_t> data;
    };

    void SendThreadMain();
    // Wakes the send thread to look at the queue, the open flag and the stop flag again.
    void WakeSender();

    std::atomic<int> m_descriptor{-1};
    std::atomic<bool> m_bOpen{false};
    bool m_bValid = false;
    bool m_bListening = false;
    std::list<QueuedDatagram> m_sendQueue;
    std::mutex m_sendQueueMutex;
    std::condition_variable m_sendWake;
    std::mutex m_ioMutex;
    std::thread m_sendThread;
    std::atomic<bool> m_bStop{false};
};
