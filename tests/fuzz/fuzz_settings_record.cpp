// The settings record reader on any block: only a block of the record's size is taken, and
// what it gives is written back and read again unchanged (the password is never written).
// Inputs of another size are also read cut or padded to the size, so every input counts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/settings/settings_record.h"

using namespace findlark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    SettingsRecord record = DefaultSettingsRecord();
    const bool taken = DecodeSettingsRecord(bytes, record);
    if (taken != (size == kSettingsRecordSize)) std::abort();
    if (!taken) {
        if (!(record == DefaultSettingsRecord())) std::abort();
        std::string block(bytes.substr(0, kSettingsRecordSize));
        block.resize(kSettingsRecordSize, '\0');
        if (!DecodeSettingsRecord(block, record)) std::abort();
    }
    const std::string encoded = EncodeSettingsRecord(record);
    if (encoded.size() != kSettingsRecordSize) std::abort();
    SettingsRecord again;
    if (!DecodeSettingsRecord(encoded, again)) std::abort();
    record.ProxyPassword.clear();
    if (!(again == record)) std::abort();
    if (EncodeSettingsRecord(again) != encoded) std::abort();
    return 0;
}
