// The game's listener for the online libraries' log: every message goes to the engine's log as
// an information line "Class:<sender>\t<message>", so the run shows it only when asked for
// (--verbose) and a test's logger sees it.
#pragma once

namespace KVBaseLib {
class EventDispatcher;
class KVXEvent;
}  // namespace KVBaseLib

void PrintOnlineLog(KVBaseLib::EventDispatcher& sender, KVBaseLib::KVXEvent& e);

// Sets the online log to its trace level and registers PrintOnlineLog under event type 0 (a
// listener already there stays).
void InstallOnlineLogListener();
