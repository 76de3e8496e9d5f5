/*
 * Creates multiplayer messages from a table of named factories and gives them their addressing,
 * acknowledgement tracking and byte form. An entry's index in the table is the type id sent with
 * each message, so both sides need the same registration order. Creation runs the factory, then
 * Prepare; reading from a buffer runs the factory alone and takes sequence, destination and sender
 * from the header. The destination, acknowledged and in-flight masks use the session's peer bits,
 * and without a session a peer's bit is 0.
 */
#include "net/CMessage.h"

#include "net/CNetSession.h"
#include "net/CNetworkClock.h"
#include "net/NetBitBuffer.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

struct TypeEntry {
    char name[CMessage::kTypeNameBytes] = {};
    CMessage::Factory factory = nullptr;
};

template <class T> CMessage* GetNewInstance(bool numbered) {
    CMessage* message = new T(numbered);
    // Init is virtual, so it runs here, once the object is complete, and not in the CMessage
    // constructor.
    message->Init();
    return message;
}

std::atomic<int32_t> g_sequenceCounter{0};

// A name already in the table keeps its first factory and returns its index. Only the first 63
// bytes of a name are compared and copied, which leaves the last byte of the zeroed entry as
// terminator.
int RegisterInto(TypeEntry* table, const char* name, CMessage::Factory factory) {
    if (!name || !factory) return -1;
    int freeIndex = -1;
    for (int i = 0; i < CMessage::kMaxTypes; ++i) {
        if (table[i].factory && std::strncmp(table[i].name, name, CMessage::kTypeNameBytes - 1) == 0) return i;
        if (!table[i].factory && freeIndex < 0) freeIndex = i;
    }
    if (freeIndex < 0) return -1;
    std::strncpy(table[freeIndex].name, name, CMessage::kTypeNameBytes - 1);
    table[freeIndex].factory = factory;
    return freeIndex;
}

// The registry, holding the game's types in their fixed order from first use on.
TypeEntry* Registry() {
    static TypeEntry table[CMessage::kMaxTypes];
    static std::once_flag filled;
    // This order sets the ids: MsgCarControl gets 0 and MsgSetLap 15. The lambda fills the table
    // through RegisterInto because RegisterMessageType would call Registry again and re-enter the
    // call_once.
    std::call_once(filled, [] {
        RegisterInto(table, "MsgCarControl", &GetNewInstance<MsgCarControl>);
        RegisterInto(table, "MsgCarInput", &GetNewInstance<MsgCarInput>);
        RegisterInto(table, "MsgCarState", &GetNewInstance<MsgCarState>);
        RegisterInto(table, "MsgLoadRace", &GetNewInstance<MsgLoadRace>);
        RegisterInto(table, "MsgLobbyReady", &GetNewInstance<MsgLobbyReady>);
        RegisterInto(table, "MsgGetLobbyUserInfo", &GetNewInstance<MsgGetLobbyUserInfo>);
        RegisterInto(table, "MsgLobbyUserInfo", &GetNewInstance<MsgLobbyUserInfo>);
        RegisterInto(table, "MsgPauseGame", &GetNewInstance<MsgPauseGame>);
        RegisterInto(table, "MsgQuitToLobby", &GetNewInstance<MsgQuitToLobby>);
        RegisterInto(table, "MsgResumeGame", &GetNewInstance<MsgResumeGame>);
        RegisterInto(table, "MsgSkipTrackPreview", &GetNewInstance<MsgSkipTrackPreview>);
        RegisterInto(table, "MsgStartRace", &GetNewInstance<MsgStartRace>);
        RegisterInto(table, "MsgSyncPing", &GetNewInstance<MsgSyncPing>);
        RegisterInto(table, "MsgTotalTime", &GetNewInstance<MsgTotalTime>);
        RegisterInto(table, "MsgSetNitroLevel", &GetNewInstance<MsgSetNitroLevel>);
        RegisterInto(table, "MsgSetLap", &GetNewInstance<MsgSetLap>);
    });
    return table;
}

namespace net_message {
CNetSession* Session() { return CNetSession::FindInstance(); }

int OwnId() {
    CNetSession* s = Session();
    return s ? s->GetOwnPeerId() : -1;
}
} // namespace net_message

uint32_t BitOf(int peerId) {
    CNetSession* s = net_message::Session();
    return s ? s->PeerBit(peerId) : 0u;
}

void PutLe32(uint8_t* out, uint32_t v) {
    out[0] = uint8_t(v);
    out[1] = uint8_t(v >> 8);
    out[2] = uint8_t(v >> 16);
    out[3] = uint8_t(v >> 24);
}

