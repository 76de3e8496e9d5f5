// The network manager's players: the human and AI records, the local player's lobby data, the AI
// opponents' cars and the replicated car states of reliable-channel stream 3.
#include "net/NetworkManager.h"

#include "net/COnlineMatchmaker.h"
#include "net/COnlineSession.h"

#include "net/CMessage.h"
#include "net/CMessageManager.h"
#include "net/CNetSession.h"
#include "net/CNetStreamManager.h"
#include "net/CSyncPointManager.h"
#include "net/NetBitBuffer.h"

#include <algorithm>
#include <cstring>

namespace {

// Car record parameters.
constexpr int kParamClass = 11;
constexpr int kParamPaintPreset = 42;
constexpr int kParamDecal = 43;
constexpr int kParamPaintPresets = 59;
constexpr int kPaintPresetCount = 10;
// The colour index after the presets: the player's custom colours (parameters 89 to 91).
constexpr int kCustomPaintIndex = kPaintPresetCount;

namespace network_players {
void Broadcast(CMessage* message) {
    if (!message) return;
    if (CMessageManager::IsActive())
        CMessageManager::GetInstance()->Broadcast(message);
    else
        delete message;
}
} // namespace network_players

bool InCarStreamStates(int id) {
    return id >= NetworkManager::kStateRace && id <= NetworkManager::kStateLastRaceView;
}

// A record's car state is known once this side wrote it from the car or heard every member of it
// from the car's owner. Until then it holds defaults (a car at the origin): sending it would show
// the others a car that is not there, so its section goes out empty.
bool CarStateKnown(const PlayerInfo& player) {
    return player.m_bCarStateWritten || player.m_carState.HasReceivedAll();
}

void WriteCarSection(PlayerInfo& player, NetBitBuffer& buffer, int peerId, uint16_t sequence) {
    if (CarStateKnown(player))
        player.m_carState.WriteStream(buffer, peerId, sequence);
    else
        player.m_carState.WriteNothing(buffer);
}

} // namespace

PlayerInfo* NetworkManager::GetPlayer(int index) {
    if (index < 0) return nullptr;
    if (index < GetPlayerCount()) return m_players[size_t(index)];
    index -= GetPlayerCount();
    return index < GetAIPlayerCount() ? m_aiPlayers[size_t(index)] : nullptr;
}

int32_t NetworkManager::GetPlayerSlot(int index) const {
    return index >= 0 && index < GetPlayerCount() ? m_players[size_t(index)]->m_slot : 0;
}

int32_t NetworkManager::GetPlayerIndex(int32_t peerId) const {
    for (size_t i = 0; i < m_players.size(); ++i)
        if (m_players[i]->m_ownerKey == peerId) return static_cast<int32_t>(i);
    return -1;
}

PlayerInfo* NetworkManager::FindPlayer(int32_t peerId) {
    const int32_t index = GetPlayerIndex(peerId);
    return index >= 0 ? m_players[size_t(index)] : nullptr;
}

PlayerInfo* NetworkManager::GetLocalPlayer() { return FindPlayer(OwnPeerId()); }

PlayerInfo* NetworkManager::FindAIPlayerByCar(int32_t carIndex) {
    for (PlayerInfo* ai : m_aiPlayers)
        if (ai->m_carIndex == carIndex) return ai;
    return nullptr;
}

bool NetworkManager::AreAllPlayersReady() const {
    return std::all_of(m_players.begin(), m_players.end(), [](const PlayerInfo* p) { return p->m_bReady; });
}

bool NetworkManager::AreOthersDone() const {
    // The others are every player but the local one, wherever the list holds it (a joiner's list
    // starts with the host); without a session the local player is the first.
    const int32_t own = OwnPeerId();
    const PlayerInfo* local = m_players.empty() ? nullptr : m_players.front();
    for (const PlayerInfo* p : m_players)
        if (own >= 0 && p->m_ownerKey == own) local = p;
    for (const PlayerInfo* p : m_players)
        if (p != local && !p->m_bFinished && !p->m_bRetired) return false;
    return true;
}

void NetworkManager::ClearPlayers() {
    for (PlayerInfo* p : m_players) delete p;
    m_players.clear();
    ClearAIPlayers();
    m_pendingRemovals.clear();
}

