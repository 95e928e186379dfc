// System-wide settings of the host BBS: record 1 of SYSDAT1.DAT in the main
// directory, its defaults and its save, which clears the reserved parts.
#pragma once

#include <cstdint>

#include "bbsdata/record_file.h"

namespace vesk {

inline constexpr int32_t sysdat1_record_size = 4096;
inline constexpr int sysdat1_archiver_pairs = 7;
inline constexpr int sysdat1_word_count = 14;  // the 16-bit fields 1429 to 1455
namespace sysdat1_field {
inline constexpr RecordField text0{0, 81};
inline constexpr RecordField bbs_name{81, 41};
inline constexpr RecordField sysop_name{122, 61};
inline constexpr RecordField text183{183, 4};
inline constexpr RecordField text187{187, 16};
inline constexpr RecordField scan_command{203, 81};
inline constexpr RecordField archivers{284, 81};  // 7 pairs: compress, extract
inline constexpr RecordField date{1418, 9};
inline constexpr RecordField node_count{1427, 2};
inline constexpr RecordField words{1429, 2};      // 14 in a row
inline constexpr RecordField long1457{1457, 4};
inline constexpr RecordField flags{1461, 10};     // bits 19 to 79 reserved
inline constexpr RecordField reserved{1471, 2625};
}  // namespace sysdat1_field
inline constexpr int sysdat1_first_reserved_bit = 19;

// Texts are kept as their whole fields, so bytes after a terminator travel
// unchanged through a read and a write.
struct Sysdat1Record {
    char text0[81];
    char bbs_name[41];
    char sysop_name[61];
    char text183[4];
    char text187[16];
    char scan_command[81];
    char archivers[sysdat1_archiver_pairs][2][81];
    char date[9];
    uint16_t node_count;
    uint16_t words[sysdat1_word_count];
    uint32_t long1457;
    uint8_t flags[10];
    uint8_t reserved[2625];
};
void sysdat1_decode(const uint8_t* bytes, Sysdat1Record& record);
void sysdat1_encode(const Sysdat1Record& record, uint8_t* bytes);
// The record of a new system.
void sysdat1_defaults(Sysdat1Record& record);

// bbs_sysdat1: open SYSDAT1.DAT of bbs_main_dir.
void bbs_sysdat1_open();
// Clears the reserved bits and bytes of the buffer and writes record 1.
bool bbs_sysdat1_save();
// Writes a default SYSDAT1.DAT when none exists, or when it is empty.
void bbs_sysdat1_default();
// Raises node_count by one as one guarded read-modify-write and returns the
// new count; 0 when SYSDAT1.DAT could not be read or written.
uint16_t bbs_raise_node_count();

}  // namespace vesk

// The public names of this header, for doors (the rest is vesk::NAME).
using vesk::bbs_sysdat1_open;
using vesk::bbs_sysdat1_save;
using vesk::bbs_sysdat1_default;
using vesk::bbs_raise_node_count;
// End of the public names.
