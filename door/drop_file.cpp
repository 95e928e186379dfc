// Choosing the drop file and reading its text formats (DORINFOx.DEF,
// CHAIN.TXT, SFDOORS.DAT, DOOR.SYS in both forms, CALLINFO.BBS) into the
// control block. Lines the door does not interpret are kept in the line slots
// for the write-back at exit.
#include "door/drop_file.h"

#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "door/control.h"
#include "platform/ascii_text.h"
#include "platform/dos_file.h"
#include "platform/fixed_text.h"
#include "platform/process.h"
#include "term/words.h"

const char* const door_builtin_info_file_names[6] = {
    "DORINFO1.DEF", "DORINFO1.DEF", "CHAIN.TXT", "SFDOORS.DAT", "DOOR.SYS", "CALLINFO.BBS",
};

namespace {

// Indexes of the name table.
enum : uint8_t {
    name_own_dorinfo = 0,
    name_dorinfo1 = 1,
    name_chain = 2,
    name_sfdoors = 3,
    name_door_sys = 4,
    name_callinfo = 5,
};

// The node's own DORINFOx.DEF name.
char own_dorinfo_name[16];

void drop_line_feed(char* text)
{
    size_t n = strlen(text);
    if (n && text[n - 1] == '\n') text[n - 1] = '\0';
}

void cut_at(char* text, size_t n)
{
    if (strlen(text) > n) text[n] = '\0';
}

// A number of a 16-bit field, widened with its sign.
uint32_t signed16(const char* text) { return uint32_t(int32_t(int16_t(ascii_leading_number(text)))); }

// The port from one character: "1" gives COM1 (0), "0" gives none (0xFF).
uint8_t port_from(const char* line, size_t index)
{
    char c = strlen(line) > index ? line[index] : '\0';
    return uint8_t(c - '1');
}

// Reads the lines of one open drop file.
struct LineReader {
    DosStream* stream;

