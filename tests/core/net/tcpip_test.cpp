// The connection layer against a server of the test's own on 127.0.0.1.
#include "core/net/tcpip.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <utility>

#include "support/net/capture_server.h"

namespace findlark {
namespace {

using namespace std::chrono_literals;
using test::Answer;
using test::CaptureServer;
using test::Peer;
using test::RefusingPort;
using test::Silence;

struct Trace {
    std::string s;
    int level;
    bool operator==(const Trace&) const = default;
};

// A component connected to a server that sends `bytes` right after the accept.
class Connected : public ::testing::Test {
  protected:
    void ConnectTo(CaptureServer& server) {
        tcp.Hostname = "127.0.0.1";
        tcp.Port = server.Port();
        tcp.OnTrace = [this](const std::string& s, int level) { traces.push_back({s, level}); };
        tcp.Login();
        ASSERT_EQ(tcp.ErrorCode, ecNone);
        ASSERT_TRUE(tcp.Connected);
    }
    T_TcpIp tcp;
    std::vector<Trace> traces;
};

TEST_F(Connected, LinesEndAtLfAndLoseEveryCr) {
    CaptureServer server(Answer("first\r\nsecond\nin\rner\r\nhalf"), false);
    ConnectTo(server);
    EXPECT_EQ(tcp.ReadLine(), "first");
    EXPECT_EQ(tcp.ReadLine(), "second");
    EXPECT_EQ(tcp.ReadLine(), "inner");
    // The peer closes in the middle of a line: the bytes so far are dropped.
    EXPECT_EQ(tcp.ReadLine(), std::nullopt);
    EXPECT_TRUE(tcp.PeerClosed);
    EXPECT_TRUE(tcp.AtEnd());
    EXPECT_EQ(tcp.ReadLine(), std::nullopt);
}

TEST_F(Connected, EveryByteOfALineIsTracedAsOne) {
    CaptureServer server(Answer("12345678901234567890\r\n"), false);
    ConnectTo(server);
    EXPECT_EQ(tcp.ReadLine(), "12345678901234567890");
    EXPECT_EQ(traces, std::vector<Trace>(22, Trace{"1", 2}));
}

TEST_F(Connected, AChunkIsTracedOnceWithItsSize) {
    CaptureServer server(
        [](Peer& p) {
            p.Send(std::string(1460, 'x'));
            p.WaitForStop();
        },
        false);
    ConnectTo(server);
    char buffer[kReceiveBufferSize];
    EXPECT_EQ(tcp.Receive(buffer, sizeof buffer), 1460);
    EXPECT_EQ(traces, (std::vector<Trace>{{"1460", 2}}));
    EXPECT_FALSE(tcp.AtEnd());
}

TEST_F(Connected, AbortKeepsReceiveAndReadLineFromReceiving) {
    CaptureServer server(
        [](Peer& p) {
            p.Send("waiting line\r\n");
            p.WaitForStop();
        },
        false);
    ConnectTo(server);
    tcp.Abort = true;
    char buffer[64];
    EXPECT_LE(tcp.Receive(buffer, sizeof buffer), 0);
    EXPECT_EQ(tcp.ReadLine(), std::nullopt);
    EXPECT_TRUE(traces.empty());
    EXPECT_FALSE(tcp.PeerClosed);
    // The bytes are still there for the next receive.
    tcp.Abort = false;
    EXPECT_EQ(tcp.ReadLine(), "waiting line");
}

TEST_F(Connected, ReceiveWithoutABufferDropsTheBytes) {
    CaptureServer server(Answer("abc"), false);
    ConnectTo(server);
    EXPECT_EQ(tcp.Receive(nullptr, 16), 3);
    EXPECT_LE(tcp.Receive(nullptr, 16), 0);
    EXPECT_TRUE(tcp.AtEnd());
}

TEST_F(Connected, SendCommandEndsTheTextWithCrLf) {
    CaptureServer server(Silence());
    ConnectTo(server);
    tcp.SendCommand("GET / HTTP/1.0");
    tcp.SendCommand("");
    tcp.Logout();
    EXPECT_EQ(tcp.SocketHandle(), kNoSocket);
    EXPECT_FALSE(tcp.Connected);
    server.Stop();
    EXPECT_EQ(server.Requests(), std::vector<std::string>{"GET / HTTP/1.0\r\n\r\n"});
}

TEST(Login, FailuresSetTheirCodeAndLeaveNoSocket) {
    T_TcpIp tcp;
    tcp.Hostname = "";
    tcp.Login();
    EXPECT_EQ(tcp.ErrorCode, ecNoConnection);
    EXPECT_EQ(tcp.IpAddress, kNoIpAddress);
    EXPECT_EQ(tcp.SocketHandle(), kNoSocket);
    EXPECT_TRUE(tcp.AtEnd());

    RefusingPort refusing;
    tcp.ErrorCode = ecNone;
    tcp.Hostname = "127.0.0.1";
    tcp.Port = refusing.Port();
    tcp.Login();
    EXPECT_EQ(tcp.ErrorCode, ecSocket);
    EXPECT_EQ(tcp.IpAddress, 0x7F000001u);
    EXPECT_EQ(tcp.SocketHandle(), kNoSocket);
    EXPECT_FALSE(tcp.Connected);

    // Port 0 stands for a port text that was no number.
    tcp.ErrorCode = ecNone;
    tcp.Port = 0;
    tcp.Login();
    EXPECT_EQ(tcp.ErrorCode, ecSocket);
}

TEST(Login, AnEarlierFailureOfTheRequestKeepsItsCodeAndConnectsNowhere) {
    CaptureServer server(Silence(), false);
    T_TcpIp tcp;
    tcp.Hostname = "127.0.0.1";
    tcp.Port = server.Port();
    tcp.ErrorCode = ecProtocol;
    tcp.Login();
    EXPECT_EQ(tcp.ErrorCode, ecProtocol);
    EXPECT_FALSE(tcp.Connected);
    EXPECT_EQ(tcp.SocketHandle(), kNoSocket);
    server.Stop();
    EXPECT_EQ(server.Connections(), 0);
}

TEST(Login, ASecondLoginClosesTheFirstConnection) {
    std::promise<bool> firstClosed;
    CaptureServer server(
        std::vector<CaptureServer::Script>{
            [&](Peer& p) { firstClosed.set_value(p.WaitForStop(10s)); }, Silence()},
        false);
    T_TcpIp tcp;
    tcp.Hostname = "127.0.0.1";
    tcp.Port = server.Port();
    tcp.Login();
    tcp.Login();
    EXPECT_TRUE(tcp.Connected);
    EXPECT_TRUE(firstClosed.get_future().get());
}

TEST(Action, ThePlainDownloadReceivesUntilThePeerCloses) {
    const std::string body(100000, 'z');
    CaptureServer server(Answer(body), false);
    T_TcpIp tcp;
    tcp.Hostname = "127.0.0.1";
    tcp.Port = server.Port();
    tcp.Action();
    EXPECT_EQ(tcp.ErrorCode, ecNone);
    EXPECT_EQ(tcp.Content.Bytes(), body);
    EXPECT_EQ(tcp.Content.Position(), 0u);
}

// Giving up from another thread: the blocked receive must return at once.
TEST(Cancel, EndsAReceiveBlockedOnASilentServer) {
    // One byte of a line, then silence: once that byte is traced, the next receive waits.
    CaptureServer server(
        [](Peer& p) {
            p.Send("x");
            p.WaitForStop();
        },
        false);
    T_TcpIp tcp;
    std::promise<void> traced;
    tcp.OnTrace = [&, once = true](const std::string&, int) mutable {
        if (std::exchange(once, false)) traced.set_value();
    };
    tcp.Hostname = "127.0.0.1";
    tcp.Port = server.Port();
    tcp.Login();
    ASSERT_TRUE(tcp.Connected);
    auto line = std::async(std::launch::async, [&] { return tcp.ReadLine(); });
    ASSERT_EQ(traced.get_future().wait_for(10s), std::future_status::ready);
    ASSERT_EQ(line.wait_for(0s), std::future_status::timeout);
    const auto start = std::chrono::steady_clock::now();
    tcp.Cancel();
    ASSERT_EQ(line.wait_for(1s), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(line.get(), std::nullopt);
    EXPECT_EQ(tcp.ErrorCode, ecNone);

    // Until it is reset, a cancelled component makes no new connection.
    tcp.Login();
    EXPECT_FALSE(tcp.Connected);
    EXPECT_EQ(tcp.ErrorCode, ecNone);
    tcp.ResetCancel();
    tcp.Abort = false;
    tcp.Login();
    EXPECT_TRUE(tcp.Connected);
}

TEST(Cancel, WithoutAnOpenSocketIsHarmless) {
    T_TcpIp tcp;
    tcp.Cancel();
    EXPECT_TRUE(tcp.Cancelled());
    EXPECT_TRUE(tcp.Abort);
    tcp.ResetCancel();
    EXPECT_FALSE(tcp.Cancelled());
}

}  // namespace
}  // namespace findlark
