// Door exchange record and the node's named NWORK files.
#include "bbsdata/doors_tmp.h"

#include <cstring>

#include "platform/host/fixed_text.h"
#include "platform/host/little_endian.h"

namespace vesk {

// The four fields cover bytes 0 to 41 without a gap, so a decode followed by an encode gives back
// the same 42 bytes. The language is low byte first: 2C 01 at offset 10 reads as 300.
void doors_tmp_decode(const uint8_t* bytes, DoorsTmpRecord& record)
{
    using namespace doors_tmp_field;
    std::memcpy(record.head, bytes + head.offset, head.width);
    record.language = le_get_i16(bytes + language.offset);
    std::memcpy(record.middle, bytes + middle.offset, middle.width);
    std::memcpy(record.flags, bytes + flags.offset, flags.width);
}

void doors_tmp_encode(const DoorsTmpRecord& record, uint8_t* bytes)
{
    using namespace doors_tmp_field;
    std::memcpy(bytes + head.offset, record.head, head.width);
    le_put_u16(bytes + language.offset, uint16_t(record.language));
    std::memcpy(bytes + middle.offset, record.middle, middle.width);
    std::memcpy(bytes + flags.offset, record.flags, flags.width);
}

bool bbs_doors_tmp_load()
{
    // If the open fails and bbs_error_hook returns, the file stays closed and the read below gives
    // false.
    bbs_doors_tmp.open_by_name();
    return bbs_doors_tmp.read(1);
}

void bbs_doors_tmp_set_language(int16_t language)
{
    // Changes only the buffer, so record 1 must have been loaded before, and bbs_doors_tmp_save
    // must follow to reach the file.
    DoorsTmpRecord record;
    doors_tmp_decode(bbs_doors_tmp.record.data(), record);
    record.language = language;
    doors_tmp_encode(record, bbs_doors_tmp.record.data());
}

int16_t bbs_doors_tmp_language()
{
    DoorsTmpRecord record;
    doors_tmp_decode(bbs_doors_tmp.record.data(), record);
    return record.language;
}

// The reserved flag bits of the record as bytes, cleared.
static void clear_reserved(uint8_t* bytes)
{
    DoorsTmpRecord record;
    doors_tmp_decode(bytes, record);
    // Bit 11 is bit 3 of flags[1]: that byte keeps its low three bits, and flags[2] to flags[9]
    // become zero.
    bbs_clear_bits(record.flags, doors_tmp_first_reserved_bit, doors_tmp_field::flags.width);
    doors_tmp_encode(record, bytes);
}

bool bbs_doors_tmp_save()
{
    clear_reserved(bbs_doors_tmp.record.data());
    return bbs_doors_tmp.write(1);
}

RecordUpdate bbs_doors_tmp_store_language(int16_t language)
{
    bbs_doors_tmp.open_by_name();
    // update may run this again on a freshly read record when a write fails, so it must depend on
    // nothing but the bytes and the language.
    return bbs_doors_tmp.update(1, [language](std::vector<uint8_t>& bytes) {
        DoorsTmpRecord record;
        doors_tmp_decode(bytes.data(), record);
        record.language = language;
        doors_tmp_encode(record, bytes.data());
        clear_reserved(bytes.data());
    });
}

void bbs_doors_tmp_close() { bbs_doors_tmp.close(); }

void bbs_nwork_open(const char* name)
{
    char file_name[bbs_path_size * 2];
    // The accessor's own name is the directory part, so "X.DAT" becomes NWORK\X.DAT.
    text_copy(file_name, bbs_nwork_file.name());
    text_append(file_name, name);
    bbs_nwork_file.open_named(file_name);
}

}  // namespace vesk
