/*
 * Decodes the stored number and passes its fields to the overloads for decoded values; p is used
 * only when decoding succeeded.
 */
#include "core/platform/date_format.h"

namespace findlark {

std::string DateTimeFormat::ShortDate(double dateTime) const {
    DateTimeParts p;
    return DecodeDateTime(dateTime, p) ? ShortDate(p) : std::string();
}

std::string DateTimeFormat::LongTime(double dateTime) const {
    DateTimeParts p;
    return DecodeDateTime(dateTime, p) ? LongTime(p) : std::string();
}

}  // namespace findlark