    // One line of at most limit characters, line feed included; the rest of
    // a longer line is the next line. False at the end of the file.
    bool read(char* buffer, int limit) { return dos_fgets(buffer, limit + 1, stream) != nullptr; }
    bool work() { return read(door.work_line, 254); }
    bool slot(int index)
    {
        char* s = door.line_slots[index];
        if (!s) {
            char scratch[door_line_slot_size];
            return read(scratch, 79);
        }
        if (read(s, 79)) return true;
        s[0] = '\0';
        return false;
    }
    // Reads straight into a text field of at most limit characters.
    template <size_t N>
    bool direct(char (&field)[N], int limit)
    {
        static_assert(N >= 2);
        if (limit > int(N) - 1) limit = int(N) - 1;
        return read(field, limit);
    }
    // The rest of a line that did not fit.
    void skip_rest()
    {
        int c;
        while ((c = dos_fgetc(stream)) != -1 && c != '\n') {
        }
    }
};

const char* slot_text(int index) { return door.line_slots[index] ? door.line_slots[index] : ""; }

// The work line in name form, cut at n first, into a field.
template <size_t N>
void name_field(char (&field)[N], size_t cut)
{
    cut_at(door.work_line, cut);
    door_proper_name(door.work_line);
    text_copy(field, door.work_line);
}

// The first n characters of a text into a field, without a line feed.
template <size_t N>
void first_chars(char (&field)[N], const char* text, size_t n)
{
    text_copy_n(field, text, n);
    drop_line_feed(field);
}

bool truthy_upper(const char* text) { return ascii_upper(text[0]) == 'T'; }

bool read_dorinfo(LineReader& in)
{
    door.info_type = info_dorinfo;
    if (!in.work()) return false;
    drop_line_feed(door.work_line);
    text_copy_n(door.system_name, door.work_line, 39);

    if (!in.work()) return false;
    door_proper_name(door.work_line);
    text_copy_n(door.sysop_name, door.work_line, 19);
    if (!in.work()) return false;
    door_proper_name(door.work_line);
    if (door.work_line[0]) {
        cut_at(door.work_line, 19);
        text_append(door.sysop_name, " ");
        text_append(door.sysop_name, door.work_line);
    }

    if (!in.work()) return false;
    door.port_number = port_from(door.work_line, 3);
    if (!in.slot(0)) return false;
    door.baud_rate = door.port_number == 0xFF ? 0 : ascii_leading_number(slot_text(0));
    if (!in.slot(1)) return false;

    if (!in.work()) return false;
    door_proper_name(door.work_line);
    text_copy_n(door.user_name, door.work_line, 17);
    if (!in.work()) return false;
    door_proper_name(door.work_line);
    if (door.work_line[0]) {
        cut_at(door.work_line, 17);
        text_append(door.user_name, " ");
        text_append(door.user_name, door.work_line);
    }

    if (!in.work()) return false;
    name_field(door.user_location, 25);
    if (!in.work()) return false;
    door.user_ansi = door.work_line[0] == '0' ? 0 : 1;
    if (!in.work()) return false;
    door.user_security = uint16_t(ascii_leading_number(door.work_line));
    if (!in.work()) return false;
    door.user_time_left = int16_t(ascii_leading_number(door.work_line));
    return true;
}

bool read_chain(LineReader& in)
{
    door.info_type = info_chain_txt;
    if (!in.work()) return false;
    door.user_record_number = uint16_t(ascii_leading_number(door.work_line));
    if (!in.direct(door.user_alias, 34)) return false;
    door_proper_name(door.user_alias);
    if (!in.direct(door.user_name, 34)) return false;
    door_proper_name(door.user_name);
    if (!in.direct(door.user_callsign, 11)) return false;
    door_proper_name(door.user_callsign);
    if (!in.slot(0)) return false;
    if (!in.work()) return false;
    // An empty line gives no character, so that the write-back keeps the line.
    door.user_sex = door.work_line[0] == '\n' ? '\0' : door.work_line[0];
    if (!in.slot(1)) return false;
    if (!in.work()) return false;
    first_chars(door.user_last_date, door.work_line, 8);

    struct Number {
        void* field;
        int width;
    };
    const Number numbers[] = {
        {&door.user_screen_width, 1}, {&door.user_screen_length, 2}, {&door.user_security, 2},
        {&door.chain_line12, 2},      {&door.chain_line13, 2},       {&door.user_ansi, 1},
    };
    for (const Number& n : numbers) {
        if (!in.work()) return false;
        uint32_t v = ascii_leading_number(door.work_line);
        if (n.width == 1)
            *static_cast<uint8_t*>(n.field) = uint8_t(v);
        else
            *static_cast<uint16_t*>(n.field) = uint16_t(v);
    }
    if (!in.work()) return false;  // line 15, ignored
    if (!in.work()) return false;
    door.user_time_left = int16_t(uint16_t(ascii_leading_number(door.work_line)) / 60);
    for (int s : {3, 4, 5})
        if (!in.slot(s)) return false;
    if (!in.work()) return false;
    door.baud_rate = ascii_leading_number(door.work_line);  // "KB" and other texts without digits give 0
    if (!in.work()) return false;
    door.port_number = uint8_t(ascii_leading_number(door.work_line) - 1);
    if (!in.slot(6)) return false;
    if (!in.direct(door.user_password, 14)) return false;
    door_proper_name(door.user_password);
    if (!in.slot(2)) return false;
    for (int s = 7; s <= 12; ++s)
        if (!in.slot(s)) return false;
    return true;
}

bool read_sfdoors(LineReader& in)
{
    door.info_type = info_sfdoors;
    if (!in.work()) return false;
    door.user_record_number = uint16_t(ascii_leading_number(door.work_line));
    if (!in.work()) return false;
    name_field(door.user_name, 35);
    if (!in.work()) return false;
    name_field(door.user_password, 15);
    if (!in.slot(0)) return false;
    if (!in.work()) return false;
    door.baud_rate = ascii_leading_number(door.work_line);
    if (!in.work()) return false;
    door.port_number = uint8_t(ascii_leading_number(door.work_line) - 1);
    if (!in.work()) return false;
    door.user_time_left = int16_t(ascii_leading_number(door.work_line));
    if (!in.slot(13) || !in.slot(14)) return false;
    if (!in.work()) return false;
    door.user_ansi = truthy_upper(door.work_line);
    if (!in.work()) return false;
    door.user_security = uint16_t(ascii_leading_number(door.work_line));
    if (!in.work()) return false;
    door.user_uploads = signed16(door.work_line);
    if (!in.work()) return false;
    door.user_downloads = signed16(door.work_line);
    if (!in.slot(1) || !in.slot(2)) return false;
    uint16_t minutes = uint16_t(ascii_leading_number(slot_text(2)));
    char time_text[16];
    snprintf(time_text, sizeof time_text, "%02u:%02u", unsigned(minutes / 60), unsigned(minutes % 60));
    text_copy(door.login_time, time_text);
    if (!in.slot(3)) return false;
    if (!in.work()) return false;
    door.sysop_next = truthy_upper(door.work_line);
    for (int s : {4, 5, 6})
        if (!in.slot(s)) return false;
    if (!in.work()) return false;
    door.error_correcting = truthy_upper(door.work_line);
    if (!in.work()) return false;
    door.xi_word_a = uint16_t(ascii_leading_number(door.work_line));
    if (!in.work()) return false;
    door.xi_word_b = uint16_t(ascii_leading_number(door.work_line));
    if (!in.work()) return false;
    door.node_number = uint16_t(ascii_leading_number(door.work_line));
    for (int s : {10, 11, 12})
        if (!in.slot(s)) return false;
    if (!in.work()) return false;
    door.user_today_kb = signed16(door.work_line);
    if (!in.work()) return false;
    door.user_upload_kb = signed16(door.work_line);
    if (!in.work()) return false;
    door.user_download_kb = signed16(door.work_line);
    if (!in.work()) return false;
    name_field(door.user_home_phone, 12);
    if (!in.work()) return false;
    name_field(door.user_location, 25);
    in.slot(15);  // optional; empty when the file ends before it
    return true;
}

bool read_callinfo(LineReader& in)
{
    door.info_type = info_callinfo;
    for (int line = 1; line <= 31; ++line) {
        if (!in.work()) return false;
        switch (line) {
        case 1: name_field(door.user_name, 35); break;
        case 3: name_field(door.user_location, 25); break;
        case 4: door.user_security = uint16_t(ascii_leading_number(door.work_line)); break;
        case 5: door.user_time_left = int16_t(ascii_leading_number(door.work_line)); break;
        case 6: door.user_ansi = door.work_line[0] == 'M' ? 0 : 1; break;
        case 7: name_field(door.user_password, 15); break;
        case 17: name_field(door.user_home_phone, 12); break;
        case 23: door.user_screen_length = uint16_t(ascii_leading_number(door.work_line)); break;
        case 29: door.port_number = port_from(door.work_line, 3); break;
        case 31: door.baud_rate = ascii_leading_number(door.work_line); break;
        default: break;
        }
    }
    return true;
}

// DOOR.SYS of the short form; line 1 is already in the work line.
bool read_door_sys_short(LineReader& in)
{
    door.info_type = info_door_sys_short;
    name_field(door.user_name, 35);
    if (!in.work()) return false;
    door.port_number = port_from(door.work_line, 0);
    if (!in.work()) return false;
    door.baud_rate = door.port_number == 0xFF ? 0 : ascii_leading_number(door.work_line);
    if (!in.work()) return false;
    door.user_time_left = int16_t(ascii_leading_number(door.work_line));
    if (!in.work()) return false;
    door.user_ansi = door.work_line[0] == 'G' ? 1 : 0;
    return true;
}

// DOOR.SYS of the full form; line 1 is already in the work line.
bool read_door_sys_full(LineReader& in)
{
    door.info_type = info_door_sys;
    door.port_number = port_from(door.work_line, 3);
    if (!in.slot(0) || !in.slot(1)) return false;
    if (!in.work()) return false;
    door.node_number = uint16_t(ascii_leading_number(door.work_line));
    if (!in.work()) return false;
    ascii_upper_case(door.work_line);
    door_rt.doorsys_speed_kind = 0;  // a restarted session may have read N or Y before
    if (strchr(door.work_line, 'N')) {
        door_rt.doorsys_speed_kind = 1;
        door.baud_rate = ascii_leading_number(slot_text(0));
    } else if (strchr(door.work_line, 'Y')) {
        door_rt.doorsys_speed_kind = 2;
        door.baud_rate = 19200;
    } else {
        door.baud_rate = ascii_leading_number(door.work_line);
    }
    if (door.port_number == 0xFF) door.baud_rate = 0;
    for (int s : {3, 4, 5, 22})
        if (!in.slot(s)) return false;

    if (!in.work()) return false;
    name_field(door.user_name, 35);
    if (!in.work()) return false;
    cut_at(door.work_line, 25);
    drop_line_feed(door.work_line);
    text_copy(door.user_location, door.work_line);
    if (!in.work()) return false;
    name_field(door.user_home_phone, 12);
    if (!in.work()) return false;
    name_field(door.user_data_phone, 12);
    if (!in.work()) return false;
    cut_at(door.work_line, 15);
    drop_line_feed(door.work_line);
    text_copy(door.user_password, door.work_line);
    if (!in.work()) return false;
    door.user_security = uint16_t(ascii_leading_number(door.work_line));
    if (!in.work()) return false;
    door.user_calls = signed16(door.work_line);
    if (!in.work()) return false;
    name_field(door.user_last_date, 8);
    if (!in.work()) return false;  // line 18, ignored
    if (!in.work()) return false;
    door.user_time_left = int16_t(ascii_leading_number(door.work_line));
    if (!in.work()) return false;
    ascii_upper_case(door.work_line);
    if (strncmp(door.work_line, "RIP", 3) == 0) {
        door.user_rip = 1;
        door.user_ansi = 1;
    } else if (door.work_line[0] == 'G') {
        door.user_rip = 0;
        door.user_ansi = 1;
    } else {
        door.user_rip = 0;
        door.user_ansi = 0;
    }
    if (!in.work()) return false;
    door.user_screen_length = uint16_t(ascii_leading_number(door.work_line));
    if (!in.slot(8)) return false;

    // Line 23: a line too long for its slot ends the slot with a line feed.
    if (!in.slot(9)) return false;
    if (char* s = door.line_slots[9]) {
        size_t n = strlen(s);
        if (n == 79 && s[78] != '\n') {
            s[78] = '\n';
            in.skip_rest();
        }
    }
    // Line 24: a list continued over several lines is passed over.
    if (!in.slot(10)) return false;
    while (door.line_slots[10] && strchr(door.line_slots[10], ','))
        if (!in.slot(10)) return false;

    if (!in.work()) return false;
    name_field(door.user_expiry_date, 8);
    if (!in.work()) return false;
    door.user_record_number = uint16_t(ascii_leading_number(door.work_line));
    if (!in.slot(6)) return false;
    if (!in.work()) return false;
    door.user_uploads = signed16(door.work_line);
    if (!in.work()) return false;
    door.user_downloads = signed16(door.work_line);
    if (!in.work()) return false;
    door.user_today_kb = signed16(door.work_line);
    if (!in.slot(21)) return false;

    // From here on a missing line ends the reading successfully.
    for (int s : {7, 11, 12, 13}) in.slot(s);
    if (!in.slot(14)) return true;
    first_chars(door.user_birth_date, slot_text(7), 8);
    text_copy_n(door.work_line, slot_text(13), 39);
    door_proper_name(door.work_line);
    text_copy(door.sysop_name, door.work_line);
    text_copy_n(door.work_line, slot_text(14), 35);
    door_proper_name(door.work_line);
    text_copy(door.user_alias, door.work_line);

    if (!in.work()) return true;
    first_chars(door.event_start_time, door.work_line, 5);
    if (!in.work()) return true;
    door.error_correcting = (door.work_line[0] == 'y' || door.work_line[0] == 'Y') ? 1 : 0;
    for (int s : {7, 13, 14, 15, 16})
        if (!in.slot(s)) return true;
    if (!in.work()) return true;
    first_chars(door.login_time, door.work_line, 5);
    if (!in.work()) return true;
    first_chars(door.user_last_time, door.work_line, 5);
    if (!in.slot(18) || !in.slot(19)) return true;
    if (!in.work()) return true;
    door.user_upload_kb = signed16(door.work_line);
    if (!in.work()) return true;
    door.user_download_kb = signed16(door.work_line);
    if (!in.work()) return true;
    first_chars(door.user_comment, door.work_line, 79);
    if (!in.slot(20)) return true;
    if (!in.work()) return true;
    door.user_messages_posted = uint16_t(ascii_leading_number(door.work_line));
    door.info_type = info_door_sys_52;
    return true;
}

bool read_door_sys(LineReader& in)
{
    if (!in.work()) {
        door.info_type = info_door_sys;
        return false;
    }
    const char* l = door.work_line;
    if (strncmp(l, "COM", 3) == 0 && strlen(l) >= 5 && l[4] == ':') return read_door_sys_full(in);
    return read_door_sys_short(in);
}

// Reads the chosen file by the index of its name.
bool read_by_index(uint8_t index)
{
    DosStream* stream = dos_fopen(door.info_file_path, "r");
    if (!stream) return false;
    LineReader in{stream};
    bool ok = false;
    switch (index) {
    case name_own_dorinfo:
    case name_dorinfo1: ok = read_dorinfo(in); break;
    case name_chain: ok = read_chain(in); break;
    case name_sfdoors: ok = read_sfdoors(in); break;
    case name_door_sys: ok = read_door_sys(in); break;
    case name_callinfo: ok = read_callinfo(in); break;
    default: break;
    }
    dos_fclose(stream);
    return ok;
}

bool readable_file(const char* path)
{
    if (!dos_file_exists(path)) return false;
    DosStream* stream = dos_fopen(path, "r");
    if (!stream) return false;
    dos_fclose(stream);
    return true;
}

// The index bbs_dir gives when it names a drop file itself, 0xFF otherwise.
uint8_t index_of_named_file(const char* path)
{
    size_t n = strlen(path);
    if (n >= 12 && door_ends_with(path, ".DEF") && strncasecmp(path + n - 12, "DORINFO", 7) == 0)
        return name_own_dorinfo;
    for (uint8_t i = name_chain; i <= name_callinfo; ++i)
        if (door_ends_with(path, door_rt.info_file_names[i])) return i;
    return 0xFF;
}

// The directory part of a file's path, with its separator: EXITINFO.BBS
// belongs beside the drop file, never to the working directory of another
// caller's session. Empty for a bare name (the working directory holds it).
template <size_t N>
void directory_of(char (&dir)[N], const char* path)
{
    size_t end = 0;
    for (size_t i = 0; path[i]; ++i)
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':') end = i + 1;
    text_copy_n(dir, path, end);
    // "C:" alone is the drive's current directory, not its root.
    if (end == 2 && path[1] == ':') text_append(dir, ".");
}

}  // namespace

