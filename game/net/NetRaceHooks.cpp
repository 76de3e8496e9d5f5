#include "net/CMessage.h"
#include "net/CMessageManager.h"
#include "net/NetServices.h"
#include "race/CarRaceHooks.h"
#include "race/RaceCarRaceHooks.h"

namespace {

void BroadcastMessage(CMessage* message) {
    if (!message) return;
    if (CMessageManager::IsActive())
        CMessageManager::GetInstance()->Broadcast(message);
    else
        delete message;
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
}
