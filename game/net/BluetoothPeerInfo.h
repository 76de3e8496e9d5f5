// The peer-info text a Bluetooth host advertises as its display name:
//   name|m=<host peer id>|i_<N>=<slot N>...|p=<players>|s=1|b_<N>=<bytes of string N>...|
// with room slots 1 to 7 that are used, the player count when more than the host plays, "s=1"
// while the race runs, and byte strings 3 and 4 that are present.
#pragma once

#include "net/CLanSession.h"
#include "net/CNetRoom.h"

#include <string>

std::string BuildPeerInfoText(int hostPeerId, const std::string& name, const CNetRoom& room, int players = 1,
                              bool racing = false);
// Fills the found session (host peer id -1, player count 1, not racing, empty room first); true when the
// text names a host (peer id above 0). Numbers longer than 31 characters and names longer than
// 255 bytes are cut.
bool ParsePeerInfoText(const std::string& text, CLanSession::FoundSession& out);
// The join filter without its slot-0 condition (the text carries no slot 0), matched against
// the room of a parsed text.
bool PeerInfoMatchesFilter(const CNetRoomFilter& filter, const CNetRoom& room);
