// EXITINFO.BBS, the BBS's record of the caller beside the drop file: read at
// start-up in the size the BBS wrote, written back in the same size at exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vesk {

struct ExitinfoListing;

// Reads EXITINFO.BBS from info_file_dir when it is there. A listing from the
// drop-file search (may be null) tells that without a second look.
void door_read_exitinfo(const ExitinfoListing* listing = nullptr);
// Writes EXITINFO.BBS back by info_type when it was read, whole or not at
// all, then frees its buffers. False when it could not be written (the old
// file is kept); failure then says why. note (may be null) gets the reason
// when the file was rewritten in place rather than replaced.
bool door_write_back_exitinfo(std::string* failure, std::string* note = nullptr);

// Length-prefixed texts of EXITINFO.BBS: one length byte, then n characters.
// Reading gives an empty text when the length byte exceeds n.
void pstring_to_text(char* dest, size_t dest_size, const uint8_t* field, size_t n);
// Stores min(length, n) and that many characters.
void text_to_pstring(uint8_t* field, size_t n, const char* text);

// Sizes of the EXITINFO.BBS records and buffers.
constexpr int exitinfo_min_size = 452;
constexpr int exitinfo_base_size = 476;
constexpr int exitinfo_names_size = 644;
constexpr int exitinfo_extended_size = 1493;
constexpr int exitinfo_extension_size = 1017;
constexpr int exitinfo_large_size = 2363;

}  // namespace vesk
