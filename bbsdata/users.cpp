// User records, name indexes and counters.
#include "bbsdata/users.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/host/ascii_text.h"
#include "platform/host/field_codec.h"
#include "platform/host/fixed_text.h"
#include "platform/host/little_endian.h"

namespace vesk {

namespace {

// A user record and a user's conference record have one shape: a head, a
// counter, a middle and flags, each field once for both directions; the
// user record ends in a reserved block.
struct UserShape {
    RecordField head, counter, middle, flags;
};
// Both shapes drive the same shape_fields, so an offset corrected in users.h takes effect for
// decoding and encoding together.
constexpr UserShape user_shape{user_field::head, user_field::counter, user_field::middle, user_field::flags};
constexpr UserShape user_conf_shape{user_conf_field::head, user_conf_field::counter, user_conf_field::middle,
                                    user_conf_field::flags};

// The codec type sets the direction: CodecDecode fills r from the bytes, CodecEncode fills the
// bytes from r. A field added here therefore goes both ways.
template <typename Codec, typename Record>
void shape_fields(Codec c, const UserShape& at, Record& r)
{
    codec_move(c, at.head, r.head);
    codec_move(c, at.counter, r.counter);
    codec_move(c, at.middle, r.middle);
    codec_move(c, at.flags, r.flags);
    // Settled at compile time: UserRecord has a member named reserved and UserConfRecord has none,
    // so the 13-byte conference record never touches the offset 468.
    if constexpr (requires { r.reserved; }) codec_move(c, user_field::reserved, r.reserved);
}

}  // namespace

void user_decode(const uint8_t* bytes, UserRecord& r) { shape_fields(CodecDecode{bytes}, user_shape, r); }
void user_encode(const UserRecord& r, uint8_t* bytes) { shape_fields(CodecEncode{bytes}, user_shape, r); }

void index_entry_decode(const uint8_t* bytes, UserIndexEntry& e)
{
    le_get_text(bytes + index_field::name.offset, index_field::name.width, e.name, sizeof e.name);
    e.number = le_get_u32(bytes + index_field::number.offset);
}

void index_entry_encode(const UserIndexEntry& e, uint8_t* bytes)
{
    le_put_text(bytes + index_field::name.offset, index_field::name.width, e.name);
    le_put_u32(bytes + index_field::number.offset, e.number);
}

void user_conf_decode(const uint8_t* bytes, UserConfRecord& r) { shape_fields(CodecDecode{bytes}, user_conf_shape, r); }
void user_conf_encode(const UserConfRecord& r, uint8_t* bytes) { shape_fields(CodecEncode{bytes}, user_conf_shape, r); }

void bbs_users_open() { bbs_users.open_by_name(); }
void bbs_users_spm_open() { bbs_users_spm.open_by_name(); }
void bbs_users_spf_open() { bbs_users_spf.open_by_name(); }

void bbs_index_open(int which)
{
    // Any value of which other than 0 or 1 opens nothing and reports nothing.
    if (which == 0) bbs_users_idx.open_by_name();
    if (which == 1) bbs_alias_idx.open_by_name();
}

bool bbs_user_save(int32_t n)
{
    // The save works on the shared buffer of bbs_users, so a caller must encode its changes there
    // first. The reserved parts are cleared in that buffer too, not just in the file.
    uint8_t* bytes = bbs_users.record.data();
    bbs_clear_bits(bytes + user_field::flags.offset, user_first_reserved_bit, user_field::flags.width);
    std::memset(bytes + user_field::reserved.offset, 0, user_field::reserved.width);
    return bbs_users.write(n);
}

bool bbs_user_conf_save(int32_t n)
{
    bbs_clear_bits(bbs_users_spm.record.data() + user_conf_field::flags.offset,
                   user_conf_first_reserved_bit, user_conf_field::flags.width);
    return bbs_users_spm.write(n);
}

// Names that differ only in the case of a to z must hash alike, since same_name treats them as
// equal. Both "abc" and "ABC" give 65, then 65 * 256 + 66 = 16706, then (16706 * 256 + 67) mod
// 65521 = 17938.
int32_t bbs_name_hash(const char* name)
{
    int32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        int32_t u = *p == 0xFF ? -1 : static_cast<unsigned char>(ascii_upper(char(*p)));
        // Reducing at each byte keeps h within 65520 either side of zero, so h * 256 + u stays
        // below 17 million in size and fits 32 bits for a name of any length. A name of the single
        // byte 0xFF stays at -1.
        h = (h * 256 + u) % index_slot_count;  // C++ keeps the dividend's sign
    }
    return h;
}

