#pragma once
// The socket calls of the tests' own servers that the core's platform layer has no use for
// (listen, accept, a wait on several sockets), on POSIX and on Windows.
#include <cstddef>
#include <cstdint>

#include "core/platform/socket.h"

namespace findlark::test {

// A socket bound to 127.0.0.1 on a port of the system's choosing, listening when `listen`;
// kNoSocket when that fails.
NativeSocket BindLoopback(bool listen, uint16_t& port);
NativeSocket AcceptConnection(NativeSocket listening);
// Two connected sockets: a byte sent on either makes the other readable.
bool MakeSocketPair(NativeSocket (&pair)[2]);
// The index of the first of `count` sockets that can be read (or has been closed by its
// peer); -1 when `timeoutMs` passed first (a negative time-out waits for ever), -2 on an error.
int WaitReadable(const NativeSocket* sockets, size_t count, int timeoutMs);
// Whether a byte waits on the socket (the peer has not closed it), without taking it.
bool ByteWaiting(NativeSocket socket);
// The socket's close resets the connection instead of ending it.
void ResetOnClose(NativeSocket socket);

}  // namespace findlark::test