void NetworkManager::ClearAIPlayers() {
    for (PlayerInfo* p : m_aiPlayers) delete p;
    m_aiPlayers.clear();
}

void NetworkManager::ShortenInto(char out[16], const std::string& name) {
    std::memset(out, 0, 16);
    if (name.size() < 16) {
        std::memcpy(out, name.data(), name.size());
    } else {
        std::memcpy(out, name.data(), 12);
        std::memcpy(out + 12, "...", 3);
    }
}

std::string NetworkManager::LocalPlayerName() {
    // Online, the players know each other by their login names.
    if (SessionMode() == NET_SESSION_MODE_ONLINE)
        if (COnlineMatchmaker* matchmaker = COnlineMatchmaker::Find())
            if (!matchmaker->GetUserName().empty()) return matchmaker->GetUserName();
    return Bridge().PlayerName();
}

void NetworkManager::AddNetworkPlayer(int32_t peerId, bool local) {
    // Online, peer 1 is the room owner's id in the race phase only; before it, 1 is a position.
    if (SessionMode() == NET_SESSION_MODE_ONLINE && peerId == 1 && !online::IsAllReady()) return;
    if (peerId <= 0 && !local) return;
    if (FindPlayer(peerId)) return;
    const int32_t own = OwnPeerId();
    auto* player = new PlayerInfo;
    player->m_ownerKey = peerId;
    player->m_bMaster = peerId == own && m_bRaceMaster;
    m_players.push_back(player);
    if (peerId == own || local) {
        ShortenInto(player->m_name, LocalPlayerName());
        GetLocalCarInfo(player->m_carId, player->m_carValues, player->m_carExtra);
        // The seats follow the lobby's order, not the list's.
        RefreshSlots();
        CheckOnlineReady();
        return;
    }
    auto* ask = static_cast<MsgGetLobbyUserInfo*>(CMessage::CreateByName("MsgGetLobbyUserInfo", true));
    if (!ask) return;
    ask->SetPeerId(peerId);
    network_players::Broadcast(ask);
}

void NetworkManager::AddAIPlayer(int32_t carId) {
    auto* ai = new PlayerInfo;
    ai->m_ownerKey = GetAIPlayerCount();
    ai->m_carId = carId;
    ai->m_bReady = true;
    ai->m_slot = GetAIPlayerCount() + GetPlayerCount();
    // Every device puts the AI cars after the human players' cars.
    ai->m_carIndex = ai->m_slot;
    m_aiPlayers.push_back(ai);
}

bool NetworkManager::GetLocalCarInfo(int32_t& carId, int32_t values[3], int32_t& extra) {
    NetGameBridge& game = Bridge();
    carId = game.SelectedCarId();
    if (carId == -1) return false;
    const int index = game.CarIndexById(carId);
    int32_t k = game.CarParam(index, kParamPaintPreset);
    // A preset outside the catalogue's ten and the custom colours would read other parameters as
    // colours.
    if (k < 0 || k > kCustomPaintIndex) k = 0;
    for (int i = 0; i < 3; ++i) values[i] = game.CarParam(index, kParamPaintPresets + 3 * k + i);
    extra = game.CarParam(index, kParamDecal);
    return true;
}

void NetworkManager::SendLobbyUserInfo() {
    // The online session publishes the user parameter text; the other sessions send the message.
    if (SessionMode() == NET_SESSION_MODE_ONLINE) {
        PublishOnlineUserParameter();
        return;
    }
    SendLobbyUserInfoMessage();
}

void NetworkManager::SendLobbyUserInfoMessage() {
    auto* info = static_cast<MsgLobbyUserInfo*>(CMessage::CreateByName("MsgLobbyUserInfo", true));
    if (!info) return;
    int32_t carId = -1, values[3] = {}, extra = -1;
    GetLocalCarInfo(carId, values, extra);
    const bool online = SessionMode() == NET_SESSION_MODE_ONLINE;
    char name[16];
    ShortenInto(name, LocalPlayerName());
    info->SetPlayerName(name);
    const int32_t words[5] = {carId, values[0], values[1], values[2], extra};
    for (int i = 0; i < 5; ++i) info->SetCarValue(i, words[i]);
    info->SetLevel(online ? m_playerLevel : -1);
    info->SetReady(online ? (m_bReady ? 1 : 0) : 1);
    info->SetMaster(m_bRaceMaster);
    network_players::Broadcast(info);
    if (PlayerInfo* own = GetLocalPlayer()) {
        own->m_carId = carId;
        std::memcpy(own->m_carValues, values, sizeof values);
        own->m_carExtra = extra;
    }
}

