// Where a field lies in a record's bytes: its offset and width. The moving
// of fields between those bytes and a structure is platform/host/field_codec.h.
#pragma once

#include <cstdint>

namespace vesk {

// Where a field of a record lies: byte offset and width.
struct RecordField {
    uint16_t offset;
    uint16_t width;
};

// The n-th of a row of equal fields starting at the given one.
constexpr RecordField field_nth(RecordField first, int n)
{
    return RecordField{uint16_t(first.offset + n * first.width), first.width};
}

}  // namespace vesk