static bool same_name(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        char x = ascii_upper(*a);
        char y = ascii_upper(*b);
        if (x != y) return false;
        // x equals y here, so a zero means both names ended together; a name that is only the
        // beginning of the other has already failed the comparison above.
        if (x == 0) return true;
    }
}

// First slot of a name's probe, 0 when its hash gives no valid slot.
static int32_t home_slot(const char* name)
{
    // An empty name marks a free slot: it is never a name to store.
    if (name[0] == '\0') return 0;
    int32_t hash = bbs_name_hash(name);
    // Slots count from 1, which leaves 0 free to mean no slot: hash 0 goes to slot 1 and hash
    // 65520 to slot 65521.
    return hash < 0 ? 0 : hash + 1;
}

static bool read_slot(RecordFile& index, int32_t slot, UserIndexEntry& entry)
{
    if (!index.read(uint16_t(slot))) return false;
    index_entry_decode(index.record.data(), entry);
    return true;
}

// The entry passes through the index's one record buffer, so whatever a find left there is gone
// after this call.
static bool write_slot(RecordFile& index, int32_t slot, const UserIndexEntry& entry)
{
    index_entry_encode(entry, index.record.data());
    return index.write(uint16_t(slot));
}

// The caller holds the sequence guard. bbs_index_rename calls this directly because it already has
// the guard that bbs_index_find would take.
static int32_t find_unguarded(RecordFile& index, const char* name)
{
    char key[index_name_length + 1];
    // The key is cut to the stored length before hashing. Hashing the full text of a longer name
    // would start the probe at a different slot from the one its stored form belongs to.
    text_copy(key, name);
    int32_t slot = home_slot(key);
    if (slot == 0) return bbs_index_failed;
    UserIndexEntry entry;
    for (int32_t probes = 0; probes < index_slot_count; ++probes, slot = bbs_next_slot(slot)) {
        if (!read_slot(index, slot, entry)) return bbs_index_failed;
        // Insert takes the first free slot of the probe and remove_slot closes gaps, so a free
        // slot proves that the name is not stored further on.
        if (entry.name[0] == 0) return 0;
        // The matching entry is still in the index's buffer; bbs_find_user and bbs_index_rename
        // decode it from there instead of reading the slot again.
        if (same_name(entry.name, key)) return slot;
    }
    return 0;
}

int32_t bbs_index_find(RecordFile& index, const char* name)
{
    BbsSequenceLock guard(index);
    if (!guard.held()) return bbs_index_failed;
    return find_unguarded(index, name);
}

// The caller holds the guard. Names already stored are passed over without comparison, so
// inserting a name twice fills two slots, and a find returns the one nearer its home.
static int32_t insert_unguarded(RecordFile& index, const char* name, uint16_t number)
{
    char key[index_name_length + 1];
    text_copy(key, name);
    int32_t slot = home_slot(key);
    if (slot == 0) return bbs_index_failed;
    UserIndexEntry entry;
    for (int32_t probes = 0; probes < index_slot_count; ++probes, slot = bbs_next_slot(slot)) {
        if (!read_slot(index, slot, entry)) return bbs_index_failed;
        if (entry.name[0] != 0) continue;
        text_copy(entry.name, key);
        entry.number = number;
        return write_slot(index, slot, entry) ? slot : bbs_index_failed;
    }
    return bbs_index_failed;
}