void NetworkManager::PickAICars(NetRaceSettings& settings) {
    NetGameBridge& game = Bridge();
    int32_t lowest = 100, highest = 0;
    for (const PlayerInfo* p : m_players) {
        const int index = game.CarIndexById(p->m_carId);
        if (index < 0) continue;
        const int32_t c = game.CarParam(index, kParamClass);
        lowest = std::min(lowest, c);
        highest = std::max(highest, c);
    }
    std::vector<int32_t> candidates;
    if (lowest <= highest) game.CarIdsInRange(lowest, highest, candidates);
    CNetSession* session = CNetSession::FindInstance();
    const int maxPlayers = session && session->GetMaxPlayers() > 0 ? session->GetMaxPlayers() : kMaxPlayers;
    // The race has six places; with no candidate car there are no AI opponents.
    int count = std::min(maxPlayers, kMaxPlayers) - GetPlayerCount();
    if (candidates.empty() || count < 0) count = 0;
    settings = NetRaceSettings();
    settings.aiCount = count;
    for (int i = 0; i < count; ++i)
        settings.aiCarIds[i] = candidates[game.Random() % static_cast<uint32_t>(candidates.size())];
}

void NetworkManager::UpdateCarStructs(int32_t elapsedMs, int ownCarIndex) {
    NetGameBridge& game = Bridge();
    if (!IsNetworkGameActive() || game.CurrentStateId() != kStateRace) return;
    const int32_t setting = game.ControlSetting();
    if (PlayerInfo* own = GetLocalPlayer()) {
        m_carStructTimer -= elapsedMs;
        if (m_carStructTimer < 0) {
            m_carStructTimer = -1;
            game.WriteCarState(ownCarIndex, own->m_carState);
            own->m_bCarStateWritten = true;
        }
        m_controlStructTimer -= elapsedMs;
        if (m_controlStructTimer < 0 || setting != m_lastControlSetting) {
            m_lastControlSetting = setting;
            m_controlStructTimer = -1;
            game.WriteCarInput(ownCarIndex, own->m_carState, setting);
        }
    }
    if (!m_bRaceMaster || !m_bFillWithAI) return;
    for (size_t i = 0; i < m_aiPlayers.size() && i < size_t(NetRaceSettings::kMaxAI); ++i) {
        PlayerInfo* ai = m_aiPlayers[i];
        if (ai->m_carIndex < 0 || !game.HasRaceCar(ai->m_carIndex)) continue;
        m_aiCarStructTimers[i] -= elapsedMs;
        if (m_aiCarStructTimers[i] < 0) {
            m_aiCarStructTimers[i] = -1;
            game.WriteCarState(ai->m_carIndex, ai->m_carState);
            ai->m_bCarStateWritten = true;
        }
        m_aiControlTimers[i] -= elapsedMs;
        if (m_aiControlTimers[i] < 0) {
            m_aiControlTimers[i] = -1;
            game.WriteCarInput(ai->m_carIndex, ai->m_carState, setting);
        }
    }
}

int32_t NetworkManager::RegisterCarStream() {
    if (!CNetStreamManager::IsStreamRegistered(kCarStream))
        CNetStreamManager::RegisterStream(
            kCarStream,
            [this](int peer, uint16_t sequence, NetBitBuffer& buffer) { return WriteCarStream(peer, sequence, buffer); },
            [this](int peer, uint16_t sequence, NetBitBuffer& buffer) { ReadCarStream(peer, sequence, buffer); },
            [this](int peer, uint16_t sequence) { OnCarPacket(peer, sequence, true); },
            [this](int peer, uint16_t sequence) { OnCarPacket(peer, sequence, false); });
    CSyncPointManager& sync = CSyncPointManager::GetInstance();
    // Sync-point data from the other side keeps the race alive.
    sync.SetReceiveListener([this](uint32_t) { m_lastReceiveTime = NowMs(); });
    return sync.Register(kSyncStream);
}

