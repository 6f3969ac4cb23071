#pragma once
// A file call that failed: which file, whether it was read or written, and why, as the system
// said it. Every message about a file is made from one of these, so each names the path and
// the reason.
#include <string>
#include <utility>

namespace findlark {

enum class FileAccess { Read, Write };

struct FileFailure {
    std::string path;  // as the call was given it, Windows-1252 bytes
    FileAccess access = FileAccess::Write;
    std::string reason;  // the system's words, Windows-1252 (LastFileError)

    // "<path>: <reason>".
    std::string PathAndReason() const { return path + ": " + reason; }
    // "Die Datei <path> konnte nicht geschrieben werden: <reason>" (or "gelesen").
    std::string Message() const;
};

// The failure of a call on `path` that has just failed on this thread, with its reason.
FileFailure FailureNow(std::string path, FileAccess access);

// What a file call gives back: nothing wrong, or its failure. Tests true on success.
class FileResult {
  public:
    FileResult() = default;
    FileResult(FileFailure failure) : failed_(true), failure_(std::move(failure)) {}

    explicit operator bool() const { return !failed_; }
    bool Failed() const { return failed_; }
    const FileFailure& Failure() const { return failure_; }

  private:
    bool failed_ = false;
    FileFailure failure_;
};

}  // namespace findlark
