// Multiplayer messages: one class per message type, created by type name,
// addressed by peer bits and carried by the message manager on stream 1.
#pragma once

#include <cstdint>
#include <string>

class NetBitBuffer;

class CMessage {
public:
    static constexpr int kMaxTypes = 256;
    static constexpr int kTypeNameBytes = 64;
    static constexpr int kHeaderBytes = 16;
    static constexpr int kDefaultPriority = 100;

    // Builds a message of a type with Init applied; numbered takes a sequence number.
    using Factory = CMessage* (*)(bool numbered);

    // The index of the name when registered, else the first free index; -1 when all are used.
    static int RegisterMessageType(const char* name, Factory factory);
    // The id of a registered name, or -1.
    static int FindMessageType(const char* name);
    // The name registered under an id, or null.
    static const char* GetTypeName(int typeId);
    // A message of a registered type with Prepare applied; null for an unknown name.
    static CMessage* CreateByName(const char* name, bool numbered);
    static CMessage* CreateById(int typeId, bool numbered);
    // The process-wide sequence counter back to 0.
    static void ResetSequenceCounter();

    explicit CMessage(bool numbered);
    virtual ~CMessage();
    CMessage(const CMessage&) = delete;
    CMessage& operator=(const CMessage&) = delete;

    virtual uint8_t* GetPayload() = 0;
    // Sets the name and the flags.
    virtual bool Init() = 0;
    virtual int GetPayloadSize() const = 0;
    void ClearPayload();
    // The payload bytes into the buffer; the byte count, or -1 when they do not fit.
    int WritePayload(NetBitBuffer& buffer);
    // False when the buffer holds less than the payload.
    bool ReadPayload(NetBitBuffer& buffer);
    CMessage* Clone();

    // Init and ClearPayload; unless echo is set, the sender's bit goes into the acknowledged mask.
    void Prepare();
    void SetDestination(uint32_t mask);
    bool IsAddressedTo(int peerId) const;
    bool IsForMe() const;
    bool IsFromMe() const;
    bool IsFromHost() const;
    bool IsLocalOnly() const;
    // Low four bits of the sender's peer bit, the sequence number shifted left by 4 above them.
    uint16_t GetKey() const;
    void SetAckedBy(int peerId);
    bool IsAckedBy(int peerId) const;
    void SetInFlight(int peerId, bool on);
    bool IsInFlightTo(int peerId) const;
    // Not local-only and addressed to a peer other than the host.
    bool NeedsRelay() const;
    bool IsFullyAcked() const;
    bool IsExpired(int updateCount) const;

    // Type id (8 bits), the 16-byte header, the payload; false when it does not fit.
    bool Serialize(NetBitBuffer& buffer);
    // A new message read from the buffer; null for an unregistered type id, a header
    // naming another type, or a buffer that ends before the payload does.
    static CMessage* Deserialize(NetBitBuffer& buffer);

    // 32-bit little-endian fields of the payload; out-of-range offsets read 0 and write nothing.
    int32_t GetInt(int offset);
    void SetInt(int offset, int32_t value);
    float GetFloat(int offset);
    void SetFloat(int offset, float value);

    int32_t m_sequence = 0;
    uint32_t m_destination = 0;
    int32_t m_sender = -1;
    uint8_t m_typeId = 0;
    std::string m_name = "TYPE STRING NOT DEFINED";
    int32_t m_addressable = 0;
    bool m_bReliable = true;
    bool m_bLocalOnly = false;
    bool m_bUrgent = false;
    bool m_bEcho = true;
    int32_t m_lifetime = 0;
    int32_t m_priority = kDefaultPriority;
    bool m_bDone = false;
    uint32_t m_ackedMask = 0;
    uint32_t m_inFlightMask = 0;
    int32_t m_creationCount = 0;
};

