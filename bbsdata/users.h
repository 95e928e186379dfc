// User files of the host BBS: MWORK\USERS.DAT, the hashed name indexes
// MWORK\USERS.IDX and MWORK\ALIAS.IDX, the per-user conference records of
// MWORK\USERS.SPM and the bytes of MWORK\USERS.SPF; the index hash and probe
// rule that every program sharing these files follows, and the counters.
//
// Every index operation (find, insert, rename) and every counter change is
// guarded as a whole with BbsSequenceLock on the file it reads and changes,
// so that a find never meets a rename halfway through moving a run back,
// and the per-slot transfer locks of these files are never contended. No
// guard is taken while another guard of the same file is held; the counters
// look the user up before they take the guard of their own file.
#pragma once

#include <cstdint>

#include "bbsdata/record_file.h"

namespace vesk {

// UserRecord, 1024 bytes; record n is user n.
inline constexpr int32_t user_record_size = 1024;
namespace user_field {
inline constexpr RecordField head{0, 448};
inline constexpr RecordField counter{448, 4};
inline constexpr RecordField middle{452, 6};
inline constexpr RecordField flags{458, 10};    // bits 10 to 79 reserved
inline constexpr RecordField reserved{468, 556};
}  // namespace user_field
inline constexpr int user_first_reserved_bit = 10;

struct UserRecord {
    uint8_t head[448];
    uint32_t counter;
    uint8_t middle[6];
    uint8_t flags[10];
    uint8_t reserved[556];
};
void user_decode(const uint8_t* bytes, UserRecord& record);
void user_encode(const UserRecord& record, uint8_t* bytes);

// UserIndexEntry, 65 bytes; a slot of an index.
inline constexpr int32_t index_entry_size = 65;
inline constexpr int32_t index_slot_count = 65521;
inline constexpr int index_name_length = 60;
namespace index_field {
inline constexpr RecordField name{0, 61};       // empty: a free slot
inline constexpr RecordField number{61, 4};     // upper 16 bits zero
}  // namespace index_field

struct UserIndexEntry {
    char name[61];
    uint32_t number;
};
void index_entry_decode(const uint8_t* bytes, UserIndexEntry& entry);
void index_entry_encode(const UserIndexEntry& entry, uint8_t* bytes);

// UserConfRecord, 13 bytes; record (u - 1) * bbs_conference_count + k.
inline constexpr int32_t user_conf_record_size = 13;
namespace user_conf_field {
inline constexpr RecordField head{0, 8};
inline constexpr RecordField counter{8, 2};     // signed 16-bit
inline constexpr RecordField middle{10, 2};
inline constexpr RecordField flags{12, 1};      // bits 2 to 7 reserved
}  // namespace user_conf_field
inline constexpr int user_conf_first_reserved_bit = 2;

struct UserConfRecord {
    uint8_t head[8];
    int16_t counter;
    uint8_t middle[2];
    uint8_t flags[1];
};
void user_conf_decode(const uint8_t* bytes, UserConfRecord& record);
void user_conf_encode(const UserConfRecord& record, uint8_t* bytes);

// Opens the five files of bbs_main_dir by name.
void bbs_users_open();
void bbs_users_spm_open();
void bbs_users_spf_open();
// 0: USERS.IDX into bbs_users_idx, 1: ALIAS.IDX into bbs_alias_idx.
void bbs_index_open(int which);

// Clears the reserved parts of the buffer and writes record n.
bool bbs_user_save(int32_t n);
bool bbs_user_conf_save(int32_t n);

// (h * 256 + u) mod 65521 over the bytes, letters a to z as capitals, the
// byte 0xFF as -1. Negative only for a name starting with 0xFF bytes.
int32_t bbs_name_hash(const char* name);
// The slot after s: s + 1, and 1 after 65521.
inline int32_t bbs_next_slot(int32_t slot) { return slot >= index_slot_count ? 1 : slot + 1; }

// An index operation that could not complete: an empty name (it marks a
// free slot) or a name whose hash is not a valid slot, a slot beyond the end of a short index file, a full index on
// insert, or a guard never granted.
inline constexpr int32_t bbs_index_failed = -1;
// Slot of the name (ignoring the case of a to z), 0 when absent (also after
// probing every slot of a full index), bbs_index_failed when it cannot
// tell. On success the buffer holds the entry. Names are taken to their
// first 60 characters, as the index stores them.
int32_t bbs_index_find(RecordFile& index, const char* name);
// Stores the name with the number at the first free slot of its probe.
int32_t bbs_index_insert(RecordFile& index, const char* name, uint16_t number);
// Moves the old name's number to the new name; 0 when the old name is
// absent. Removing the old entry moves later entries of its run back, so
// every other name stays findable.
int32_t bbs_index_rename(RecordFile& index, const char* old_name, const char* new_name);
// Gives an empty index file its 65521 free slots; true when it has them.
bool bbs_index_prepare(RecordFile& index);

// User number from USERS.IDX, else from ALIAS.IDX; -1 when absent.
int16_t bbs_find_user(const char* name);
// Adds 1 to the first user's counter and to the second user's counter of
// the conference. A conference outside 1 to bbs_conference_count is refused
// here and below: its record would be another user's.
void bbs_bump_counters(const char* first, const char* second, int16_t conference);
// Adds the amount to the user's conference counter, kept within 0 to 32767.
// False when the conference or the user is absent or the record could not be
// changed.
bool bbs_adjust_conf_counter(const char* name, int16_t conference, int16_t amount);
// The same for every user of USERS.DAT.
bool bbs_adjust_conf_counter_all(int16_t conference, int16_t amount);
// Record number of user u's record for conference k, 32-bit arithmetic.
int32_t bbs_user_conf_number(int32_t user, int32_t conference);

}  // namespace vesk

// The public names of this header, for doors (the rest is vesk::NAME).
using vesk::bbs_users_open;
using vesk::bbs_users_spm_open;
using vesk::bbs_users_spf_open;
using vesk::bbs_index_open;
using vesk::bbs_user_save;
using vesk::bbs_user_conf_save;
using vesk::bbs_name_hash;
using vesk::bbs_next_slot;
using vesk::bbs_index_failed;
using vesk::bbs_index_find;
using vesk::bbs_index_insert;
using vesk::bbs_index_rename;
using vesk::bbs_index_prepare;
using vesk::bbs_find_user;
using vesk::bbs_bump_counters;
using vesk::bbs_adjust_conf_counter;
using vesk::bbs_adjust_conf_counter_all;
using vesk::bbs_user_conf_number;
// End of the public names.
