#include "zorvikCleanup.h"
#include "CEngineObjectFactory.h"
#include "CoreStatics.h"

#include <vector>

namespace zorvik {

namespace {
std::vector<CleanupCallback>& callbacks() {
    static std::vector<CleanupCallback> list;
    return list;
}
s32 g_liveDevices = 0;

// The engine's own process-wide state registers during static initialisation,
// from the unit every device links.
struct RegisterCoreCleanup {
    RegisterCoreCleanup() { core::detail::ensureCoreCleanupRegistered(); }
} g_registerCoreCleanup;
CEngineObjectFactory* g_activeFactory = nullptr;
} // namespace

s32 registerCleanupCallback(CleanupCallback callback) {
    callbacks().push_back(callback);
    return static_cast<s32>(callbacks().size());
}

bool initCleanupCallbacks() {
    const bool first = g_liveDevices == 0;
    if (first)
        for (CleanupCallback cb : callbacks()) cb(true);
    ++g_liveDevices;
    return first;
}

bool runCleanupCallbacks() {
    --g_liveDevices;
    if (g_liveDevices != 0) return false;
    auto& list = callbacks();
    for (auto it = list.rbegin(); it != list.rend(); ++it) (*it)(false);
    return true;
}

s32 getLiveDeviceCount() { return g_liveDevices; }

CEngineObjectFactory::CEngineObjectFactory() { g_activeFactory = this; }

// The active pointer is left alone: the application's factory lives to program exit.
CEngineObjectFactory::~CEngineObjectFactory() = default;

CEngineObjectFactory* CEngineObjectFactory::getActive() {
    if (!g_activeFactory) {
        static CEngineObjectFactory defaultFactory;
        g_activeFactory = &defaultFactory;
    }
    return g_activeFactory;
}

} // namespace zorvik