// Every record written into a car packet keeps its own history of it: an acknowledged packet
// delivers its members, a lost one has them sent again.
void NetworkManager::OnCarPacket(int peerId, uint16_t sequence, bool acknowledged) {
    for (std::vector<PlayerInfo*>* list : {&m_players, &m_aiPlayers})
        for (PlayerInfo* p : *list) {
            if (acknowledged)
                p->m_carState.OnPacketAcked(peerId, sequence);
            else
                p->m_carState.OnPacketLost(peerId, sequence);
        }
}

void NetworkManager::UnregisterCarStream() {
    m_bMultiplayerRace = false;
    if (CNetStreamManager::IsStreamRegistered(kCarStream)) CNetStreamManager::UnregisterStream(kCarStream);
    CSyncPointManager& sync = CSyncPointManager::GetInstance();
    sync.SetReceiveListener(nullptr);
    sync.Unregister();
}

bool NetworkManager::WriteCarStream(int peerId, uint16_t sequence, NetBitBuffer& buffer) {
    if (!InCarStreamStates(Bridge().CurrentStateId())) return false;
    if (!CNetSession::IsHost()) {
        if (PlayerInfo* own = GetLocalPlayer())
            WriteCarSection(*own, buffer, peerId, sequence);
        else
            buffer.WriteBit(0);
    } else {
        // The count says how many sections follow: every player but the destination.
        uint32_t count = 0;
        for (const PlayerInfo* p : m_players)
            if (p->m_ownerKey != peerId) ++count;
        count = std::min<uint32_t>(count, 255u);
        buffer.WriteUInt(count, 8);
        uint32_t written = 0;
        for (PlayerInfo* p : m_players) {
            if (p->m_ownerKey == peerId || written == count) continue;
            buffer.WriteUInt(uint32_t(p->m_ownerKey) & 0xFFu, 8);
            WriteCarSection(*p, buffer, peerId, sequence);
            ++written;
        }
    }
    const uint32_t ai = m_bRaceMaster ? std::min<uint32_t>(uint32_t(m_aiPlayers.size()), 255u) : 0u;
    buffer.WriteUInt(ai, 8);
    for (uint32_t i = 0; i < ai; ++i) WriteCarSection(*m_aiPlayers[i], buffer, peerId, sequence);
    return true;
}

void NetworkManager::ReadCarStream(int peerId, uint16_t sequence, NetBitBuffer& buffer) {
    (void)sequence;
    NetGameBridge& game = Bridge();
    const int32_t own = OwnPeerId();
    // A section goes into the record when there is one, else it is read and dropped, so that the
    // sections after it are read at the right place. Nobody writes the local player's car.
    auto readInto = [&](PlayerInfo* player) {
        if (!player) {
            NetCarStruct dropped;
            dropped.ReadStream(buffer, peerId, 0);
            return;
        }
        const bool changed = player->m_carState.ReadStream(buffer, peerId, 0) != 0;
        // A delta whose earlier members were lost would show the car with defaults in their place.
        if (changed && !buffer.HasError() && player->m_carState.HasReceivedAll() && player->m_carIndex >= 0 &&
            game.HasRaceCar(player->m_carIndex))
            game.ApplyCarState(player->m_carIndex, player->m_carState);
    };
    auto remote = [&](int32_t key) { return key == own ? nullptr : FindPlayer(key); };
    CNetSession* session = CNetSession::FindInstance();
    const bool fromHost = session && !CNetSession::IsHost() && peerId == session->GetHostPeerId();
    if (fromHost) {
        const uint32_t count = buffer.ReadUInt(8);
        for (uint32_t i = 0; i < count && !buffer.HasError(); ++i) {
            const int32_t key = int32_t(buffer.ReadUInt(8));
            if (buffer.HasError()) break;
            readInto(remote(key));
        }
    } else {
        // The host's own player, or a player's own section from another member.
        readInto(remote(peerId));
    }
    if (buffer.HasError()) return;
    const uint32_t ai = buffer.ReadUInt(8);
    for (uint32_t i = 0; i < ai && !buffer.HasError(); ++i) {
        // The race master drives the AI cars itself.
        PlayerInfo* record = !m_bRaceMaster && i < m_aiPlayers.size() ? m_aiPlayers[i] : nullptr;
        readInto(record);
    }
}
