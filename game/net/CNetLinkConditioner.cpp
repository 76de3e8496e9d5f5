/*
 * Puts a seeded, configurable layer between the transports and their sockets. While settings are
 * active, SendUdp decides by chance whether a frame is lost or doubled and parks each copy in one
 * shared list with a due time; SendTcp parks chunks there only when a TCP delay is set. Parked
 * data leaves only through Flush, so each socket needs regular Flush calls, and Forget must run
 * before a socket goes away because the list keeps plain pointers to it. One mutex guards the
 * settings, the random generator and the list.
 */
#include "net/CNetLinkConditioner.h"

#include "net/CNetSocket.h"

#include <algorithm>
#include <chrono>

bool NetLinkSettings::IsActive() const {
    // The seed does not count. Any single setting makes the whole conditioner active, so a TCP
    // delay alone also sends UDP frames through the held list, with a delay of 0.
    return loss > 0.0 || duplicate > 0.0 || reorder > 0.0 || delayMs > 0 || jitterMs > 0 || tcpDelayMs > 0;
}

CNetLinkConditioner& CNetLinkConditioner::GetInstance() {
    static CNetLinkConditioner conditioner;
    return conditioner;
}

uint64_t CNetLinkConditioner::NowMs() {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

void CNetLinkConditioner::Configure(const NetLinkSettings& settings) {
    CNetMutexLock lock(m_mutex);
    m_settings = settings;
    m_settings.loss = std::clamp(m_settings.loss, 0.0, 1.0);
    m_settings.duplicate = std::clamp(m_settings.duplicate, 0.0, 1.0);
    m_settings.reorder = std::clamp(m_settings.reorder, 0.0, 1.0);
    m_settings.delayMs = std::max(0, m_settings.delayMs);
    m_settings.jitterMs = std::max(0, m_settings.jitterMs);
    m_settings.tcpDelayMs = std::max(0, m_settings.tcpDelayMs);
    // Computed after the clamping, so a negative loss or delay counts as 0 and does not switch the
    // conditioner on.
    m_bActive = m_settings.IsActive();
    m_random.seed(m_settings.seed);
    m_held.clear();
}

NetLinkSettings CNetLinkConditioner::GetSettings() {
    CNetMutexLock lock(m_mutex);
    return m_settings;
}

bool CNetLinkConditioner::IsActive() {
    CNetMutexLock lock(m_mutex);
    return m_bActive;
}

int CNetLinkConditioner::UdpDelay() {
    int delay = m_settings.delayMs;
    if (m_settings.jitterMs > 0)
        delay += std::uniform_int_distribution<int>(-m_settings.jitterMs, m_settings.jitterMs)(m_random);
    // Jitter may exceed the delay: 20 ms with a jitter of 30 gives -10 to 50, cut to 0 to 50.
    return std::max(0, delay);
}

void CNetLinkConditioner::Hold(CNetSocket& socket, bool udp, uint32_t ipv4, uint16_t port, uint64_t due,
                               const void* data, int len) {
    if (m_held.size() >= kMaxHeld) return;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_held.push_back({&socket, udp, ipv4, port, due, std::vector<uint8_t>(bytes, bytes + len)});
}

int CNetLinkConditioner::SendUdp(CNetSocket& socket, uint32_t ipv4, uint16_t port, const void* data, int len) {
    {
        CNetMutexLock lock(m_mutex);
        if (m_bActive && len > 0 && data) {
            std::uniform_real_distribution<double> chance(0.0, 1.0);
            // The draw lies in [0, 1), so a loss of 0 drops nothing and a loss of 1 drops every
            // frame. The caller still gets len, as for a frame that was sent.
            if (chance(m_random) < m_settings.loss) return len;
            const int copies = chance(m_random) < m_settings.duplicate ? 2 : 1;
            const uint64_t now = NowMs();
            for (int i = 0; i < copies; ++i) {
                int delay = UdpDelay();
                // The jitter is added so that the frame lands behind its neighbours: with a delay
                // of 50 and a jitter of 10, ordinary frames take 40 to 60 ms and a reordered one
                // 75 to 95.
                if (chance(m_random) < m_settings.reorder) delay += kReorderMs + m_settings.jitterMs;
                Hold(socket, true, ipv4, port, now + uint64_t(delay), data, len);
            }
            return len;
        }
    }
    return socket.SendTo(&ipv4, port, data, len);
}

int CNetLinkConditioner::SendTcp(CNetSocket& socket, const void* data, int len) {
    {
        CNetMutexLock lock(m_mutex);
        if (m_bActive && m_settings.tcpDelayMs > 0 && len > 0 && data) {
            Hold(socket, false, 0, 0, NowMs() + uint64_t(m_settings.tcpDelayMs), data, len);
            return len;
        }
    }
    return socket.Send(data, len);
}

void CNetLinkConditioner::Flush(CNetSocket& socket) {
    std::vector<Held> due;
    {
        CNetMutexLock lock(m_mutex);
        if (m_held.empty()) return;
        const uint64_t now = NowMs();
        // Stable: frames due at the same time keep their order (TCP relies on it).
        auto split = std::stable_partition(m_held.begin(), m_held.end(),
                                           [&](const Held& h) { return !(h.socket == &socket && h.due <= now); });
        // Due frames are moved out under the lock and sent after it is released, so socket calls
        // do not block other senders.
        due.assign(std::make_move_iterator(split), std::make_move_iterator(m_held.end()));
        m_held.erase(split, m_held.end());
    }
    std::stable_sort(due.begin(), due.end(), [](const Held& a, const Held& b) { return a.due < b.due; });
    for (Held& h : due) {
        if (h.udp)
            socket.SendTo(&h.ipv4, h.port, h.bytes.data(), int(h.bytes.size()));
        else
            socket.Send(h.bytes.data(), int(h.bytes.size()));
    }
}

void CNetLinkConditioner::Forget(CNetSocket& socket) {
    CNetMutexLock lock(m_mutex);
    m_held.erase(std::remove_if(m_held.begin(), m_held.end(), [&](const Held& h) { return h.socket == &socket; }),
                 m_held.end());
}

size_t CNetLinkConditioner::GetHeldCount() {
    CNetMutexLock lock(m_mutex);
    return m_held.size();
}
