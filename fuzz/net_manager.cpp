// The network manager's readers of outside input: car-stream sections (stream 3) and received
// messages of every type, from arbitrary peers. Input: [role][records...], each record
// [peer][length low][length high][kind][bytes]. Role bit 0: this side is peer 2 (a client of
// host 0), else the host; bit 1: the race runs; bit 2: the race page shows a dialog. Kind even:
// a car-stream section; odd: messages on the wire, one after another. After each record the
// manager updates and writes its car stream to every peer.
#include "net/CMessage.h"
#include "net/NetBitBuffer.h"
#include "net/NetworkManager.h"

#include "net_fuzz_session.h"
#include "net_manager_fixture.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    const int own = (data[0] & 1) ? 2 : 0;
    NetFuzzInstall(own);
    CMessageManager::SetFactory([]() -> CMessageManager* { return new NetFuzzMessages(); });
    CMessageManager::Create();
    auto* messages = static_cast<NetFuzzMessages*>(CMessageManager::FindInstance());
    {
        NetFuzzGame game;
        game.race = (data[0] & 2) != 0;
        game.dialog = (data[0] & 4) != 0;
        NetworkManager manager;
        manager.SetBridge(&game);
        NetFuzzFillManager(manager, own);
        uint16_t sequence = 0;
        NetFuzzForEachRecord(data, size, [&](int peer, const uint8_t* bytes, int length) {
            if (length < 1) return;
            NetBitBuffer in(4088);
            in.SetData(bytes + 1, length - 1);
            if ((bytes[0] & 1) == 0) {
                manager.ReadCarStream(peer, ++sequence, in);
            } else {
                for (int i = 0; i < 64 && !in.HasError() && in.GetUnreadBits() >= 8; ++i) {
                    CMessage* m = CMessage::Deserialize(in);
                    if (!m) break;
                    // The channel vouches for the sender: the connection's peer.
                    m->m_sender = peer;
                    messages->inbox.emplace_back(m);
                }
            }
            manager.Update(16);
            messages->PurgeInbox();
            for (int to = 0; to <= 3; ++to) {
                NetBitBuffer out(1400);
                manager.WriteCarStream(to, ++sequence, out);
            }
        });
        manager.SortResults();
        manager.ClearPlayers();
    }
    CMessageManager::Destroy();
    CMessageManager::SetFactory(nullptr);
    NetFuzzUninstall();
    return 0;
}