uint32_t GetLe32(const uint8_t* in) {
    return uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16) | (uint32_t(in[3]) << 24);
}

} // namespace

int CMessage::RegisterMessageType(const char* name, Factory factory) {
    return RegisterInto(Registry(), name, factory);
}

int CMessage::FindMessageType(const char* name) {
    if (!name) return -1;
    TypeEntry* table = Registry();
    for (int i = 0; i < kMaxTypes; ++i)
        if (table[i].factory && std::strncmp(table[i].name, name, kTypeNameBytes - 1) == 0) return i;
    return -1;
}

const char* CMessage::GetTypeName(int typeId) {
    if (typeId < 0 || typeId >= kMaxTypes) return nullptr;
    TypeEntry& entry = Registry()[typeId];
    return entry.factory ? entry.name : nullptr;
}

CMessage* CMessage::CreateById(int typeId, bool numbered) {
    if (typeId < 0 || typeId >= kMaxTypes) return nullptr;
    Factory factory = Registry()[typeId].factory;
    if (!factory) return nullptr;
    CMessage* message = factory(numbered);
    message->m_typeId = uint8_t(typeId);
    message->Prepare();
    return message;
}

CMessage* CMessage::CreateByName(const char* name, bool numbered) {
    return CreateById(FindMessageType(name), numbered);
}

void CMessage::ResetSequenceCounter() {
    g_sequenceCounter.store(0);
}

CMessage::CMessage(bool numbered) {
    m_sequence = numbered ? g_sequenceCounter.fetch_add(1) : 0;
    m_sender = net_message::OwnId();
    if (CNetworkClock* clock = CNetworkClock::FindInstance()) m_creationCount = clock->GetUpdateCount();
}

CMessage::~CMessage() = default;

void CMessage::ClearPayload() {
    std::memset(GetPayload(), 0, size_t(GetPayloadSize()));
}

int CMessage::WritePayload(NetBitBuffer& buffer) {
    return buffer.WriteBytes(GetPayload(), GetPayloadSize()) ? GetPayloadSize() : -1;
}

bool CMessage::ReadPayload(NetBitBuffer& buffer) {
    return buffer.ReadBytes(GetPayload(), GetPayloadSize());
}

void CMessage::Prepare() {
    Init();
    ClearPayload();
    // Without echo the sender gets no copy of its own, so its bit counts as acknowledged from the
    // start.
    if (!m_bEcho) m_ackedMask |= BitOf(m_sender);
}

// A message that is not addressable goes to the host whatever mask is passed. Echo then adds this
// side's bit and its absence removes it: with own bit 0x2, mask 0x7 becomes 0x5 without echo, and
// 0x5 becomes 0x7 with it. Local-only messages skip that step.
void CMessage::SetDestination(uint32_t mask) {
    CNetSession* s = net_message::Session();
    m_destination = mask;
    if (!m_addressable) m_destination = s ? s->PeerBit(s->GetHostPeerId()) : 0u;
    if (m_bLocalOnly) return;
    const uint32_t own = BitOf(net_message::OwnId());
    if (m_bEcho)
        m_destination |= own;
    else
        m_destination &= ~own;
}

bool CMessage::IsAddressedTo(int peerId) const {
    const uint32_t bit = BitOf(peerId);
    return bit != 0 && (m_destination & bit) != 0;
}

bool CMessage::IsForMe() const { return IsAddressedTo(net_message::OwnId()); }

// The sign test is needed because OwnId returns -1 without a session, which would match a sender
// of -1.
bool CMessage::IsFromMe() const { return m_sender >= 0 && m_sender == net_message::OwnId(); }

bool CMessage::IsFromHost() const { return CNetSession::IsHostId(m_sender); }

bool CMessage::IsLocalOnly() const { return m_bLocalOnly || (IsFromHost() && !m_addressable); }

// Sender bit 0x2 and sequence 5 give 0x52. The 16-bit result keeps 12 bits of the sequence, so one
// sender's keys repeat after 4096 numbers.
uint16_t CMessage::GetKey() const {
    return uint16_t((BitOf(m_sender) & 0xFu) | (uint32_t(m_sequence) << 4));
}

void CMessage::SetAckedBy(int peerId) { m_ackedMask |= BitOf(peerId); }

bool CMessage::IsAckedBy(int peerId) const {
    const uint32_t bit = BitOf(peerId);
    return bit != 0 && (m_ackedMask & bit) != 0;
}

void CMessage::SetInFlight(int peerId, bool on) {
    const uint32_t bit = BitOf(peerId);
    if (on)
        m_inFlightMask |= bit;
    else
        m_inFlightMask &= ~bit;
}

bool CMessage::IsInFlightTo(int peerId) const {
    const uint32_t bit = BitOf(peerId);
    return bit != 0 && (m_inFlightMask & bit) != 0;
}

