// Host-name look-up that a time-out and a cancel token both end.
//
// getaddrinfo itself cannot be interrupted: a name server that never answers
// holds it for the resolver's attempts x timeout, or far longer on a broken
// set-up. So a name goes to a look-up thread of its own, and the caller waits
// for it, its time-out and its cancel token at once. A caller that stops
// waiting leaves the thread behind; the thread and its state (names, hints,
// result) share one reference-counted object, so whichever of the two ends
// last frees it, and the thread never touches the caller's memory.
//
// Left running after a stop: at most `maxLookupsRunning` such threads, each
// until getaddrinfo returns on its own, and at most one per host name: a
// look-up of a name whose look-up still runs waits for that one (within its
// own time-out and cancel) before it starts its own. They hold no lock, no global and no
// Qt object, so the process may end while they wait. Numeric addresses are
// read at once on the caller's thread and never reach the name service.
//
// glibc's getaddrinfo_a would do the same, but its helper threads are made
// inside libc where ThreadSanitizer cannot see them, and it faults at their
// first allocation: the look-up could never be checked for races.
#pragma once

#include "platform/net/CancelToken.h"
#include "platform/Owned.h"

#include <QString>

#include <memory>

#include <netdb.h>

namespace platform::net {

using AddressList = Owned<addrinfo, ::freeaddrinfo>;

// Look-ups still running, abandoned ones included, beyond which a new one is
// refused at once: a name server that hangs must not pile up threads.
inline constexpr int maxLookupsRunning = 64;

// The stream-socket addresses of `host` and `service` for `family` (AF_INET,
// AF_INET6 or AF_UNSPEC). Throws NetError: Resolve "cannot resolve <host>:
// <reason>" when the name is unknown (or too many look-ups still run),
// Timeout "cannot resolve <host>: timed out" after `timeoutMs` (negative:
// no limit), Cancelled "aborted" once `cancel` is raised.
AddressList resolveHost(const QString& host, const QString& service, int family, int timeoutMs, const CancelToken& cancel);

// Look-up threads not yet ended, abandoned ones included.
int lookupsRunning();

}  // namespace platform::net