const char* door_join_path(const char* dir, const char* name)
{
    static char joined[256];
    text_join_path(joined, sizeof joined, dir, name);
    return joined;
}

bool door_ends_with(const char* text, const char* ending)
{
    size_t n = strlen(text);
    size_t m = strlen(ending);
    return n >= m && strcasecmp(text + n - m, ending) == 0;
}

uint8_t door_search_dir(const char* const* names, int count, char* out_path, const char* dir)
{
    uint8_t chosen = 0xFF;
    DosDateTime chosen_when{};
    char chosen_path[sizeof door.info_file_path] = "";
    for (int i = 0; i < count; ++i) {
        if (i == name_dorinfo1 && chosen != 0xFF) continue;
        if (!names[i]) continue;
        const char* path = door_join_path(dir, names[i]);
        DosFindResult found;
        if (!dos_find_first(path, 0x20, &found)) continue;
        bool newer = chosen == 0xFF || found.when.date > chosen_when.date ||
                     (found.when.date == chosen_when.date && found.when.time > chosen_when.time);
        if (!newer || !readable_file(path)) continue;
        chosen = uint8_t(i);
        chosen_when = found.when;
        text_copy(chosen_path, path);
    }
    if (chosen != 0xFF && out_path) text_copy(out_path, sizeof door.info_file_path, chosen_path);
    return chosen;
}

