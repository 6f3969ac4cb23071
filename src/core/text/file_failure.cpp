/*
 * Builds the record of a failed file call and words it as a German sentence.
 */
#include "core/text/file_failure.h"

#include "core/platform/file.h"

namespace findlark {

std::string FileFailure::Message() const {
    return "Die Datei " + path + " konnte nicht " +
           (access == FileAccess::Read ? "gelesen" : "geschrieben") + " werden: " + reason;
}

FileFailure FailureNow(std::string path, FileAccess access) {
    // The reason is the last error, so no other file call may come between the failure and this.
    return FileFailure{std::move(path), access, LastFileError()};
}

}  // namespace findlark
