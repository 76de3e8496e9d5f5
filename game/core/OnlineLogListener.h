// The game's listener for the online libraries' log: every message goes to standard output as
// "Class:<sender>\t<message>\r\n".
#pragma once

namespace KVBaseLib {
class EventDispatcher;
class KVXEvent;
}  // namespace KVBaseLib

void PrintOnlineLog(KVBaseLib::EventDispatcher& sender, KVBaseLib::KVXEvent& e);

// Sets the online log to its trace level and registers PrintOnlineLog under event type 0 (a
// listener already there stays).
void InstallOnlineLogListener();
