/*
 * Runs several lobby slot managers, one per peer, inside one process to check how slots are
 * requested, granted, named, released and protected. The managers share a single session object,
 * so whose turn it is depends on the identity set last: every call into a manager has to be
 * preceded by a switch to its peer. Peer 0 is the host, and packets pass directly from one
 * manager's WriteStream to another's ReadStream. A frame updates all managers and then exchanges
 * packets between the host and each client, so a change needs a few frames to reach everyone.
 */
#include "net/CLobbySlotManager.h"
#include "net/CNetStreamManager.h"
#include "net/NetBitBuffer.h"
#include "net/NetEvents.h"

#include "SessionTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace lobby_slot_test {

using namespace sessiontest;

namespace {

// Lets a test decide who is connected and what each peer is called. Both are shared by all
// managers, so a peer taken out of the set is gone for everyone at once. A peer without a name
// gets an empty one.
class SlotSession : public TestSession {
public:
    std::set<int> connectedPeers{0, 1, 2};
    std::map<int, std::string> names;
    bool IsPeerConnected(int id) override { return connectedPeers.count(id) != 0; }
    void GetPeerName(std::string& out, int id) override { out = names[id]; }
};

class LobbySlotTest : public SessionLayerTest {
protected:
    void SetUp() override {
        SessionLayerTest::SetUp();
        m_slotSession = new SlotSession();
        CNetSession::SetInstance(m_slotSession);
        // The base class works through this pointer, so it has to follow the session just
        // installed.
        m_session = m_slotSession;
        for (int id = 0; id <= 2; ++id) m_session->GetPeerTable().GetRecord(id).peerId.Set(id);
        m_clock->SetNetworkGameActive(true);
        As(0);
    }
    void TearDown() override {
        // The managers go first, while the session they were made under still exists.
        m_peers.clear();
        SessionLayerTest::TearDown();
    }
    void As(int id) { m_session->Be(id, 0); }
    // Makes the manager on first use, under its own identity. That leaves the identity switched,
    // which is why tests call As again after a first Peer call. A slot count given later has no
    // effect.
    CLobbySlotManager& Peer(int id, int maxSlots = 4) {
        if (!m_peers[id]) {
            As(id);
            m_peers[id] = std::make_unique<CLobbySlotManager>(maxSlots);
        }
        return *m_peers[id];
    }
    // Delivers one packet without loss. It is acknowledged to the sender at once, so the sender
    // takes its changes as delivered. The sequence number is shared by all pairs and only grows,
    // and the identity changes to the receiver before it reads.
    void Send(int from, int to) {
        NetBitBuffer out(CNetStreamManager::kMaxPacketBytes);
        As(from);
        Peer(from).WriteStream(to, ++m_sequence, out);
        Peer(from).OnPacketAcked(to, m_sequence);
        NetBitBuffer in = Reread(out);
        As(to);
        Peer(to).ReadStream(from, m_sequence, in);
    }
    // A frame on every peer, then a packet each way between the host and each client.
    void Frame() {
        for (auto& [id, manager] : m_peers) {
            As(id);
            manager->Update();
        }
        for (auto& [id, manager] : m_peers)
            if (id != 0) {
                Send(0, id);
                Send(id, 0);
            }
    }
    std::vector<int> Events(int id, int event) { return TakeAll(Peer(id).GetEventQueue(), event); }