// A message class with a fixed-size payload.
template <int Size> class CMessageOf : public CMessage {
public:
    explicit CMessageOf(bool numbered) : CMessage(numbered) {}
    uint8_t* GetPayload() override { return m_payload; }
    int GetPayloadSize() const override { return Size; }

protected:
    // Name, addressable and echo; the other flags keep the base defaults.
    bool Setup(const char* name, bool echo) {
        m_name = name;
        m_addressable = 1;
        m_bEcho = echo;
        return true;
    }

private:
    uint8_t m_payload[Size] = {};
};

// Offsets below are in bytes from the start of the payload.
class MsgCarControl : public CMessageOf<80> {
public:
    static constexpr int kControlCount = 9;
    static constexpr int kSetupCount = 10;
    using CMessageOf::CMessageOf;
    bool Init() override { return Setup("MsgCarControl", true); }
    int32_t GetPeerId() { return GetInt(0); }
    void SetPeerId(int32_t id) { SetInt(0, id); }
    int32_t GetControl(int i) { return GetInt(4 + 4 * i); }
    void SetControl(int i, int32_t v) { SetInt(4 + 4 * i, v); }
    int32_t GetSetup(int i) { return GetInt(40 + 4 * i); }
    void SetSetup(int i, int32_t v) { SetInt(40 + 4 * i, v); }
};

class MsgCarInput : public CMessageOf<32> {
public:
    static constexpr int kValueCount = 7;
    using CMessageOf::CMessageOf;
    bool Init() override { return Setup("MsgCarInput", false); }
    int32_t GetOwnerId() { return GetInt(0); }
    void SetOwnerId(int32_t id) { SetInt(0, id); }
    int32_t GetValue(int i) { return GetInt(4 + 4 * i); }
    void SetValue(int i, int32_t v) { SetInt(4 + 4 * i, v); }
};

class MsgCarState : public CMessageOf<36> {
public:
    using CMessageOf::CMessageOf;
    bool Init() override { return Setup("MsgCarState", false); }
    int32_t GetOwnerId() { return GetInt(0); }
    void SetOwnerId(int32_t id) { SetInt(0, id); }
    float GetFloatValue(int i) { return GetFloat(4 + 4 * i); }
    void SetFloatValue(int i, float v) { SetFloat(4 + 4 * i, v); }
    int32_t GetIntValue(int i) { return GetInt(16 + 4 * i); }
    void SetIntValue(int i, int32_t v) { SetInt(16 + 4 * i, v); }
};

// The race settings block: the AI count, then six AI car ids.
constexpr int kRaceSettingsBytes = 28;

class MsgLoadRace : public CMessageOf<40> {
public:
    static constexpr int kMaxHumans = 6;
    using CMessageOf::CMessageOf;
    bool Init() override { return Setup("MsgLoadRace", true); }
    int GetPlayerPeerId(int i) { return GetPayload()[i]; }
    void SetPlayerPeerId(int i, int id) { GetPayload()[i] = uint8_t(id); }
    int GetPlayerSlot(int i) { return GetPayload()[6 + i]; }
    void SetPlayerSlot(int i, int slot) { GetPayload()[6 + i] = uint8_t(slot); }
    int32_t GetSetting(int i) { return GetInt(12 + 4 * i); }
    void SetSetting(int i, int32_t v) { SetInt(12 + 4 * i, v); }
};

class MsgLobbyReady : public CMessageOf<28> {
public:
    using CMessageOf::CMessageOf;
    bool Init() override { return Setup("MsgLobbyReady", false); }
    int32_t GetSetting(int i) { return GetInt(4 * i); }
    void SetSetting(int i, int32_t v) { SetInt(4 * i, v); }
};

class MsgGetLobbyUserInfo : public CMessageOf<4> {
public:
    using CMessageOf::CMessageOf;
    bool Init() override { return Setup("MsgGetLobbyUserInfo", false); }
    int32_t GetPeerId() { return GetInt(0); }
    void SetPeerId(int32_t id) { SetInt(0, id); }
};

