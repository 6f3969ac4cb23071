#pragma once
// A TCP server for the client tests: it listens on 127.0.0.1 on a port of the kernel's
// choosing, records every request byte for byte and answers each connection with a script.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/platform/socket.h"
#include "support/net/test_socket.h"

namespace findlark::test {

// One accepted connection, as the script sees it.
class Peer {
  public:
    Peer(NativeSocket fd, NativeSocket stopFd) : fd_(fd), stopFd_(stopFd) {}

    // What the client sent: the header block, and as many body bytes as its Content-Length
    // names.
    const std::string& Request() const { return request_; }
    NativeSocket Fd() const { return fd_; }

    // Waits for the client's first bytes (a TLS hello), then makes the close a reset.
    void ResetAfterFirstBytes() {
        char buf[4096];
        if (WaitReadable(&fd_, 1, 10000) == 0) ReceiveSome(fd_, buf, sizeof buf);
        ResetOnClose(fd_);
    }

    // False when the client went away first.
    bool Send(std::string_view bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const long n = SendSome(fd_, bytes.data() + done, bytes.size() - done);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    // Sends `bytes` over and over until the client goes away: a server that never ends.
    void SendForever(std::string_view bytes) {
        while (Send(bytes)) {
        }
    }
    // Sends one byte at a time with a pause after each.
    void Trickle(std::string_view bytes, std::chrono::milliseconds pause) {
        for (char c : bytes) {
            Send(std::string_view(&c, 1));
            if (WaitForStop(pause)) return;
        }
    }
    // Waits until the server stops or the client closes its side, at most `limit`; true when
    // the wait ended early. This is how a silent server behaves.
    bool WaitForStop(std::chrono::milliseconds limit = std::chrono::hours(1)) {
        const NativeSocket both[2] = {stopFd_, fd_};
        const auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            const int r =
                WaitReadable(both, 2, static_cast<int>(std::min<int64_t>(left.count(), 1000)));
            if (r == -1) continue;
            if (r != 1) return true;             // stopping, or an error
            if (!ByteWaiting(fd_)) return true;  // the client went away
            char c;
            ReceiveSome(fd_, &c, 1);  // stray bytes are dropped
        }
    }

    // Reads the request; false when the client closed before the header block was complete.
    bool ReadRequest() {
        char buf[4096];
        size_t bodyWanted = 0;
        size_t headerEnd = std::string::npos;
        for (;;) {
            if (headerEnd != std::string::npos && request_.size() >= headerEnd + bodyWanted) {
                return true;
            }
            // Bytes already sent are read even when the server is stopping.
            const NativeSocket both[2] = {fd_, stopFd_};
            if (WaitReadable(both, 2, 10000) != 0) return false;
            const long n = ReceiveSome(fd_, buf, sizeof buf);
            if (n <= 0) return false;
            request_.append(buf, static_cast<size_t>(n));
            if (headerEnd == std::string::npos) {
                const size_t at = request_.find("\r\n\r\n");
                if (at == std::string::npos) continue;
                headerEnd = at + 4;
                bodyWanted = ContentLengthOf(request_.substr(0, headerEnd));
            }
        }
    }

    static size_t ContentLengthOf(const std::string& head) {
        std::string lower = head;
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        const size_t at = lower.find("\r\ncontent-length:");
        if (at == std::string::npos) return 0;
        return std::strtoul(lower.c_str() + at + 17, nullptr, 10);
    }

  private:
    NativeSocket fd_;
    NativeSocket stopFd_;
    std::string request_;
};

class CaptureServer {
  public:
    // Answers connection k (0-based) by script k; connections beyond the list get the last.
    using Script = std::function<void(Peer&)>;

    // With readRequests false the scripts start right after the accept and nothing is
    // recorded: for clients that only listen. With `concurrent` each connection is served on a
    // thread of its own, so a script may wait for what comes on another connection.
    explicit CaptureServer(std::vector<Script> scripts, bool readRequests = true,
                           bool concurrent = false)
        : scripts_(std::move(scripts)), readRequests_(readRequests), concurrent_(concurrent) {
        // A byte on the pair's far end wakes every wait: the stop signal.
        if (!MakeSocketPair(stop_) || (listenFd_ = BindLoopback(true, port_)) == kNoSocket) {
            throw std::runtime_error("capture server: cannot listen");
        }
        thread_ = std::thread([this] { Run(); });
    }
    explicit CaptureServer(Script script, bool readRequests = true, bool concurrent = false)
        : CaptureServer(std::vector<Script>{std::move(script)}, readRequests, concurrent) {}
    ~CaptureServer() { Stop(); }

    uint16_t Port() const { return port_; }
    std::string Url(std::string_view path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }

    void Stop() {
        if (!thread_.joinable()) return;
        SendSome(stop_[1], "x", 1);
        thread_.join();
        for (std::thread& t : peers_) t.join();
        CloseNativeSocket(listenFd_);
        CloseNativeSocket(stop_[0]);
        CloseNativeSocket(stop_[1]);
    }

    // The requests received so far, one per connection, in order.
    std::vector<std::string> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    int Connections() const { return connections_; }

  private:
    void Run() {
        for (;;) {
            // Connections already made are served even when the server is stopping.
            const NativeSocket both[2] = {listenFd_, stop_[0]};
            if (WaitReadable(both, 2, -1) != 0) return;
            const NativeSocket fd = AcceptConnection(listenFd_);
            if (fd == kNoSocket) continue;
            const int k = connections_++;
            if (concurrent_) {
                peers_.emplace_back([this, fd, k] { Serve(fd, k); });
            } else {
                Serve(fd, k);
            }
        }
    }

    void Serve(NativeSocket fd, int k) {
        Peer peer(fd, stop_[0]);
        if (readRequests_) {
            peer.ReadRequest();
            std::lock_guard lock(mutex_);
            requests_.push_back(peer.Request());
        }
        if (!scripts_.empty()) {
            scripts_[std::min<size_t>(static_cast<size_t>(k), scripts_.size() - 1)](peer);
        }
        CloseNativeSocket(fd);
    }

    std::vector<Script> scripts_;
    bool readRequests_;
    bool concurrent_;
    std::vector<std::thread> peers_;  // the connections' threads when concurrent
    NativeSocket stop_[2] = {kNoSocket, kNoSocket};
    NativeSocket listenFd_ = kNoSocket;
    uint16_t port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::atomic<int> connections_{0};
};

// Scripts that come up again and again.
inline CaptureServer::Script Answer(std::string bytes) {
    return [bytes = std::move(bytes)](Peer& p) { p.Send(bytes); };
}
inline CaptureServer::Script Silence() {
    return [](Peer& p) { p.WaitForStop(); };
}

// A port on 127.0.0.1 that refuses connections: bound, never listening, held while alive.
class RefusingPort {
  public:
    RefusingPort() : fd_(BindLoopback(false, port_)) {
        if (fd_ == kNoSocket) throw std::runtime_error("refusing port: cannot bind");
    }
    ~RefusingPort() { CloseNativeSocket(fd_); }
    uint16_t Port() const { return port_; }

  private:
    uint16_t port_ = 0;
    NativeSocket fd_;
};

}  // namespace findlark::test