    SlotSession* m_slotSession = nullptr;
    std::map<int, std::unique_ptr<CLobbySlotManager>> m_peers;
    uint16_t m_sequence = 0;
};

TEST_F(LobbySlotTest, AddPlayerAnswers) {
    CLobbySlotManager& host = Peer(0, 2);
    As(0);
    struct Case {
        const char* what;
        int peer, local, expected;
    } cases[] = {
        {"negative peer", -1, 0, CLobbySlotManager::ADD_NOT_CONNECTED},
        {"negative local id", 0, -1, CLobbySlotManager::ADD_NOT_CONNECTED},
        {"the host's player", 0, 0, CLobbySlotManager::ADD_OK},
        {"the same player again", 0, 0, CLobbySlotManager::ADD_TAKEN},
        {"a second local player", 0, 1, CLobbySlotManager::ADD_OK},
        {"no slot left", 0, 2, CLobbySlotManager::ADD_FULL},
    };
    // The cases run in order on one manager with two slots, and each builds on those before: the
    // third fills slot 0, the fifth slot 1, and the sixth finds none left.
    for (const Case& c : cases) EXPECT_EQ(host.AddPlayer(c.peer, c.local), c.expected) << c.what;
    host.Update();
    EXPECT_EQ(host.CountActiveSlots(), 2);
    EXPECT_EQ(host.AddPlayer(0, 3), CLobbySlotManager::ADD_FULL) << "every slot active";
    // Without a session the answer is "not connected", although every slot is taken as well: the
    // connection is checked first.
    m_slotSession->connected = false;
    EXPECT_EQ(host.AddPlayer(0, 4), CLobbySlotManager::ADD_NOT_CONNECTED);
    // Index 7 is outside the two slots. The caller gets a placeholder that reads as free and
    // without an owner.
    const NetStructPlayerSlot& missing = host.GetSlot(7, true);
    EXPECT_EQ(missing.GetIndex(), NetStructPlayerSlot::kPlaceholderIndex);
    EXPECT_EQ(missing.GetOwner(), -1);
    EXPECT_EQ(missing.GetState(), NET_SLOT_FREE);
}

TEST_F(LobbySlotTest, AClientJoinsThroughItsRequestAndBothSidesSeeTheSlotActive) {
    m_slotSession->names = {{0, "Host"}, {1, "Ann"}};
    Peer(0);
    As(0);
    ASSERT_EQ(Peer(0).AddPlayer(0, 0), 0);
    As(1);
    // On a client, 0 means only that the request is noted. The slot is granted by the host some
    // frames later.
    ASSERT_EQ(Peer(1).AddPlayer(1, 0), 0);
    EXPECT_EQ(Peer(1).AddPlayer(1, 0), 0) << "a pending request is not made twice";
    EXPECT_EQ(Peer(1).GetJoinRequestCount(), 1u);
    // Enough frames for the request to reach the host, the slot to come back and both sides to see
    // it active.
    for (int frame = 0; frame < 6; ++frame) Frame();

    As(0);
    EXPECT_EQ(Events(0, NET_EVENT_SLOT_ACTIVE), (std::vector<int>{0, 1}));
    EXPECT_EQ(Events(0, NET_EVENT_SLOT_ACTIVE_LOCAL), (std::vector<int>{0})) << "only the host's own";
    EXPECT_EQ(Events(1, NET_EVENT_SLOT_ACTIVE_LOCAL), (std::vector<int>{1}));
    EXPECT_EQ(Peer(1).GetJoinRequestCount(), 0u) << "dropped once the slot is active";
    for (int id : {0, 1}) {
        As(id);
        const NetStructPlayerSlot& slot = Peer(id).GetSlot(1, false);
        EXPECT_EQ(slot.GetOwner(), 1) << id;
        EXPECT_EQ(slot.GetName(), "Ann") << id;
        EXPECT_EQ(Peer(id).GetActiveSlotIndices(), (std::vector<int>{0, 1})) << id;
        EXPECT_EQ(Peer(id).GetCurrentSlot(), 0) << id;
    }
    // The current slot is the host's on the client too, so its owner is peer 0 and not the client
    // itself.
    EXPECT_EQ(Peer(1).GetCurrentSlotOwner(), 0);
}

TEST_F(LobbySlotTest, EqualNamesFromTwoPeersAreMadeUnique) {
    m_slotSession->names = {{1, "Ann"}, {2, "Ann"}};
    Peer(0);
    As(1);
    Peer(1).AddPlayer(1, 0);
    // Peer 1 is settled in before peer 2 asks, so it is clear which of the two keeps the plain
    // name. The suffix is the peer's id.
    for (int frame = 0; frame < 4; ++frame) Frame();
    As(2);
    Peer(2).AddPlayer(2, 0);
    for (int frame = 0; frame < 5; ++frame) Frame();
    As(0);
    EXPECT_EQ(Peer(0).FindSlotOrDefault(1, 0, false).GetName(), "Ann");
    EXPECT_EQ(Peer(0).FindSlotOrDefault(2, 0, false).GetName(), "Ann (2)");
    As(2);
    EXPECT_EQ(Peer(2).FindSlotOrDefault(2, 0, false).GetName(), "Ann (2)") << "the host's name reaches its owner";
}

TEST_F(LobbySlotTest, TheHostFreesTheSlotOfADisconnectedOwnerAndMovesTheCurrentSlot) {
    Peer(0);
    As(0);
    Peer(0).AddPlayer(0, 0);
    As(1);
    Peer(1).AddPlayer(1, 0);
    // The peers join one after the other, which fixes the order: slot 0 for the host, 1 for peer 1
    // and 2 for peer 2.
    for (int frame = 0; frame < 6; ++frame) Frame();
    As(2);
    Peer(2).AddPlayer(2, 0);
    for (int frame = 0; frame < 6; ++frame) Frame();
    As(0);
    ASSERT_EQ(Peer(0).GetActiveSlotIndices(), (std::vector<int>{0, 1, 2}));
    // Called to empty the queue, so that only the departure below is counted.
    Events(0, NET_EVENT_SLOT_LEAVING);

    m_slotSession->connectedPeers.erase(1);
    // Two frames, since the slot passes through leaving before it is free, and peer 2 has to hear
    // of it.
    Frame();
    Frame();
    As(0);
    EXPECT_EQ(Events(0, NET_EVENT_SLOT_LEAVING), (std::vector<int>{1}));
    EXPECT_EQ(Events(0, NET_EVENT_SLOT_FREE), (std::vector<int>{1}));
    EXPECT_EQ(Peer(0).GetActiveSlotIndices(), (std::vector<int>{0, 2}));
    As(2);
    EXPECT_EQ(Peer(2).GetActiveSlotIndices(), (std::vector<int>{0, 2})) << "clients see the slot freed";

    // The current slot (the host's own) is released: the first active slot takes over.
    As(0);
    Peer(0).ReleaseSlot(0);
    Frame();
    Frame();
    EXPECT_EQ(Events(0, NET_EVENT_SLOT_CURRENT_CHANGED), (std::vector<int>{2}));
    EXPECT_EQ(Events(2, NET_EVENT_SLOT_CURRENT_CHANGED), (std::vector<int>{2}));
    EXPECT_EQ(Peer(2).GetCurrentSlotOwner(), 2);
}

TEST_F(LobbySlotTest, AClientCannotOverwriteAnotherPeersSlot) {
    m_slotSession->names = {{1, "Ann"}, {2, "Bob"}};
    // Peer 2 has to exist before the frames run, or it would have no copy of the slot to tamper
    // with. The host adds no player, which is why peer 1 gets slot 0.
    Peer(0);
    Peer(2);
    As(1);
    Peer(1).AddPlayer(1, 0);
    for (int frame = 0; frame < 6; ++frame) Frame();
    // Peer 2 writes its copy of slot 0 (peer 1's) as if it owned it.
    As(2);
    NetStructPlayerSlot& theirs = Peer(2).GetSlot(0, true);
    // Claims the slot locally and marks it for sending again, so the false name really goes into
    // the packet.
    theirs.SetLocalOwner(true);
    theirs.name.Set(std::string("Mallory"));
    theirs.ResetDeliveryToAll();
    NetBitBuffer out(CNetStreamManager::kMaxPacketBytes);
    As(0); // written as a host would relay it
    Peer(2).WriteStream(0, ++m_sequence, out);
    NetBitBuffer in = Reread(out);
    // The host knows the packet came from peer 2 and the slot belongs to peer 1, so it keeps the
    // name it has.
    Peer(0).ReadStream(2, m_sequence, in);
    EXPECT_EQ(Peer(0).GetSlot(0, true).GetName(), "Ann");
}

TEST_F(LobbySlotTest, ASlotIndexFromTheWireNeverIndexesTheList) {
    m_slotSession->names = {{0, "Host"}};
    As(0);
    Peer(0).AddPlayer(0, 0);
    Peer(0).Update();
    // The list has four slots, so using 40 as a position would read far past its end. Both calls
    // below have to go by where the slot stands.
    Peer(0).GetSlot(0, true).index.Set(40); // as a forged section would leave it
    EXPECT_EQ(Peer(0).GetActiveSlotIndices(), std::vector<int>{0}) << "positions, not the member";
    EXPECT_EQ(Peer(0).MakeUniqueName("Host", 1), "Host (1)");
}

TEST_F(LobbySlotTest, UniqueNamesStayPrintableForEveryPeerId) {
    m_slotSession->names = {{0, "Ann"}};
    As(0);
    Peer(0).AddPlayer(0, 0);
    Peer(0).Update();
    struct Case {
        int peer;
        const char* name;
    } cases[] = {
        {2, "Ann (2)"}, {17, "Ann (A)"}, {33, "Ann (Q)"}, {78, "Ann (~)"}, {81, "Ann (81)"}, {209, "Ann (209)"},
    };
    // Up to 78 the suffix is the character with code 48 plus the id: 2 gives '2', 17 gives 'A'
    // (65) and 78 gives '~' (126), the last printable one. The larger ids here, 81 and 209, are
    // written as decimal numbers.
    for (const Case& c : cases) EXPECT_EQ(Peer(0).MakeUniqueName("Ann", c.peer), c.name) << c.peer;
    EXPECT_EQ(Peer(0).MakeUniqueName("Bob", 81), "Bob") << "a name nobody has stays as it is";
}

} // namespace

} // namespace lobby_slot_test
