// The node's system path record (SYSDAT2.DAT), which names the main BBS
// directory from which every other data file is reached.
#pragma once

#include <cstdint>

#include "bbsdata/record_file.h"

namespace vesk {

// Sysdat2Record, 256 bytes.
inline constexpr int32_t sysdat2_record_size = 256;
namespace sysdat2_field {
inline constexpr RecordField main_dir{0, 81};    // text of at most 80
inline constexpr RecordField reserved{81, 175};  // zero in a default record
}  // namespace sysdat2_field

struct Sysdat2Record {
    char main_dir[81];
    uint8_t reserved[175];
};
void sysdat2_decode(const uint8_t* bytes, Sysdat2Record& record);
void sysdat2_encode(const Sysdat2Record& record, uint8_t* bytes);

// Opens SYSDAT2.DAT of bbs_node_dir, reads record 1, closes.
bool bbs_sysdat2_load();
// The main_dir field of the loaded record (always terminated).
const char* bbs_sysdat2_main_dir();
// Writes a default SYSDAT2.DAT (main_dir = node dir + "\") when none exists.
void bbs_sysdat2_default();

}  // namespace vesk

// The public names of this header, for doors (the rest is vesk::NAME).
using vesk::bbs_sysdat2_load;
using vesk::bbs_sysdat2_main_dir;
using vesk::bbs_sysdat2_default;
// End of the public names.