bool CMessage::NeedsRelay() const {
    if (IsLocalOnly()) return false;
    CNetSession* s = net_message::Session();
    const uint32_t hostBit = s ? s->PeerBit(s->GetHostPeerId()) : 0u;
    return (m_destination & ~hostBit) != 0;
}

// A client waits for the host's acknowledgement alone. The host waits for each addressed peer that
// is also in the session's mask: destination 0x6 with 0x2 acknowledged still lacks 0x4. Without a
// session there is nobody to wait for, so the answer is true.
bool CMessage::IsFullyAcked() const {
    CNetSession* s = net_message::Session();
    if (!s) return true;
    if (!CNetSession::IsHost()) {
        const uint32_t hostBit = s->PeerBit(s->GetHostPeerId());
        return hostBit != 0 && (m_ackedMask & hostBit) != 0;
    }
    const uint32_t wanted = s->GetAllPeersMask() & m_destination;
    return (wanted & ~m_ackedMask) == 0;
}

// A lifetime of 0 never expires. Created at count 100 with lifetime 10, a message is still valid
// at 110 and expires at 111.
bool CMessage::IsExpired(int updateCount) const {
    return m_lifetime > 0 && m_creationCount + m_lifetime < updateCount;
}

bool CMessage::Serialize(NetBitBuffer& buffer) {
    uint8_t header[kHeaderBytes] = {};
    PutLe32(header, uint32_t(m_sequence));
    PutLe32(header + 4, m_destination);
    PutLe32(header + 8, uint32_t(m_sender));
    header[12] = m_typeId;
    // The type id goes out twice: the leading copy lets Deserialize pick the class, and the one in
    // the header lets it check that choice.
    return buffer.WriteUInt(m_typeId, 8) && buffer.WriteBytes(header, kHeaderBytes) && WritePayload(buffer) >= 0;
}

CMessage* CMessage::Deserialize(NetBitBuffer& buffer) {
    if (buffer.GetUnreadBits() < 8 + 8 * kHeaderBytes) return nullptr;
    const int typeId = int(buffer.ReadUInt(8));
    // Eight bits give 0 to 255, which fits the 256 entries without a range check.
    Factory factory = Registry()[typeId].factory;
    if (!factory) return nullptr;
    CMessage* message = factory(false);
    message->m_typeId = uint8_t(typeId);
    uint8_t header[kHeaderBytes];
    if (!buffer.ReadBytes(header, kHeaderBytes) || header[12] != typeId || !message->ReadPayload(buffer)) {
        delete message;
        return nullptr;
    }
    // The constructor filled in this side's id as sender; the header's values replace it once the
    // whole message has been read.
    message->m_sequence = int32_t(GetLe32(header));
    message->m_destination = GetLe32(header + 4);
    message->m_sender = int32_t(GetLe32(header + 8));
    return message;
}

CMessage* CMessage::Clone() {
    NetBitBuffer buffer(2 * (kHeaderBytes + GetPayloadSize()) + 1);
    if (!Serialize(buffer)) return nullptr;
    CMessage* copy = Deserialize(buffer);
    // The copy keeps the original's creation count, so copying does not restart its lifetime. Its
    // acknowledged and in-flight masks start empty.
    if (copy) copy->m_creationCount = m_creationCount;
    return copy;
}

int32_t CMessage::GetInt(int offset) {
    if (offset < 0 || offset + 4 > GetPayloadSize()) return 0;
    return int32_t(GetLe32(GetPayload() + offset));
}

void CMessage::SetInt(int offset, int32_t value) {
    if (offset < 0 || offset + 4 > GetPayloadSize()) return;
    PutLe32(GetPayload() + offset, uint32_t(value));
}

float CMessage::GetFloat(int offset) {
    const int32_t bits = GetInt(offset);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void CMessage::SetFloat(int offset, float value) {
    int32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    SetInt(offset, bits);
}

std::string MsgLobbyUserInfo::GetPlayerName() {
    const uint8_t* p = GetPayload();
    // A 16-byte name fills the field and has no terminator, so the length is bounded by kNameBytes
    // as well as by a zero byte.
    size_t n = 0;
    while (n < size_t(kNameBytes) && p[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

void MsgLobbyUserInfo::SetPlayerName(const std::string& name) {
    uint8_t* p = GetPayload();
    // Clearing first keeps the tail of a longer earlier name from showing behind a shorter one;
    // bytes past 16 are dropped.
    std::memset(p, 0, kNameBytes);
    std::memcpy(p, name.data(), name.size() < size_t(kNameBytes) ? name.size() : size_t(kNameBytes));
}