int32_t bbs_index_insert(RecordFile& index, const char* name, uint16_t number)
{
    BbsSequenceLock guard(index);
    if (!guard.held()) return bbs_index_failed;
    return insert_unguarded(index, name, number);
}

// True when home lies cyclically in (freed, slot]: the entry at slot is
// still reached from its home without passing the freed slot.
static bool reached_without(int32_t freed, int32_t home, int32_t slot)
{
    // With freed 10 and slot 12, an entry whose home is 11 or 12 stays, while one whose home is 10
    // or 9 has to move into the gap.
    if (freed <= slot) return freed < home && home <= slot;
    // The run wrapped past the last slot. With freed 65520 and slot 2, the homes 65521, 1 and 2
    // stay, and home 65519 moves.
    return freed < home || home <= slot;
}

// Frees the slot and moves later entries of its run back, so that no probe
// of a name stored after it ends early at the freed slot.
static bool remove_slot(RecordFile& index, int32_t freed)
{
    UserIndexEntry empty{};
    if (!write_slot(index, freed, empty)) return false;
    UserIndexEntry entry;
    int32_t slot = freed;
    // The limit matters for a full index, where no other free slot ends the walk; each of the
    // other slots is then visited once.
    for (int32_t steps = 1; steps < index_slot_count; ++steps) {
        slot = bbs_next_slot(slot);
        if (!read_slot(index, slot, entry)) return false;
        if (entry.name[0] == 0) return true;
        int32_t home = home_slot(entry.name);
        // An entry without a valid home cannot be found by name, so it is left where it is.
        if (home == 0 || reached_without(freed, home, slot)) continue;
        // The copy goes into the gap before the old place is emptied: a failure between the two
        // writes leaves the entry twice rather than not at all. The emptied slot then becomes the
        // gap for the rest of the run.
        if (!write_slot(index, freed, entry) || !write_slot(index, slot, empty)) return false;
        freed = slot;
    }
    return true;
}

int32_t bbs_index_rename(RecordFile& index, const char* old_name, const char* new_name)
{
    // A new name that has no valid slot is refused before the old entry goes.
    char new_key[index_name_length + 1];
    text_copy(new_key, new_name);
    if (home_slot(new_key) == 0) return bbs_index_failed;
    // One guard spans the find, the removal and the insert, so other programs that take it see the
    // name either before or after the change.
    BbsSequenceLock guard(index);
    if (!guard.held()) return bbs_index_failed;
    int32_t slot = find_unguarded(index, old_name);
    if (slot <= 0) return slot;
    UserIndexEntry entry;
    // The number must be taken out now, because remove_slot overwrites the buffer with other
    // entries.
    index_entry_decode(index.record.data(), entry);
    uint16_t number = uint16_t(entry.number);
    if (!remove_slot(index, slot)) return bbs_index_failed;
    // Inserting after the removal lets a rename succeed even in a full index, as the removal has
    // just freed a slot.
    return insert_unguarded(index, new_name, number);
}

bool bbs_index_prepare(RecordFile& index)
{
    if (!index.open_flag) return false;
    BbsSequenceLock guard(index);
    if (!guard.held()) return false;
    // Counted under the guard, so that of two programs starting together the second finds the
    // slots already written. A file with some slots but fewer than 65521 is refused untouched.
    int32_t have = index.count();
    if (have >= index_slot_count) return true;
    if (have != 0) return false;
    // Whole blocks of free slots, each one locked transfer.
    constexpr int32_t slots_per_block = 1024;
    std::vector<uint8_t> block(size_t(slots_per_block) * index_entry_size, 0);
    if (dos_fseek(index.stream, 0, SEEK_SET) != 0) return false;
    for (int32_t done = 0; done < index_slot_count;) {
        // 65521 slots make 63 blocks of 1024 and a last one of 1009.
        int32_t slots = std::min(slots_per_block, index_slot_count - done);
        if (bbs_locked_write(block.data(), size_t(index_entry_size), size_t(slots), index.stream) !=
            size_t(slots))
            return false;
        done += slots;
    }
    return true;
}

