// EXITINFO.BBS: its four record sizes read into the control block and
// written back at exit. Each record is a table of fields by offset; reading
// and writing walk the same table, so what is read is what goes back.
#include "door/exitinfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "door/control.h"
#include "door/drop_file.h"
#include "door/runtime.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/file_replace.h"
#include "platform/host/field_codec.h"
#include "platform/host/fixed_text.h"
#include "platform/host/little_endian.h"
#include "session/status_line.h"

namespace vesk {

namespace {

// EXITINFO.BBS as opened, an absolute host path (empty when none was read):
// the write-back goes there whatever the working directory is by then.
std::string exitinfo_host_path;

// The kind decides how decode and encode move a row. Number and raw rows go through codec_move,
// while text and minutes rows have their own conversions, so a new kind needs a case in both
// switches.
enum class Kind : uint8_t {
    number,  // little-endian unsigned of the field's width; the structure takes or gives its low part
    text,    // string[width]: a length byte, then width characters
    raw,     // width bytes copied as they are
    minutes, // the caller's minutes left: 16 bits unsigned, given back held to 0..65535
};

// A read_only row is skipped by encode and a write_only row by decode. Since encode works on the
// buffer that was read, a skipped row goes back with the bytes the file had.
enum class Way : uint8_t { both, read_only, write_only };

// A row of a record's table: where the field lies, what it is, and the
// control block's field it moves to.
struct ExitinfoRow {
    // For a text row the width leaves out the length byte, so the row takes width + 1 bytes:
    // text(6, 35, ...) covers offsets 6 to 41.
    RecordField at;
    Kind kind;
    FieldRef field;
    // With the default count of 1 the loops run once with i = 0, so a stride of 0 does no harm.
    uint16_t count = 1;   // repeated fields: entries of the field's size,
    uint16_t stride = 0;  // stride bytes apart in the record
    Way way = Way::both;
};

// The width is that of the record, not of the control block's field. The same field can differ
// between records: user_group is 1 byte at 393 in the base record and 2 bytes at 726 in the large
// one.
template <class T>
constexpr ExitinfoRow num(uint16_t offset, uint16_t width, T& field, Way way = Way::both)
{
    return {{offset, width}, Kind::number, field_ref(field), 1, 0, way};
}
// The field is a signed 32-bit number while the record has 16 bits unsigned, so encode has to hold
// the value to the range before storing it.
constexpr ExitinfoRow minutes(uint16_t offset, int32_t& field, Way way = Way::both)
{
    return {{offset, 2}, Kind::minutes, field_ref(field), 1, 0, way};
}
template <size_t N>
constexpr ExitinfoRow text(uint16_t offset, uint16_t n, char (&field)[N])
{
    return {{offset, n}, Kind::text, field_ref(field)};
}
// Entries lie n + 1 bytes apart, each with its own length byte. For texts(2, 8, door.xi_names, 50)
// they start at 2, 11, 20 and so on; the last starts at 443 and ends at 451, just before the count
// at 452. The count must not exceed M.
template <size_t N, size_t M>
constexpr ExitinfoRow texts(uint16_t offset, uint16_t n, char (&field)[M][N], uint16_t count)
{
    return {{offset, n}, Kind::text, field_ref(field), count, uint16_t(n + 1)};
}
// The width may differ between records for one field: xi_block_200 moves 25 bytes in the kind 2
// extension and 200 in the large record, so the array has to hold the widest of them.
template <size_t N>
constexpr ExitinfoRow raw(uint16_t offset, uint16_t width, uint8_t (&field)[N])
{
    return {{offset, width}, Kind::raw, field_ref(field)};
}

// Base record, kinds 1, 2 and 8 (the first 453 bytes).
const ExitinfoRow base_fields[] = {
    num(0, 2, door.baud_rate, Way::read_only),
    num(2, 4, door.system_calls),
    text(6, 35, door.last_caller),
    // 42: 128 bytes kept
    text(170, 8, door.system_start_date),
    raw(179, 62, door.system_usage_stats),
    text(241, 35, door.user_name),
    text(277, 25, door.user_location),
    text(303, 15, door.user_password),
    text(319, 12, door.user_data_phone),
    text(332, 12, door.user_home_phone),
    text(345, 5, door.user_last_time),
    text(351, 8, door.user_last_date),
    num(360, 1, door.user_attribute),
    raw(361, 4, door.user_flags),
    num(365, 2, door.user_credit),
    num(367, 2, door.user_pending),
    num(369, 2, door.user_messages_posted),
    num(371, 2, door.user_last_read),
    num(373, 2, door.user_security),
    num(375, 2, door.user_calls),
    num(377, 2, door.user_uploads),
    num(379, 2, door.user_downloads),
    num(381, 2, door.user_upload_kb),
    num(383, 2, door.user_download_kb),
    num(385, 2, door.user_today_kb),
    num(387, 2, door.user_minutes_used),
    num(389, 2, door.user_screen_length),
    num(391, 1, door.xi_391),
    num(392, 1, door.user_attribute2),
    num(393, 1, door.user_group),
    num(394, 2, door.xi_394),
    // 396: 3 bytes kept
    num(399, 1, door.event_status),
    text(400, 5, door.event_start_time),
    raw(406, 3, door.event_info),
    text(409, 8, door.event_last_date),
    raw(418, 2, door.mail_flags),
    text(420, 5, door.login_time),
    text(426, 8, door.login_date),
    minutes(435, door.user_time_left, Way::write_only),
    raw(437, 8, door.xi_437),
    num(445, 2, door.user_record_number),
    num(447, 2, door.xi_447),
    num(449, 2, door.user_times_paged),
    num(451, 2, door.xi_451),
};

// Kinds 1 and 2, from offset 453 to 476.
const ExitinfoRow base_tail_fields[] = {
    text(453, 5, door.xi_453),
    text(459, 15, door.xi_459),
    num(475, 1, door.user_wants_chat),
};

// Extension of kind 2, offsets from its first byte (file offset 476).
const ExitinfoRow extension_fields[] = {
    num(0, 2, door.xi_ext_word),
    texts(2, 8, door.xi_names, 50),
    num(452, 1, door.xi_names_count),
    text(453, 35, door.user_alias),
    text(489, 80, door.user_comment),
    text(570, 8, door.user_first_date),
    raw(579, 25, door.xi_block_200),
    text(604, 8, door.user_birth_date),
    text(613, 8, door.user_expiry_date),
    num(622, 1, door.user_screen_width),
    num(623, 1, door.xi_word_a),
    num(624, 1, door.xi_word_b),
    num(625, 1, door.xi_byte_a),
    num(626, 1, door.xi_byte_b),
    text(627, 35, door.xi_text35),
    num(706, 1, door.error_correcting),
    num(707, 1, door.sysop_next),
    num(708, 1, door.xi_byte_c),
    texts(709, 40, door.xi_texts40, 5),
    raw(914, 3, door.xi_bytes3),
    // 917: 100 bytes kept
};

// Large record, kind 11.
const ExitinfoRow large_fields[] = {
    num(0, 2, door.baud_rate),
    num(2, 4, door.system_calls),
    text(6, 35, door.last_caller),
    text(170, 8, door.system_start_date),
    raw(179, 62, door.system_usage_stats),
    text(241, 35, door.user_name),
    text(277, 25, door.user_location),
    text(303, 50, door.xi_text50),
    texts(354, 50, door.xi_texts50, 3),
    text(507, 35, door.user_alias),
    text(543, 80, door.user_comment),
    num(624, 4, door.xi_large_624),
    text(628, 15, door.user_data_phone),
    text(644, 15, door.user_home_phone),
    text(660, 5, door.user_last_time),
    text(666, 8, door.user_last_date),
    num(675, 1, door.user_attribute),
    num(676, 1, door.user_attribute2),
    raw(677, 4, door.user_flags),
    num(681, 4, door.user_credit),
    num(685, 4, door.user_pending),
    num(689, 2, door.user_messages_posted),
    num(691, 2, door.user_security),
    num(693, 4, door.user_last_read),
    num(697, 4, door.user_calls),
    num(701, 4, door.user_uploads),
    num(705, 4, door.user_downloads),
    num(709, 4, door.user_upload_kb),
    num(713, 4, door.user_download_kb),
    num(717, 4, door.user_today_kb),
    num(721, 2, door.user_minutes_used),
    num(723, 2, door.user_screen_length),
    num(725, 1, door.xi_391),
    num(726, 2, door.user_group),
    raw(728, 200, door.xi_block_200),
    text(1128, 8, door.user_first_date),
    text(1137, 8, door.user_birth_date),
    text(1146, 8, door.user_expiry_date),
    num(1155, 1, door.user_screen_width),
    num(1156, 1, door.xi_byte_a),
    num(1157, 1, door.xi_byte_b),
    text(1158, 35, door.xi_text35),
    num(1194, 2, door.xi_word_a),
    num(1196, 2, door.xi_word_b),
    raw(1198, 4, door.xi_bytes4),
    num(1202, 1, door.user_sex),
    num(1203, 4, door.xi_394),
    raw(1207, 2, door.xi_bytes2),
    num(1257, 1, door.event_status),
    text(1258, 5, door.event_start_time),
    raw(1264, 3, door.event_info),
    text(1267, 8, door.event_last_date),
    raw(1276, 2, door.mail_flags),
    text(1278, 5, door.login_time),
    text(1284, 8, door.login_date),
    minutes(1293, door.user_time_left),
    raw(1295, 4, door.xi_437),
    num(1299, 2, door.user_record_number),
    num(1301, 2, door.xi_447),
    num(1303, 2, door.user_times_paged),
    num(1305, 2, door.xi_451),
    text(1307, 5, door.xi_453),
    num(1313, 4, door.xi_large_1313),
    num(1317, 1, door.user_wants_chat),
    num(1318, 2, door.xi_ext_word),
    texts(1320, 8, door.xi_names, 50),
    num(1770, 1, door.xi_names_count),
    // 1771: 200 bytes kept
    num(1971, 1, door.error_correcting),
    num(1972, 1, door.sysop_next),
    num(1973, 1, door.xi_byte_c),
    texts(1974, 40, door.xi_texts40, 5),
    raw(2179, 3, door.xi_bytes3),
    text(2182, 77, door.xi_text77),
    // 2263: the status-line page plus 1, handled apart
    text(2264, 8, door.xi_large_2264),
    num(2273, 2, door.xi_large_2273),
    // 2275: 1 byte kept
    num(2276, 1, door.user_rip),
    // 2277: 86 bytes kept
};

// The byte stands outside large_fields because it is stored one higher than the page and is
// written back only when keep_status_page is set.
constexpr uint16_t large_status_page_offset = 2263;

// Kind 8, from offset 453.
constexpr uint16_t names_chat_offset = 453;
constexpr uint16_t names_count_offset = 454;
// Each name takes 9 bytes, a length byte and 8 characters. The 20 slots fill offsets 455 to 634,
// which is why the one further name lies at 635.
constexpr uint16_t names_first_offset = 455;
constexpr uint16_t names_last_offset = 635;
constexpr uint8_t names_room = 20;

// Moves each row of the table from the record to the control block. Bytes that no row covers are
// not lost: they stay in the buffer, which the write-back later encodes into and writes out.
template <size_t N>
void decode(const uint8_t* record, const ExitinfoRow (&table)[N])
{
    for (const ExitinfoRow& f : table) {
        // In the base record this skips the minutes at 435, so user_time_left keeps the value it
        // had before the record was read.
        if (f.way == Way::write_only) continue;
        for (uint16_t i = 0; i < f.count; ++i) {
            // For a single field this is the row's own offset. For the third entry of xi_names in
            // the extension (i = 2) it is 2 + 2 * 9 = 20.
            const RecordField at{uint16_t(f.at.offset + i * f.stride), f.at.width};
            const FieldRef target = f.field.nth(i);
            switch (f.kind) {
            case Kind::number:
            case Kind::raw: codec_move(CodecDecode{record}, at, target); break;
            // The value is read as unsigned, so the bytes FF FF give 65535 minutes and not -1.
            case Kind::minutes: target.set_number(le_get_u16(record + at.offset)); break;
            case Kind::text: pstring_to_text(target.text(), target.size, record + at.offset, at.width); break;
            }
        }
    }
}

// The record must be the buffer the file was read into, not a fresh one: gaps between rows and
// skipped rows are left untouched here and go back as they were read.
template <size_t N>
void encode(uint8_t* record, const ExitinfoRow (&table)[N])
{
    for (const ExitinfoRow& f : table) {
        if (f.way == Way::read_only) continue;
        for (uint16_t i = 0; i < f.count; ++i) {
            const RecordField at{uint16_t(f.at.offset + i * f.stride), f.at.width};
            const FieldRef source = f.field.nth(i);
            switch (f.kind) {
            case Kind::number:
            case Kind::raw: codec_move(CodecEncode{record}, at, source); break;
            case Kind::minutes: {
                int64_t left = source.number();
                // Held to the range because a plain cast would wrap: 70000 would be stored as 4464
                // instead of 65535, and -1 as 65535 instead of 0.
                le_put_u16(record + at.offset, uint16_t(left < 0 ? 0 : left > 0xFFFF ? 0xFFFF : left));
                break;
            }
            case Kind::text: text_to_pstring(record + at.offset, at.width, source.text()); break;
            }
        }
    }
}

// The count comes from the file and may be any byte value. Held to 20, it keeps the slot loop in
// decode_names within offsets 455 to 634.
uint8_t names_count(const uint8_t* record)
{
    uint8_t c = record[names_count_offset];
    return c > names_room ? names_room : c;
}

// Kind 8 lays out the bytes from 453 on in its own way, so this takes the place of
// base_tail_fields. The name at 635 is stored right after the counted ones: with a count of 3,
// entries 0 to 2 come from offsets 455, 464 and 473, and entry 3 from 635.
void decode_names(const uint8_t* record)
{
    door.user_wants_chat = record[names_chat_offset];
    uint8_t c = names_count(record);
    for (uint8_t i = 0; i < c; ++i)
        pstring_to_text(door.xi_names[i], sizeof door.xi_names[i], record + names_first_offset + 9 * i, 8);
    // The count leaves out the name from 635. encode_names relies on finding that name at the
    // index equal to the count, which is at most 20.
    door.xi_names_count = c;
    pstring_to_text(door.xi_names[c], sizeof door.xi_names[c], record + names_last_offset, 8);
}

// The reverse of decode_names. The count is held to 20 again because the control block's value may
// have changed since the read, and a larger one would run the slots into offset 635 and beyond.
void encode_names(uint8_t* record)
{
    record[names_chat_offset] = door.user_wants_chat;
    uint8_t c = door.xi_names_count > names_room ? names_room : door.xi_names_count;
    record[names_count_offset] = c;
    // Slots from c on are not cleared; they keep the bytes they had in the file, and the stored
    // count tells which ones are in use.
    for (uint8_t i = 0; i < c; ++i) text_to_pstring(record + names_first_offset + 9 * i, 8, door.xi_names[i]);
    text_to_pstring(record + names_last_offset, 8, door.xi_names[c]);
}

// Setting the pointer to null matters as much as the free: take_buffer reuses any pointer that is
// not null, and the write-back takes a null one to mean that there is no record.
void free_buffer(uint8_t*& buffer)
{
    std::free(buffer);
    buffer = nullptr;
}

// A zeroed buffer of the size, reusing one already held.
uint8_t* take_buffer(uint8_t*& buffer, size_t size)
{
    // Reuse works only while each pointer is asked for with one fixed size, as the callers here
    // do; a held buffer is not grown. When the allocation fails the result is null.
    if (!buffer) buffer = static_cast<uint8_t*>(std::malloc(size));
    if (buffer) std::memset(buffer, 0, size);
    return buffer;
}

// Must follow decode, which fills the two attribute fields. The write-back stores user_attribute
// and user_attribute2 themselves, so a change made to user_ansi or user_avatar alone does not
// reach the record through the tables.
void take_attribute_flags()
{
    door.user_ansi = door.user_attribute & user_attribute_ansi;
    door.user_avatar = door.user_attribute2 & user_attribute2_avatar;
}

// Reads `bytes` bytes into the base buffer; bytes beyond them stay zero.
bool exitinfo_read_base(DosStream* stream, size_t bytes)
{
    // Sized for the kind 8 layout whichever kind is being read, so one buffer serves kinds 1, 2
    // and 8. A file shorter than its full layout then decodes its missing fields as zeros and
    // empty texts.
    uint8_t* record = take_buffer(door_rt.exitinfo_base_record, exitinfo_names_size);
    if (!record) return false;
    // A short read gives up before anything is decoded. The buffer stays held until the write-back
    // frees it, and with user_record_loaded still 0 it is not written.
    if (dos_fread(record, 1, bytes, stream) != bytes) return false;
    decode(record, base_fields);
    take_attribute_flags();
    return true;
}

}  // namespace

// Always ends dest with a zero unless dest_size is 0. A length byte above n is taken as no text at
// all: with n = 8, a length of 200 gives an empty string. A valid length is cut to the room in
// dest, so 8 characters into 6 bytes give 5, and a zero byte inside the field ends the text early.
void pstring_to_text(char* dest, size_t dest_size, const uint8_t* field, size_t n)
{
    if (!dest_size) return;
    size_t length = field[0];
    if (length > n) length = 0;
    if (length > dest_size - 1) length = dest_size - 1;
    size_t i = 0;
    for (; i < length && field[1 + i] != 0; ++i) dest[i] = char(field[1 + i]);
    dest[i] = '\0';
}

// Text longer than n is cut and null counts as empty: with n = 5, "12:345" is stored as length 5
// and "12:34". Bytes after the new text keep their old content. The length must fit one byte, so n
// may be at most 255; the widest text in the tables is 80.
void text_to_pstring(uint8_t* field, size_t n, const char* text)
{
    size_t length = text ? strnlen(text, n) : 0;
    field[0] = uint8_t(length);
    std::memcpy(field + 1, text, length);
}

// With the path cleared, a write-back falls back to EXITINFO.BBS in info_file_dir.
void door_exitinfo_reset() { exitinfo_host_path.clear(); }

// The file's size alone picks the layout, tested from the largest down. user_record_loaded and
// info_type are set only after all parts of the record were read, and the write-back goes by these
// two. A file too small for the smallest layout leaves info_type as it was.
void door_read_exitinfo(const ExitinfoListing* listing)
{
    door.user_record_loaded = 0;
    // Only a plain file: a directory or a pipe of that name is no record.
    // The search's listing saw only plain files, by the name as stored.
    std::string joined;
    // When a listing was made its answer is final: no record there means none is looked for on
    // disk. Otherwise the file system is asked for the fixed name.
    if (listing && listing->listed) {
        if (!listing->present) return;
        joined = door_join_path(door.info_file_dir, listing->name);
    } else {
        joined = door_join_path(door.info_file_dir, "EXITINFO.BBS");
        if (!dos_file_exists(joined.c_str())) return;
    }
    const char* path = joined.c_str();
    DosStream* stream = dos_fopen(path, "rb");
    if (!stream) return;
    // Resolved now, while the working directory is still the one the path was opened from. If that
    // fails, the empty string makes the write-back use the joined path instead.
    if (!dos_absolute_host_path(path, exitinfo_host_path)) exitinfo_host_path.clear();
    int32_t size = dos_file_length(stream);

    if (size >= exitinfo_large_size) {
        uint8_t* record = take_buffer(door_rt.exitinfo_large_record, exitinfo_large_size);
        if (record && dos_fread(record, 1, exitinfo_large_size, stream) == size_t(exitinfo_large_size)) {
            decode(record, large_fields);
            // The reverse of the + 1 at the write-back: a stored 1 is page 0, and a stored 0 wraps
            // to 255.
            door_rt.initial_status_page = uint8_t(record[large_status_page_offset] - 1);
            take_attribute_flags();
            door.user_record_loaded = 1;
            door.info_type = info_exitinfo_large;
        } else {
            free_buffer(door_rt.exitinfo_large_record);
        }
    } else if (size >= exitinfo_extended_size) {
        // Exactly the base size is read, which leaves the stream at the first byte of the
        // extension for the next read.
        if (exitinfo_read_base(stream, exitinfo_base_size)) {
            decode(door_rt.exitinfo_base_record, base_tail_fields);
            uint8_t* extension = take_buffer(door_rt.exitinfo_extension, exitinfo_extension_size);
            // If the extension can't be read, the base fields have already reached the control
            // block, but user_record_loaded stays 0 and nothing is written back.
            if (extension &&
                dos_fread(extension, 1, exitinfo_extension_size, stream) == size_t(exitinfo_extension_size)) {
                decode(extension, extension_fields);
                door.user_record_loaded = 1;
                door.info_type = info_exitinfo_extended;
            } else {
                free_buffer(door_rt.exitinfo_extension);
            }
        }
    } else if (size > exitinfo_base_size) {
        // Reads no more than the kind 8 layout holds. A shorter file is read as far as it goes and
        // the rest of the buffer stays zero. A file of exactly the base size does not get here; it
        // falls to the branch below.
        size_t bytes = size_t(size) < size_t(exitinfo_names_size) ? size_t(size) : size_t(exitinfo_names_size);
        if (exitinfo_read_base(stream, bytes)) {
            decode_names(door_rt.exitinfo_base_record);
            door.user_record_loaded = 1;
            door.info_type = info_exitinfo_names;
        }
    } else if (size >= exitinfo_min_size) {
        if (exitinfo_read_base(stream, size_t(size))) {
            decode(door_rt.exitinfo_base_record, base_tail_fields);
            door.user_record_loaded = 1;
            door.info_type = info_exitinfo_base;
        }
    }

    // Runs for an opened file even when no record was taken; the flag then follows whatever
    // user_attribute holds. The early returns above leave page_pausing unchanged.
    door.page_pausing = door.user_attribute & user_attribute_page_pausing;
    dos_fclose(stream);
}

// Returns true also when there is nothing to write: no record loaded, another info_type, or the
// file gone. False means the replacement failed, and failure, when given, then gets the line to
// show. All buffers are released in any case, so a second call finds no record and writes nothing.
bool door_write_back_exitinfo(std::string* failure, std::string* note)
{
    // The record as it goes back, from the start of the file; bytes of the
    // file past it stay as they are.
    std::string record;
    auto take = [&record](const uint8_t* bytes, size_t size) {
        record.append(reinterpret_cast<const char*>(bytes), size);
    };
    if (door.user_record_loaded) {
        switch (door.info_type) {
        case info_exitinfo_large:
            if (uint8_t* large = door_rt.exitinfo_large_record) {
                encode(large, large_fields);
                // This relies on door_end_session writing the drop file back before it sets
                // status_page to status_page_off; in the other order the page the session ended on
                // would be lost. Without keep_status_page the byte goes back as read.
                if (door.keep_status_page) large[large_status_page_offset] = uint8_t(status_page + 1);
                take(large, exitinfo_large_size);
            }
            break;
        case info_exitinfo_extended:
            // Both parts are needed, since they go back as one run of bytes: the base first, then
            // the extension, in file order.
            if (door_rt.exitinfo_base_record && door_rt.exitinfo_extension) {
                encode(door_rt.exitinfo_extension, extension_fields);
                encode(door_rt.exitinfo_base_record, base_tail_fields);
                // The order of these two calls doesn't matter: base_fields ends at offset 452 and
                // base_tail_fields starts at 453.
                encode(door_rt.exitinfo_base_record, base_fields);
                take(door_rt.exitinfo_base_record, exitinfo_base_size);
                take(door_rt.exitinfo_extension, exitinfo_extension_size);
            }
            break;
        case info_exitinfo_names:
            if (door_rt.exitinfo_base_record) {
                encode_names(door_rt.exitinfo_base_record);
                encode(door_rt.exitinfo_base_record, base_fields);
                // The whole layout goes back even when the file read was shorter, so such a file
                // grows to this size.
                take(door_rt.exitinfo_base_record, exitinfo_names_size);
            }
            break;
        case info_exitinfo_base:
            if (door_rt.exitinfo_base_record) {
                encode(door_rt.exitinfo_base_record, base_tail_fields);
                encode(door_rt.exitinfo_base_record, base_fields);
                take(door_rt.exitinfo_base_record, exitinfo_base_size);
            }
            break;
        default: break;
        }
    }
    // The buffers can go before the file is written because record holds its own copy of the
    // bytes.
    free_buffer(door_rt.exitinfo_base_record);
    free_buffer(door_rt.exitinfo_extension);
    free_buffer(door_rt.exitinfo_large_record);
    if (record.empty()) return true;
    // Back to the file that was read, whatever the working directory is now;
    // a record that went away since start-up is not made anew.
    const std::string& host = exitinfo_host_path;
    const std::string joined = door_join_path(door.info_file_dir, "EXITINFO.BBS");
    const char* path = joined.c_str();
    // The check uses the same path as the replacement below, host or joined. A missing file counts
    // as success and not as a failed write.
    if (host.empty() ? !dos_file_exists(path) : !dos_file_exists_host(host.c_str())) return true;
    std::string error;
    if (host.empty() ? dos_replace_file(path, record, true, error, note)
                     : dos_replace_host_file(host, record, true, error, note))
        return true;
    if (failure) *failure = std::string("Unable to write back ") + path + " (" + error + "); the old file is kept";
    return false;
}

}  // namespace vesk
