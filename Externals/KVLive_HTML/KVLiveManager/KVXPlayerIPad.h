// The tablet screen's names of the portal's client classes: the same classes.
#pragma once

#include "KVXPlayerUser.h"

namespace kvlive {

using KVXPlayerObserverIPad = KVXPlayerObserver;
using KVXPlayerComponentIPad = KVXPlayerComponent;
using KVXPlayerWebComponentIPad = KVXPlayerWebComponent;
using KVXPlayerUserIPad = KVXPlayerUser;
using KVXPlayerHttpIPad = KVXPlayerHttp;
using KVXPlayerSocketObserverIPad = KVXPlayerSocketObserver;
using KVXPlayerSocketIPad = KVXPlayerSocket;
using CIPhoneSocketIPad = CIPhoneSocket;

}  // namespace kvlive
