#pragma once
// An in-memory byte stream with a position: the body to send and the body received.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace findlark {

class MemoryStream {
  public:
    MemoryStream() = default;
    explicit MemoryStream(std::string_view bytes) : bytes_(bytes) {}

    const std::string& Bytes() const { return bytes_; }
    size_t Size() const { return bytes_.size(); }
    size_t Position() const { return pos_; }

    // Empties the stream and gives its memory back: a body of many megabytes must not
    // linger once it has been handed on.
    void Clear() {
        std::string().swap(bytes_);
        pos_ = 0;
    }
    void Rewind() { pos_ = 0; }
    void Seek(size_t pos) { pos_ = std::min(pos, bytes_.size()); }
    size_t Capacity() const { return bytes_.capacity(); }
    // Room for n bytes in all, and not much more: a buffer of less than half of n is moved
    // into one of exactly n instead of the doubling a reserve of the string may do.
    void Reserve(size_t n) {
        if (n <= bytes_.capacity()) return;
        if (2 * bytes_.capacity() <= n) return bytes_.reserve(n);
        std::string room;
        room.reserve(n);
        room.append(bytes_);
        bytes_.swap(room);
    }

    // Up to n bytes from the position on; the number read, 0 at the end.
    size_t Read(char* dst, size_t n) {
        const size_t k = std::min(n, bytes_.size() - pos_);
        std::copy_n(bytes_.data() + pos_, k, dst);
        pos_ += k;
        return k;
    }
    // Writes at the position, overwriting and growing as needed. Appending grows the buffer
    // geometrically, so a body received chunk by chunk costs linear time in its size.
    void Write(const char* src, size_t n) {
        if (pos_ == bytes_.size()) {
            bytes_.append(src, n);
        } else {
            const size_t over = std::min(n, bytes_.size() - pos_);
            bytes_.replace(pos_, over, src, over);
            bytes_.append(src + over, n - over);
        }
        pos_ += n;
    }
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }

  private:
    std::string bytes_;
    size_t pos_ = 0;
};

}  // namespace findlark
