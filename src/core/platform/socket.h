#pragma once
// Blocking IPv4 stream sockets as the platform offers them. Addresses are in host byte order.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace findlark {

// A descriptor, or a Windows SOCKET; kNoSocket when none.
using NativeSocket = intptr_t;
inline constexpr NativeSocket kNoSocket = -1;

// Where the socket layer must be started (Windows), the first call starts it for the rest of
// the process; elsewhere it does nothing. A failed start makes every connect fail.
void StartSockets();

// A new IPv4 stream socket, not inherited by child programs; kNoSocket when none can be made.
NativeSocket NewStreamSocket();
// How a connect failed, as far as the terminal's failure line tells it.
enum class ConnectFailure {
    None,        // it did not, or for another reason
    Refused,     // the peer refused it
    TimedOut,    // the system gave up waiting for the peer
    Unfinished,  // still under way when it was given up on
};

// Connects and leaves the socket blocking. The wait for the connect looks at `cancelled`
// every few milliseconds, so a give-up ends it even when it raced InterruptSocket. A failed
// connect tells `why` when given one.
bool ConnectSocket(NativeSocket socket, uint32_t address, uint16_t port,
                   const std::atomic<bool>& cancelled, ConnectFailure* why = nullptr);
// Sends each request line at once (no Nagle delay).
void SendWithoutDelay(NativeSocket socket);
// One send or receive; an interrupted call is taken up again, a gone peer raises no signal.
// Bytes sent or received, 0 at the end of data, negative on an error.
long SendSome(NativeSocket socket, const char* bytes, size_t length);
long ReceiveSome(NativeSocket socket, char* into, size_t size);
// Any thread: makes a blocked connect, send or receive on the socket return at once.
void InterruptSocket(NativeSocket socket);
void CloseNativeSocket(NativeSocket socket);
// Whether the socket is connected to a peer.
bool HasPeer(NativeSocket socket);

std::optional<uint32_t> ParseDottedAddress(const std::string& text);
// The first IPv4 address of a name look-up.
std::optional<uint32_t> LookUpAddress(const std::string& name);
// The code of the last failed socket call of this thread (0: none), and the system's words
// for a code.
int LastSocketError();
std::string SocketErrorText(int code);

}  // namespace findlark
