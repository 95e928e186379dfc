// The node's door exchange record (NWORK\DOORS.TMP), where a door leaves its
// results for the BBS, and the other 256-byte files of the node's NWORK
// directory opened by name.
#pragma once

#include <cstdint>

#include "bbsdata/record_file.h"

namespace vesk {

// DoorsTmpRecord, 42 bytes.
inline constexpr int32_t doors_tmp_record_size = 42;
namespace doors_tmp_field {
inline constexpr RecordField head{0, 10};       // not interpreted, kept
inline constexpr RecordField language{10, 2};   // signed 16-bit
inline constexpr RecordField middle{12, 20};    // not interpreted, kept
inline constexpr RecordField flags{32, 10};     // bits 11 to 79 reserved
}  // namespace doors_tmp_field
inline constexpr int doors_tmp_first_reserved_bit = 11;

struct DoorsTmpRecord {
    uint8_t head[10];
    int16_t language;
    uint8_t middle[20];
    uint8_t flags[10];
};
void doors_tmp_decode(const uint8_t* bytes, DoorsTmpRecord& record);
void doors_tmp_encode(const DoorsTmpRecord& record, uint8_t* bytes);

// Opens NWORK\DOORS.TMP of bbs_node_dir and reads record 1.
bool bbs_doors_tmp_load();
void bbs_doors_tmp_set_language(int16_t language);
int16_t bbs_doors_tmp_language();
// Clears the reserved flag bits and writes record 1.
bool bbs_doors_tmp_save();
// Opens NWORK\DOORS.TMP and stores the language in record 1 with the
// reserved flag bits cleared, read and written under one hold of its lock.
RecordUpdate bbs_doors_tmp_store_language(int16_t language);
void bbs_doors_tmp_close();

// NworkRecord: 256 bytes moved as a whole.
inline constexpr int32_t nwork_record_size = 256;
// Opens NWORK\ followed by the name in bbs_node_dir into bbs_nwork_file.
void bbs_nwork_open(const char* name);

}  // namespace vesk

// The public names of this header, for doors (the rest is vesk::NAME).
using vesk::bbs_doors_tmp_load;
using vesk::bbs_doors_tmp_set_language;
using vesk::bbs_doors_tmp_language;
using vesk::bbs_doors_tmp_save;
using vesk::bbs_doors_tmp_store_language;
using vesk::bbs_doors_tmp_close;
using vesk::bbs_nwork_open;
// End of the public names.
