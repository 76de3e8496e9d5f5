// Shortcut name lists from the track's trigger objects: any text opens groups by name and records
// the text after its last '_' as the open shortcut, which then reads as open; nothing crashes.
#include "race/ScriptManager.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScriptManager::Services& services = ScriptManager::GetServices();
    services.changeState = [](int, int, int) {};
    services.collisionWorld = []() -> CollisionWorld* { return nullptr; };
    ScriptManager* scripts = ScriptManager::ManageInstance();
    std::string names(reinterpret_cast<const char*>(data), size);
    names = names.substr(0, names.find('\0'));
    const float point[3] = {1.f, 2.f, 3.f};
    scripts->RevealShortcut(names.c_str(), point, "a", "b", nullptr);
    if (scripts->m_openShortcuts.size() != 1) __builtin_trap();
    const size_t cut = names.rfind('_');
    const std::string expected = cut == std::string::npos ? names : names.substr(cut + 1);
    if (!scripts->IsShortcutOpen(expected.c_str())) __builtin_trap();
    scripts->Reset();
    if (!scripts->m_openShortcuts.empty() || !scripts->IsShortcutOpen("")) __builtin_trap();
    return 0;
}