int16_t bbs_find_user(const char* name)
{
    for (RecordFile* index : {&bbs_users_idx, &bbs_alias_idx}) {
        // A failed search counts like an absent name here: the next index is tried, and after both
        // the result is -1.
        if (bbs_index_find(*index, name) > 0) {
            UserIndexEntry entry;
            index_entry_decode(index->record.data(), entry);
            return int16_t(entry.number & 0xFFFF);
        }
    }
    return -1;
}

// A conference of the system: 1 to the conference count. Any other number
// would reach another user's records.
static bool conference_exists(int32_t conference)
{
    return conference >= 1 && conference <= bbs_conference_count;
}

int32_t bbs_user_conf_number(int32_t user, int32_t conference)
{
    // With 10 conferences, user 3 and conference 4 give 2 * 10 + 4 = 24. The unsigned arithmetic
    // wraps where signed overflow would be undefined.
    return int32_t(uint32_t(user - 1) * uint32_t(bbs_conference_count) + uint32_t(conference));
}

// Counter + amount, kept within 0 to 32767.
static int16_t adjusted(int16_t counter, int32_t amount)
{
    // The sum is formed in 32 bits before clamping: 5 with -9 gives 0, and 32760 with 100 gives
    // 32767.
    int32_t sum = int32_t(counter) + amount;
    return int16_t(sum < 0 ? 0 : sum > 32767 ? 32767 : sum);
}

// The caller holds the guard of bbs_users_spm, since the read, change and write must not
// interleave with another program's.
static bool adjust_conf_record(int32_t number, int32_t amount)
{
    if (!bbs_users_spm.read(number)) return false;
    UserConfRecord r;
    user_conf_decode(bbs_users_spm.record.data(), r);
    r.counter = adjusted(r.counter, amount);
    user_conf_encode(r, bbs_users_spm.record.data());
    return bbs_user_conf_save(number);
}

void bbs_bump_counters(const char* first, const char* second, int16_t conference)
{
    int16_t u = bbs_find_user(first);
    if (u != -1) {
        BbsSequenceLock guard(bbs_users);
        if (guard.held() && bbs_users.read(u)) {
            UserRecord r;
            user_decode(bbs_users.record.data(), r);
            ++r.counter;
            user_encode(r, bbs_users.record.data());
            bbs_user_save(u);
        }
    }
    // The second counter does not depend on the first: it is still tried when the first user is
    // absent or that save failed.
    int16_t v = conference_exists(conference) ? bbs_find_user(second) : -1;
    if (v != -1) {
        BbsSequenceLock guard(bbs_users_spm);
        if (guard.held()) adjust_conf_record(bbs_user_conf_number(v, conference), 1);
    }
}

bool bbs_adjust_conf_counter(const char* name, int16_t conference, int16_t amount)
{
    if (!conference_exists(conference)) return false;
    int16_t u = bbs_find_user(name);
    if (u == -1) return false;
    BbsSequenceLock guard(bbs_users_spm);
    return guard.held() && adjust_conf_record(bbs_user_conf_number(u, conference), amount);
}

bool bbs_adjust_conf_counter_all(int16_t conference, int16_t amount)
{
    if (!conference_exists(conference)) return false;
    BbsSequenceLock guard(bbs_users_spm);
    if (!guard.held()) return false;
    bool all = true;
    int32_t users = bbs_users.count();
    // The adjustment stands before "&& all" so that it runs for every user; the other way round,
    // one failed record would stop the changes for all users after it.
    for (int32_t u = 1; u <= users; ++u)
        all = adjust_conf_record(bbs_user_conf_number(u, conference), amount) && all;
    return all;
}

}  // namespace vesk