uint8_t door_find_info_file(const char* const* names, int count, char* out_path, char* out_dir)
{
    const char* dirs[6];
    int dir_count = 0;
    if (door.bbs_dir[0]) dirs[dir_count++] = door.bbs_dir;
    dirs[dir_count++] = ".\\";
    for (const char* variable : {"RA", "QUICK", "PCB", "BBS"})
        if (const char* value = host_getenv(variable)) dirs[dir_count++] = value;
    for (int d = 0; d < dir_count; ++d) {
        uint8_t index = door_search_dir(names, count, out_path, dirs[d]);
        if (index != 0xFF) {
            if (out_dir) text_copy(out_dir, sizeof door.info_file_dir, dirs[d]);
            return index;
        }
    }
    return 0xFF;
}

bool door_read_drop_file()
{
    unsigned node = door.node_number;
    if (node <= 9)
        snprintf(own_dorinfo_name, sizeof own_dorinfo_name, "DORINFO%u.DEF", node);
    else if (node <= 35)
        snprintf(own_dorinfo_name, sizeof own_dorinfo_name, "DORINFO%c.DEF", char(node + 55));
    else
        text_copy(own_dorinfo_name, "DORINFO1.DEF");
    for (int i = 1; i < 6; ++i)
        if (!door_rt.info_file_names[i]) door_rt.info_file_names[i] = door_builtin_info_file_names[i];
    door_rt.info_file_names[0] = own_dorinfo_name;

    uint8_t index = 0xFF;
    if (door.bbs_dir[0] && readable_file(door.bbs_dir)) {
        index = index_of_named_file(door.bbs_dir);
        if (index != 0xFF) {
            text_copy(door.info_file_path, door.bbs_dir);
            directory_of(door.info_file_dir, door.bbs_dir);
        }
    }
    if (index == 0xFF)
        index = door_find_info_file(door_rt.info_file_names, 6, door.info_file_path, door.info_file_dir);
    if (index == 0xFF) return false;
    return read_by_index(index);
}
