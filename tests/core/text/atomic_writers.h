/*
 * Gathers the file writers as named test parameters, so that one parameterised suite can run the
 * same check on each of them. A suite joins fileName to its temporary folder and calls write with
 * both the folder and the full path; the returned bool tells whether the write succeeded. The
 * first two entries use the path, while the archive entries use the folder and leave the file name
 * to ArchiveSearch, so their fileName must match the name that ArchiveSearch writes.
 */
#pragma once
// The writers that replace a file in one step, for the tests of what a replaced file keeps.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "core/archive/result_archive.h"
#include "core/settings/settings_file.h"
#include "core/text/lines.h"

namespace findlark::test {

struct AtomicWriter {
    const char* name;
    const char* fileName;
    std::function<bool(const std::string& dir, const std::string& path)> write;
    bool replaces = true;  // false: writes into the file it finds
    friend void PrintTo(const AtomicWriter& c, std::ostream* os) { *os << c.name; }
};

inline const AtomicWriter kAtomicWriters[] = {
    AtomicWriter{"WriteFileAtomic", "F.DAT",
                 [](const std::string&, const std::string& path) {
                     return static_cast<bool>(WriteFileAtomic(path, "bytes"));
                 }},
    AtomicWriter{"SettingsFile", "ZEB.CFG",
                 [](const std::string&, const std::string& path) {
                     return static_cast<bool>(WriteSettingsFile(path, DefaultSettingsRecord()));
                 }},
    AtomicWriter{"FreshArchive", "RESULT.DAT",
                 [](const std::string& dir, const std::string&) {
                     SearchRecord record;
                     record.QueryText = "Suche";
                     return static_cast<bool>(ArchiveSearch(dir, record, false));
                 }},
    AtomicWriter{"AppendedArchive", "RESULT.DAT",
                 [](const std::string& dir, const std::string&) {
                     // Passes true where the entry above passes false. With replaces set to false,
                     // a test that marks the file read-only can leave out this write.
                     return static_cast<bool>(ArchiveSearch(dir, SearchRecord{}, true));
                 },
                 false},
};

inline std::string AtomicWriterName(const testing::TestParamInfo<AtomicWriter>& info) {
    return info.param.name;
}

}  // namespace findlark::test