class MsgLobbyUserInfo : public CMessageOf<48> {
public:
    static constexpr int kNameBytes = 16;
    using CMessageOf::CMessageOf;
    bool Init() override { return Setup("MsgLobbyUserInfo", false); }
    // At most 16 bytes, ending at the first zero byte.
    std::string GetPlayerName();
    void SetPlayerName(const std::string& name);
    int32_t GetCarValue(int i) { return GetInt(16 + 4 * i); }
    void SetCarValue(int i, int32_t v) { SetInt(16 + 4 * i, v); }
    int32_t GetLevel() { return GetInt(36); }
    void SetLevel(int32_t v) { SetInt(36, v); }
    int32_t GetReady() { return GetInt(40); }
    void SetReady(int32_t v) { SetInt(40, v); }
    bool IsMaster() { return (GetInt(44) & 1) != 0; }
    void SetMaster(bool master) { SetInt(44, master ? 1 : 0); }
};

class MsgPauseGame : public CMessageOf<4> {
public:
    using CMessageOf::CMessageOf;
    bool Init() override { return Setup("MsgPauseGame", false); }
    int32_t GetPeerId() { return GetInt(0); }
    void SetPeerId(int32_t id) { SetInt(0, id); }
};

class MsgQuitToLobby : public CMessageOf<4> {
public:
    using CMessageOf::CMessageOf;
    bool Init() override { return Setup("MsgQuitToLobby", false); }
};

class MsgResumeGame : public CMessageOf<4> {
public:
    using CMessageOf::CMessageOf;
    bool Init() override { return Setup("MsgResumeGame", false); }
    int32_t GetPeerId() { return GetInt(0); }
    void SetPeerId(int32_t id) { SetInt(0, id); }
};

class MsgSkipTrackPreview : public CMessageOf<1> {
public:
    using CMessageOf::CMessageOf;
    bool Init() override { return Setup("MsgSkipTrackPreview", false); }
};

class MsgStartRace : public CMessageOf<4> {
public:
    using CMessageOf::CMessageOf;
    bool Init() override { return Setup("MsgStartRace", false); }
    // Stored as 1 for true and 2 for false.
    bool GetFlag() { return GetInt(0) == 1; }
    void SetFlag(bool flag) { SetInt(0, flag ? 1 : 2); }
};

class MsgSyncPing : public CMessageOf<4> {
public:
    using CMessageOf::CMessageOf;
    bool Init() override { return Setup("MsgSyncPing", false); }
    int32_t GetPeerId() { return GetInt(0); }
    void SetPeerId(int32_t id) { SetInt(0, id); }
};

class MsgTotalTime : public CMessageOf<8> {
public:
    using CMessageOf::CMessageOf;
    bool Init() override { return Setup("MsgTotalTime", false); }
    int32_t GetPeerId() { return GetInt(0); }
    void SetPeerId(int32_t id) { SetInt(0, id); }
    int32_t GetTotalTimeMs() { return GetInt(4); }
    void SetTotalTimeMs(int32_t ms) { SetInt(4, ms); }
};

class MsgSetNitroLevel : public CMessageOf<8> {
public:
    using CMessageOf::CMessageOf;
    bool Init() override { return Setup("MsgSetNitroLevel", false); }
    int32_t GetLevel() { return GetInt(0); }
    void SetLevel(int32_t level) { SetInt(0, level); }
    // 0 means the sender's car.
    int32_t GetCarId() { return GetInt(4); }
    void SetCarId(int32_t id) { SetInt(4, id); }
};

class MsgSetLap : public CMessageOf<8> {
public:
    using CMessageOf::CMessageOf;
    bool Init() override { return Setup("MsgSetLap", false); }
    // 0 means the sender's car.
    int32_t GetCarId() { return GetInt(0); }
    void SetCarId(int32_t id) { SetInt(0, id); }
    int32_t GetLap() { return GetInt(4); }
    void SetLap(int32_t lap) { SetInt(4, lap); }
};

// The number of message types the game registers (ids 0 to 15).
constexpr int kNetMessageTypeCount = 16;
