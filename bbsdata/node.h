// A node's settings: record 1 of NODE.DAT in the node directory, its
// defaults, its save, and the set-up of a new node numbered from the
// system's node count.
#pragma once

#include <cstdint>

#include "bbsdata/record_file.h"

namespace vesk {

inline constexpr int32_t node_record_size = 4096;
inline constexpr int node_word_count = 6;  // the 16-bit fields 161 to 171
namespace node_field {
inline constexpr RecordField modem_init{0, 81};
inline constexpr RecordField text81{81, 5};
inline constexpr RecordField modem_reset{86, 16};
inline constexpr RecordField modem_answer{102, 16};
inline constexpr RecordField modem_hangup{118, 16};
inline constexpr RecordField modem_offhook{134, 16};
inline constexpr RecordField date{150, 9};
inline constexpr RecordField node_number{159, 2};
inline constexpr RecordField words{161, 2};      // 6 in a row
inline constexpr RecordField bytes173{173, 2};
inline constexpr RecordField long175{175, 4};
inline constexpr RecordField flags{179, 10};     // bits 11 to 79 reserved
inline constexpr RecordField reserved{189, 3907};
}  // namespace node_field
inline constexpr int node_first_reserved_bit = 11;

struct NodeRecord {
    char modem_init[81];
    char text81[5];
    char modem_reset[16];
    char modem_answer[16];
    char modem_hangup[16];
    char modem_offhook[16];
    char date[9];
    uint16_t node_number;
    uint16_t words[node_word_count];
    uint8_t bytes173[2];
    uint32_t long175;
    uint8_t flags[10];
    uint8_t reserved[3907];
};
void node_decode(const uint8_t* bytes, NodeRecord& record);
void node_encode(const NodeRecord& record, uint8_t* bytes);

// bbs_node: open NODE.DAT of bbs_node_dir.
void bbs_node_open();
// Clears the reserved bits and bytes of the buffer and writes record 1.
bool bbs_node_save();
// When NODE.DAT is missing: raises the system's node count and writes a
// default NODE.DAT numbered with it. Returns the node number (of the new
// file, or of the existing one), 0 when it could not be had.
uint16_t bbs_node_default();

}  // namespace vesk

// The public names of this header, for doors (the rest is vesk::NAME).
using vesk::bbs_node_open;
using vesk::bbs_node_save;
using vesk::bbs_node_default;
// End of the public names.
