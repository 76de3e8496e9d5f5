/*
 * Fills the race code's callback slots so that laps, nitro, pause, resume and the final time go
 * out as broadcast messages. The callbacks capture nothing and look up the message manager when
 * they run, so without an active manager they do nothing. Otherwise they create a message by type
 * name, fill it and pass it to BroadcastMessage.
 */
#include "net/CMessage.h"
#include "net/CMessageManager.h"
#include "net/CNetSession.h"
#include "net/NetServices.h"
#include "race/CarRaceHooks.h"
#include "race/GS_Race.h"
#include "race/RaceCarRaceHooks.h"

namespace {

// Callers give the message up here: it goes to the manager, or is deleted when none is active.
void BroadcastMessage(CMessage* message) {
    if (!message) return;
    if (CMessageManager::IsActive())
        CMessageManager::GetInstance()->Broadcast(message);
    else
        delete message;
}

// Gives -1 while there is no session.
int OwnPeerId() {
    CNetSession* session = CNetSession::FindInstance();
    return session ? session->GetOwnPeerId() : -1;
}

// A message of the type that carries only the sender's peer id, to every peer.
template <class Message> void BroadcastWithOwnId(const char* type) {
    if (!CMessageManager::IsActive()) return;
    // The cast is unchecked, so the type name must be that of the Message class.
    auto* message = static_cast<Message*>(CMessage::CreateByName(type, true));
    if (!message) return;
    message->SetPeerId(OwnPeerId());
    BroadcastMessage(message);
}

} // namespace

void NetInstallRaceHooks() {
    GetCarRaceHooks().sendSetLap = [](int racer, int lap) {
        if (!CMessageManager::IsActive()) return;
        auto* message = static_cast<MsgSetLap*>(CMessage::CreateByName("MsgSetLap", true));
        message->SetCarId(racer);
        message->SetLap(lap);
        BroadcastMessage(message);
    };
    GetRaceCarRaceHooks().sendNitroLevel = [](int level) {
        if (!CMessageManager::IsActive()) return;
        auto* message = static_cast<MsgSetNitroLevel*>(CMessage::CreateByName("MsgSetNitroLevel", true));
        message->SetLevel(level);
        message->SetCarId(0);
        BroadcastMessage(message);
    };
    // The race's pause, resume and the local player's finish.
    GS_Race::Services& race = GS_Race::GetServices();
    race.sendPauseGame = [] { BroadcastWithOwnId<MsgPauseGame>("MsgPauseGame"); };
    race.sendResumeGame = [] { BroadcastWithOwnId<MsgResumeGame>("MsgResumeGame"); };
    // Needs its own body because the message carries the time besides the peer id.
    race.sendTotalTime = [](int32_t totalMs) {
        if (!CMessageManager::IsActive()) return;
        auto* message = static_cast<MsgTotalTime*>(CMessage::CreateByName("MsgTotalTime", true));
        if (!message) return;
        message->SetPeerId(OwnPeerId());
        message->SetTotalTimeMs(totalMs);
        BroadcastMessage(message);
    };
}
