// Conference, network, file-area and message files of the host BBS:
// MWORK\MCONF.DAT, MWORK\NETWORK.DAT, MWORK\FAREA.DAT and each conference's
// MWORK\Mnnnn.* files, with the three searches over a header file ordered
// by key. Only the header's key and match field are interpreted here.
#pragma once

#include <cstdint>

#include "bbsdata/record_file.h"

namespace vesk {

inline constexpr int32_t conference_record_size = 1024;
inline constexpr int32_t network_record_size = 256;
inline constexpr int32_t file_area_record_size = 4096;

// MessageHeader, 1024 bytes; the records of a header file ascend by key.
inline constexpr int32_t message_header_size = 1024;
namespace header_field {
inline constexpr RecordField key{303, 4};    // signed 32-bit
inline constexpr RecordField match{315, 4};  // compared by bbs_hdr_find_match
}  // namespace header_field

struct MessageHeader {
    int32_t key;
    uint32_t match;
};
void message_header_decode(const uint8_t* bytes, MessageHeader& header);

// Opens the accessor's file in bbs_main_dir (creating it when missing).
void bbs_mconf_open();
void bbs_network_open();
void bbs_farea_open();

// Opens MWORK\Mnnnn.HDR of the conference (at least four digits) into
// bbs_msg_hdr.
void bbs_open_msg_hdr(uint16_t conference);
// Opens MWORK\Mnnnn.<extension> of the conference for update, creating it
// when missing; the caller closes the stream. Null (after bbs_error_hook,
// when it returns) when the file can neither be opened nor created.
DosStream* bbs_open_msg_file(uint16_t conference, const char* extension);

// Searches over the header file open in bbs_msg_hdr, which holds the header
// found afterwards. Record numbers from 1; -1 when there is none (also when
// a header cannot be read). Only the first 32767 headers are searched, as
// the results are 16-bit.
// A header whose key is K.
int16_t bbs_hdr_find(int32_t key);
// The first header whose key is K or greater.
int16_t bbs_hdr_find_from(int32_t key);
// The first header whose key is K or greater and whose match field is V.
int16_t bbs_hdr_find_match(uint32_t value, int32_t key);

}  // namespace vesk

// The public names of this header, for doors (the rest is vesk::NAME).
using vesk::bbs_mconf_open;
using vesk::bbs_network_open;
using vesk::bbs_farea_open;
using vesk::bbs_open_msg_hdr;
using vesk::bbs_open_msg_file;
using vesk::bbs_hdr_find;
using vesk::bbs_hdr_find_from;
using vesk::bbs_hdr_find_match;
// End of the public names.
