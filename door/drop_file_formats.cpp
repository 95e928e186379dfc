// The text drop-file formats (DORINFOx.DEF, CHAIN.TXT, SFDOORS.DAT, DOOR.SYS
// in both forms, CALLINFO.BBS, DOOR32.SYS). Each format is one table of its
// lines: how a line is read, which field or slot it fills, and how it is
// written back. Reading walks the table and keeps every line whole; the
// write-back walks the same table and gives a line back exactly as it was
// read unless the session changed what the line holds.
#include "door/drop_file_formats.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "door/control.h"
#include "door/runtime.h"
#include "platform/host/ascii_text.h"
#include "platform/dos/dos_file.h"
#include "platform/host/field_codec.h"
#include "platform/host/fixed_text.h"
#include "platform/host/line_reader.h"
#include "term/words.h"

namespace vesk {

namespace {

// How a line is read.
enum class Take : uint8_t {
    ignored,    // passed over
    slot,       // kept in line slot n
    number,     // the decimal value into the field
    text,       // without its line feed, cut at n, into the field
    name,       // as text, then in name form
    truth,      // first character T or t: 1, else 0
    yes,        // first character Y or y: 1, else 0
    slot_list,  // slot n; a line holding a comma is passed over for the next
    special,    // the row's own function
};

// How a line is written back.
enum class Give : uint8_t {
    line,     // the line as read
    field,    // the field as text or number
    upper,    // the field upper-cased (the field itself too); always rewritten
    truth,    // TRUE or FALSE
    yes,      // Y or N
    special,  // the row's own function
};

// A row's own reader and writer; they see the file as kept, for what an
// earlier line held or how a line was written.
using TakeSpecial = void (*)(const std::string& line, KeptDropFile& file);
using GiveSpecial = std::string (*)(const KeptDropFile& file);

struct Row {
    Take take;
    Give give;
    FieldRef field{};
    uint8_t n = 0;  // cut at n, or the slot
    TakeSpecial take_special = nullptr;
    GiveSpecial give_special = nullptr;
};

constexpr Row ignored() { return {Take::ignored, Give::line}; }
constexpr Row slot(uint8_t index) { return {Take::slot, Give::line, {}, index}; }
constexpr Row slot_list(uint8_t index) { return {Take::slot_list, Give::line, {}, index}; }
template <class T>
constexpr Row number(T& field)
{
    return {Take::number, Give::field, field_ref(field)};
}
template <size_t N>
constexpr Row text(char (&field)[N], uint8_t cut, Give give = Give::field)
{
    return {Take::text, give, field_ref(field), cut};
}
template <size_t N>
constexpr Row name(char (&field)[N], uint8_t cut, Give give = Give::field)
{
    return {Take::name, give, field_ref(field), cut};
}
constexpr Row truth(uint8_t& field) { return {Take::truth, Give::truth, field_ref(field)}; }
constexpr Row yes(uint8_t& field) { return {Take::yes, Give::yes, field_ref(field)}; }
constexpr Row special(TakeSpecial take, GiveSpecial give = nullptr)
{
    return {Take::special, give ? Give::special : Give::line, {}, 0, take, give};
}
// Read by its own function, written back from a field.
template <class T>
constexpr Row special_number(TakeSpecial take, T& field)
{
    return {Take::special, Give::field, field_ref(field), 0, take};
}
constexpr Row given(Row row, GiveSpecial give)
{
    row.give = Give::special;
    row.give_special = give;
    return row;
}

}  // namespace

// One format's table of lines.
struct DropFileTable {
    const Row* rows;
    size_t count;
    size_t required;         // lines that must be there
    uint8_t info_type;       // while fewer lines than rows were read
    uint8_t complete_type;   // when every row was read
    bool written;            // the write-back rewrites the file
    void (*finish)() = nullptr;
};

namespace {

// A line longer than this can only be garbage: the file is refused.
constexpr size_t line_limit = 64 * 1024;

// The file's lines as text mode reads them: CR LF or LF ends a line, and
// Ctrl-Z ends the text; the tail after it goes back as it was.
struct DropFileText {
    std::string_view text, tail;
    LineReader lines;

    explicit DropFileText(const std::string& file)
        : text(std::string_view(file).substr(0, file.find('\x1A'))),
          tail(std::string_view(file).substr(text.size())),
          lines(text)
    {
    }

    // The next line with its line feed, and its line end as written; false
    // at the end of the text.
    bool next(std::string& line, std::string& ending)
    {
        if (!lines.next_line(line)) return false;
        if (line.back() != '\n') {
            ending.clear();
        } else if (line.size() > 1 && line[line.size() - 2] == '\r') {
            ending = "\r\n";
            line.erase(line.size() - 2, 1);
        } else {
            ending = "\n";
        }
        return true;
    }
};

// True when a line of the text, without its line end, is longer than
// line_limit.
bool has_overlong_line(std::string_view text)
{
    LineReader lines(text);
    for (std::string line; lines.next_line(line);) {
        size_t length = line.size() - (line.back() == '\n');
        bool cr = length > 0 && line[length - 1] == '\r';
        if (length > line_limit + cr) return true;
    }
    return false;
}

// --- reading helpers ---

uint32_t drop_number(const std::string& line) { return ascii_leading_number(line.c_str()); }

// A count of minutes left in 32 bits: a larger one is held at the most
// there is, never wrapped into no time or a little; a negative one (no time)
// keeps room below it for the minutes still counted down.
int32_t held_minutes(int64_t minutes)
{
    constexpr int64_t least = -(int64_t(1) << 30);
    return int32_t(minutes > INT32_MAX ? INT32_MAX : minutes < least ? least : minutes);
}
void take_minutes_left(const std::string& line, KeptDropFile&)
{
    door.user_time_left = held_minutes(ascii_leading_number_held(line.c_str()));
}
// The caller's minutes left, written back as a number.
constexpr Row minutes_left() { return special_number(take_minutes_left, door.user_time_left); }

std::string without_line_feed(const std::string& line)
{
    if (!line.empty() && line.back() == '\n') return line.substr(0, line.size() - 1);
    return line;
}

void store_text(const FieldRef& f, const std::string& line, size_t cut, bool name_form)
{
    std::string text = without_line_feed(line).substr(0, cut);
    char* field = f.text();
    text_copy(field, f.size, text.c_str());
    if (name_form) door_proper_name(field);
}

// The first 79 characters of the line into a slot, its line feed with them
// when they reach it.
void keep_in_slot(uint8_t index, const std::string& line)
{
    char* s = door.line_slots[index];
    if (!s) return;
    size_t n = line.size() < 79 ? line.size() : 79;
    std::memcpy(s, line.data(), n);
    s[n] = '\0';
}

// The kept text of an earlier line (0 for line 1), empty when not read.
const std::string& kept_line(const KeptDropFile& file, size_t index)
{
    static const std::string none;
    return index < file.lines.size() ? file.lines[index].line : none;
}

// The port from one character: "1" gives COM1 (0), "0" gives none (door_no_port).
uint8_t port_from(const std::string& line, size_t index)
{
    char c = line.size() > index ? line[index] : '\0';
    return uint8_t(c - '1');
}

// --- writing helpers ---

std::string format_text(const char* format, long value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}
std::string unsigned_text(unsigned long value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lu", value);
    return text;
}

// Seconds left, in full: a negative count means none.
long seconds_left() { return door.user_time_left > 0 ? long(door.user_time_left) * 60 : 0; }

// The port as the text formats number it, 1 for COM1; no port gives 0.
std::string port_text() { return unsigned_text(uint8_t(door.port_number + 1)); }

std::string field_text(const FieldRef& f)
{
    if (!f.is_number()) return f.text();
    int64_t v = f.number();
    return f.kind == FieldKind::signed_number ? format_text("%ld", long(v)) : unsigned_text((unsigned long)(v));
}

// --- the rows' own functions ---

void take_port_at_4th(const std::string& line, KeptDropFile&) { door.port_number = port_from(line, 3); }
void take_port_minus_1(const std::string& line, KeptDropFile&) { door.port_number = uint8_t(drop_number(line) - 1); }
std::string give_port(const KeptDropFile&) { return port_text(); }

// Appends " " and the first cut characters of a second name line.
void append_name(char* field, size_t size, const std::string& line, size_t cut)
{
    char part[256];
    text_copy(part, without_line_feed(line).substr(0, 255).c_str());
    door_proper_name(part);
    if (!part[0]) return;
    part[cut < sizeof part ? cut : sizeof part - 1] = '\0';
    text_append(field, size, " ");
    text_append(field, size, part);
}
void take_sysop_last(const std::string& line, KeptDropFile&) { append_name(door.sysop_name, sizeof door.sysop_name, line, 19); }
void take_user_last(const std::string& line, KeptDropFile&) { append_name(door.user_name, sizeof door.user_name, line, 17); }
void take_dorinfo_speed(const std::string& line, KeptDropFile&)
{
    keep_in_slot(0, line);
    door.baud_rate = door.port_number == door_no_port ? 0 : drop_number(line);
}
void take_ansi_unless_0(const std::string& line, KeptDropFile&) { door.user_ansi = line[0] == '0' ? 0 : 1; }
void take_ansi_unless_m(const std::string& line, KeptDropFile&) { door.user_ansi = line[0] == 'M' ? 0 : 1; }

// CHAIN.TXT
void take_sex(const std::string& line, KeptDropFile&)
{
    // An empty line gives no character, and goes back empty.
    door.user_sex = line.empty() || line[0] == '\n' ? '\0' : line[0];
}
std::string give_sex(const KeptDropFile&) { return door.user_sex ? std::string(1, door.user_sex) : std::string(); }
std::string give_remote_flag(const KeptDropFile&) { return door.baud_rate != 0 ? "1" : "0"; }
void take_seconds(const std::string& line, KeptDropFile&)
{
    door.user_time_left = held_minutes(ascii_leading_number_held(line.c_str()) / 60);
}
std::string give_chain_seconds(const KeptDropFile&) { return "    " + format_text("%ld", seconds_left()) + ".00"; }
void take_chain_speed(const std::string& line, KeptDropFile&) { door.baud_rate = drop_number(line); }  // "KB" gives 0
std::string give_chain_speed(const KeptDropFile&) { return door.baud_rate == 0 ? "KB" : unsigned_text(door.baud_rate); }

// SFDOORS.DAT line 15: minutes after midnight, kept, and the login time.
void take_login_minutes(const std::string& line, KeptDropFile&)
{
    keep_in_slot(2, line);
    uint16_t minutes = uint16_t(drop_number(line));
    char time_text[16];
    std::snprintf(time_text, sizeof time_text, "%02u:%02u", unsigned(minutes / 60), unsigned(minutes % 60));
    text_copy(door.login_time, time_text);
}

// DOOR.SYS, full form.
void take_com_port(const std::string& line, KeptDropFile&)
{
    // COM1: to COM9: by their digit, COM10: to COM99: by their number.
    if (line.size() > 5 && line[5] == ':' && line[3] >= '0' && line[3] <= '9' && line[4] >= '0' &&
        line[4] <= '9')
        door.port_number = uint8_t((line[3] - '0') * 10 + (line[4] - '0') - 1);
    else
        door.port_number = port_from(line, 3);
}
std::string give_com_port(const KeptDropFile&)
{
    return door.baud_rate == 0 ? "COM0:" : "COM" + port_text() + ":";
}
void take_speed(const std::string& line, KeptDropFile& file)
{
    bool n = false, y = false;
    for (char c : line) {
        n = n || ascii_upper(c) == 'N';
        y = y || ascii_upper(c) == 'Y';
    }
    file.speed = n ? DoorSysSpeed::line_2 : y ? DoorSysSpeed::fixed : DoorSysSpeed::number;
    door.baud_rate = n ? drop_number(kept_line(file, 1)) : y ? 19200 : drop_number(line);
    if (door.port_number == door_no_port) door.baud_rate = 0;
}
std::string give_speed(const KeptDropFile& file)
{
    switch (file.speed) {
    case DoorSysSpeed::line_2: return "N";
    case DoorSysSpeed::fixed: return "Y";
    case DoorSysSpeed::number: break;
    }
    return unsigned_text(door.baud_rate);
}
std::string give_seconds_left(const KeptDropFile&) { return format_text("%ld", seconds_left()); }
void take_graphics(const std::string& line, KeptDropFile&)
{
    bool rip = line.size() >= 3 && ascii_upper(line[0]) == 'R' && ascii_upper(line[1]) == 'I' &&
               ascii_upper(line[2]) == 'P';
    door.user_rip = rip;
    door.user_ansi = rip || ascii_upper(line[0]) == 'G';
}
std::string give_graphics(const KeptDropFile&) { return door.user_rip ? "RIP" : door.user_ansi ? "GR" : "NG"; }

// Start-up's default for an empty sysop name is not the BBS's: the line
// stays empty.
std::string give_sysop_name(const KeptDropFile&)
{
    bool defaulted = door_rt.sysop_name_defaulted && std::strcmp(door.sysop_name, door_default_sysop_name) == 0;
    return defaulted ? std::string() : std::string(door.sysop_name);
}

// DOOR.SYS, short form.
void take_short_port(const std::string& line, KeptDropFile&) { door.port_number = port_from(line, 0); }
std::string give_short_port(const KeptDropFile&) { return door.baud_rate == 0 ? "-1" : port_text(); }
void take_short_speed(const std::string& line, KeptDropFile&)
{
    door.baud_rate = door.port_number == door_no_port ? 0 : drop_number(line);
}
void take_ansi_if_g(const std::string& line, KeptDropFile&) { door.user_ansi = line[0] == 'G' ? 1 : 0; }
std::string give_g_or_m(const KeptDropFile&) { return door.user_ansi ? "G" : "M"; }

// DOOR32.SYS
void take_comm_type(const std::string& line, KeptDropFile&)
{
    uint32_t type = drop_number(line);
    door_rt.door32_comm_type = type <= 2 ? uint8_t(type) : uint8_t(door32_comm_local);
}
void take_emulation(const std::string& line, KeptDropFile&)
{
    // 0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 the most the door offers (ANSI).
    uint32_t kind = drop_number(line);
    door.user_ansi = kind >= 1;
    door.user_avatar = kind == 2;
    door.user_rip = kind == 3;
}
void finish_door32()
{
    if (door_rt.door32_comm_type == door32_comm_local) {
        door.port_number = door_no_port;
        door.baud_rate = 0;
    } else {
        door.port_number = 0;
        // A remote caller needs a speed that is not 0, which means local.
        if (door.baud_rate == 0) door.baud_rate = 38400;
    }
}

// --- the tables ---

const Row dorinfo_rows[] = {
    text(door.system_name, 39),             // 1
    name(door.sysop_name, 19),              // 2 first name
    special(take_sysop_last),               // 3 last name, appended
    special(take_port_at_4th),              // 4 COM1
    special(take_dorinfo_speed),            // 5 slot 0; the speed
    slot(1),                                // 6
    name(door.user_name, 17),               // 7 first name
    special(take_user_last),                // 8 last name, appended
    name(door.user_location, 25),           // 9
    special(take_ansi_unless_0),            // 10
    number(door.user_security),             // 11
    minutes_left(),                         // 12
};

const Row chain_rows[] = {
    number(door.user_record_number),                    // 1
    name(door.user_alias, 34),                          // 2
    name(door.user_name, 34),                           // 3
    name(door.user_callsign, 11),                       // 4
    slot(0),                                            // 5
    special(take_sex, give_sex),                        // 6
    slot(1),                                            // 7
    text(door.user_last_date, 8),                       // 8
    number(door.user_screen_width),                     // 9
    number(door.user_screen_length),                    // 10
    number(door.user_security),                         // 11
    number(door.chain_line12),                          // 12
    number(door.chain_line13),                          // 13
    number(door.user_ansi),                             // 14
    given(ignored(), give_remote_flag),                 // 15
    special(take_seconds, give_chain_seconds),          // 16 seconds left
    slot(3),                                            // 17
    slot(4),                                            // 18
    slot(5),                                            // 19
    special(take_chain_speed, give_chain_speed),        // 20
    special(take_port_minus_1, give_port),              // 21
    slot(6),                                            // 22
    name(door.user_password, 14),                       // 23
    slot(2),                                            // 24
    slot(7), slot(8), slot(9), slot(10), slot(11), slot(12),  // 25 to 30
};

const Row sfdoors_rows[] = {
    number(door.user_record_number),          // 1
    name(door.user_name, 35),                 // 2
    name(door.user_password, 15),             // 3
    slot(0),                                  // 4
    number(door.baud_rate),                   // 5
    special(take_port_minus_1, give_port),    // 6
    minutes_left(),                           // 7
    slot(13),                                 // 8
    slot(14),                                 // 9
    truth(door.user_ansi),                    // 10
    number(door.user_security),               // 11
    number(door.user_uploads),                // 12
    number(door.user_downloads),              // 13
    slot(1),                                  // 14
    special(take_login_minutes),              // 15 slot 2; the login time
    slot(3),                                  // 16
    truth(door.sysop_next),                   // 17
    slot(4),                                  // 18
    slot(5),                                  // 19
    slot(6),                                  // 20
    truth(door.error_correcting),             // 21
    number(door.xi_word_a),                   // 22
    number(door.xi_word_b),                   // 23
    number(door.node_number),                 // 24
    slot(10),                                 // 25
    slot(11),                                 // 26
    slot(12),                                 // 27
    number(door.user_today_kb),               // 28
    number(door.user_upload_kb),              // 29
    number(door.user_download_kb),            // 30
    name(door.user_home_phone, 12),           // 31
    name(door.user_location, 25),             // 32
    slot(15),                                 // 33, optional
};

const Row door_sys_rows[] = {
    special(take_com_port, give_com_port),      // 1 COMn:
    slot(0),                                    // 2
    slot(1),                                    // 3
    number(door.node_number),                   // 4
    special(take_speed, give_speed),            // 5
    slot(3),                                    // 6
    slot(4),                                    // 7
    slot(5),                                    // 8
    slot(22),                                   // 9
    name(door.user_name, 35, Give::upper),      // 10
    text(door.user_location, 25),               // 11
    name(door.user_home_phone, 12),             // 12
    name(door.user_data_phone, 12),             // 13
    text(door.user_password, 15),               // 14
    number(door.user_security),                 // 15
    number(door.user_calls),                    // 16
    name(door.user_last_date, 8),               // 17
    given(ignored(), give_seconds_left),        // 18 seconds left
    minutes_left(),                             // 19
    special(take_graphics, give_graphics),      // 20
    number(door.user_screen_length),            // 21
    slot(8),                                    // 22
    slot(9),                                    // 23
    slot_list(10),                              // 24
    name(door.user_expiry_date, 8),             // 25
    number(door.user_record_number),            // 26
    slot(6),                                    // 27
    number(door.user_uploads),                  // 28
    number(door.user_downloads),                // 29
    number(door.user_today_kb),                 // 30
    slot(21),                                   // 31
    text(door.user_birth_date, 8),              // 32
    slot(11),                                   // 33
    slot(12),                                   // 34
    given(name(door.sysop_name, 39), give_sysop_name),  // 35
    name(door.user_alias, 35, Give::upper),     // 36
    text(door.event_start_time, 5),             // 37
    yes(door.error_correcting),                 // 38
    slot(7),                                    // 39
    slot(13),                                   // 40
    slot(14),                                   // 41
    slot(15),                                   // 42
    slot(16),                                   // 43
    text(door.login_time, 5),                   // 44
    text(door.user_last_time, 5),               // 45
    slot(18),                                   // 46
    slot(19),                                   // 47
    number(door.user_upload_kb),                // 48
    number(door.user_download_kb),              // 49
    text(door.user_comment, 79),                // 50
    slot(20),                                   // 51
    number(door.user_messages_posted),          // 52
};

const Row door_sys_short_rows[] = {
    name(door.user_name, 35),                              // 1
    special(take_short_port, give_short_port),             // 2
    special_number(take_short_speed, door.baud_rate),      // 3
    minutes_left(),                                        // 4
    special(take_ansi_if_g, give_g_or_m),                  // 5
};

const Row callinfo_rows[] = {
    name(door.user_name, 35),                           // 1
    ignored(),                                          // 2
    name(door.user_location, 25),                       // 3
    number(door.user_security),                         // 4
    minutes_left(),                                     // 5
    special(take_ansi_unless_m),                        // 6
    name(door.user_password, 15),                       // 7
    ignored(), ignored(), ignored(), ignored(), ignored(),  // 8 to 12
    ignored(), ignored(), ignored(), ignored(),         // 13 to 16
    name(door.user_home_phone, 12),                     // 17
    ignored(), ignored(), ignored(), ignored(), ignored(),  // 18 to 22
    number(door.user_screen_length),                    // 23
    ignored(), ignored(), ignored(), ignored(), ignored(),  // 24 to 28
    special(take_port_at_4th),                          // 29
    ignored(),                                          // 30
    number(door.baud_rate),                             // 31
};

const Row door32_rows[] = {
    special(take_comm_type),            // 1 0 local, 1 serial, 2 telnet
    number(door_rt.door32_handle),      // 2 the inherited handle
    number(door.baud_rate),             // 3
    text(door.system_name, 39),         // 4 BBS name and version
    number(door.user_record_number),    // 5
    name(door.user_name, 35),           // 6 real name
    name(door.user_alias, 35),          // 7 handle
    number(door.user_security),         // 8
    minutes_left(),                     // 9 minutes left
    special(take_emulation),            // 10
    number(door.node_number),           // 11
};

template <size_t N>
constexpr size_t rows_of(const Row (&)[N])
{
    return N;
}

const DropFileTable dorinfo_format{dorinfo_rows, rows_of(dorinfo_rows), 12, info_dorinfo, info_dorinfo, false};
const DropFileTable chain_format{chain_rows, rows_of(chain_rows), 30, info_chain_txt, info_chain_txt, true};
const DropFileTable sfdoors_format{sfdoors_rows, rows_of(sfdoors_rows), 32, info_sfdoors, info_sfdoors, true};
const DropFileTable door_sys_format{door_sys_rows, rows_of(door_sys_rows), 31, info_door_sys, info_door_sys_52, true};
const DropFileTable door_sys_short_format{door_sys_short_rows, rows_of(door_sys_short_rows), 5, info_door_sys_short,
                                   info_door_sys_short, true};
const DropFileTable callinfo_format{callinfo_rows, rows_of(callinfo_rows), 31, info_callinfo, info_callinfo, false};
const DropFileTable door32_format{door32_rows, rows_of(door32_rows), 11, info_door32, info_door32, false, finish_door32};

// --- the engine ---

void take(const Row& r, const std::string& line, KeptDropFile& file)
{
    switch (r.take) {
    case Take::ignored: break;
    case Take::slot:
    case Take::slot_list: keep_in_slot(r.n, line); break;
    case Take::number: r.field.set_number(drop_number(line)); break;
    case Take::text: store_text(r.field, line, r.n, false); break;
    case Take::name: store_text(r.field, line, r.n, true); break;
    case Take::truth: r.field.set_number(ascii_upper(line[0]) == 'T'); break;
    case Take::yes: r.field.set_number(ascii_upper(line[0]) == 'Y'); break;
    case Take::special: r.take_special(line, file); break;
    }
}

// What the row writes now, without its line end. An upper-cased row changes
// its field; its line goes back upper-cased whole unless the session changed
// the field, so that a name longer than the field is never cut.
std::string give(const Row& r, const KeptLine& k, const KeptDropFile& file)
{
    switch (r.give) {
    case Give::line: return std::string();
    case Give::field: return field_text(r.field);
    case Give::upper: {
        bool unchanged = field_text(r.field) == k.as_read;
        ascii_upper_case(r.field.text());
        if (!unchanged) return field_text(r.field);
        std::string line = without_line_feed(k.line);
        for (char& c : line) c = ascii_upper(c);
        return line;
    }
    case Give::truth: return r.field.number() ? "TRUE" : "FALSE";
    case Give::yes: return r.field.number() ? "Y" : "N";
    case Give::special: return r.give_special(file);
    }
    return std::string();
}

bool has_comma(const std::string& line) { return line.find(',') != std::string::npos; }

bool read_rows(DropFileText& in, const DropFileTable& f, KeptDropFile& file)
{
    std::vector<KeptLine>& kept = file.lines;
    door.info_type = f.info_type;
    std::string line, ending;
    size_t rows = 0;
    for (; rows < f.count; ++rows) {
        const Row& r = f.rows[rows];
        if (!in.next(line, ending)) break;
        // A list continued over several lines is passed over; the row keeps
        // the first line without a comma, and the lines before it go back
        // as they were.
        bool whole = true;
        std::string passed_over;
        if (r.take == Take::slot_list)
            while (whole && has_comma(line)) {
                passed_over += without_line_feed(line) + ending;
                whole = in.next(line, ending);
            }
        if (!whole) break;
        take(r, line, file);
        kept.push_back({line, ending, std::string(), passed_over});
    }
    if (rows < f.required) {
        kept.clear();
        return false;
    }
    if (rows == f.count) {
        door.info_type = f.complete_type;
        if (f.written)
            while (in.next(line, ending)) kept.push_back({line, ending, std::string(), std::string()});
    }
    if (f.finish) f.finish();
    if (!f.written) {
        kept.clear();
        return true;
    }
    for (size_t i = 0; i < rows; ++i) {
        const Row& r = f.rows[i];
        if (r.give == Give::upper)
            kept[i].as_read = field_text(r.field);
        else if (r.give != Give::line)
            kept[i].as_read = give(r, kept[i], file);
    }
    file.tail = std::string(in.tail);
    file.table = &f;
    return true;
}

const DropFileTable* format_of(TextFormat format, const std::string& first_line)
{
    switch (format) {
    case TextFormat::dorinfo: return &dorinfo_format;
    case TextFormat::chain: return &chain_format;
    case TextFormat::sfdoors: return &sfdoors_format;
    case TextFormat::callinfo: return &callinfo_format;
    case TextFormat::door32: return &door32_format;
    case TextFormat::door_sys: {
        // COMn: or COMnn: on line 1 is the full form.
        const std::string& l = first_line;
        bool com = l.compare(0, 3, "COM") == 0 &&
                   ((l.size() > 4 && l[4] == ':') ||
                    (l.size() > 5 && l[5] == ':' && l[3] >= '0' && l[3] <= '9' && l[4] >= '0' && l[4] <= '9'));
        return com ? &door_sys_format : &door_sys_short_format;
    }
    }
    return nullptr;
}

}  // namespace

bool door_drop_file_fits(DosStream* stream)
{
    int32_t length = dos_length_at_open(stream);
    return length >= 0 && length <= door_drop_file_limit;
}

bool door_read_whole_drop_file(DosStream* stream, std::string& bytes)
{
    bytes.clear();
    if (!door_drop_file_fits(stream)) return false;
    // Read to its end, which may have moved since, but never past the limit.
    // A plain file gives less than a block only at its end.
    char block[4096];
    for (size_t n; (n = dos_fread(block, 1, sizeof block, stream)) > 0;) {
        bytes.append(block, n);
        if (bytes.size() > size_t(door_drop_file_limit)) return false;
        if (n < sizeof block && dos_is_plain_file(stream)) break;
    }
    return true;
}

bool door_read_text_format(DosStream* stream, TextFormat format, KeptDropFile& file)
{
    file = KeptDropFile{};
    std::string bytes;
    if (!door_read_whole_drop_file(stream, bytes)) return false;
    DropFileText in(bytes);
    if (has_overlong_line(in.text)) return false;
    std::string first_line, ending;
    if (format == TextFormat::door_sys && !DropFileText(bytes).next(first_line, ending)) {
        door.info_type = info_door_sys;
        return false;
    }
    if (format == TextFormat::door32) door_rt.door32_comm_type = door32_comm_local;
    return read_rows(in, *format_of(format, first_line), file);
}

bool door_format_write_back(const KeptDropFile& file, std::string& out)
{
    out.clear();
    const DropFileTable* f = file.table;
    if (!f || (door.info_type != f->info_type && door.info_type != f->complete_type)) return false;
    for (size_t i = 0; i < file.lines.size(); ++i) {
        const KeptLine& k = file.lines[i];
        const Row* r = i < f->count && f->rows[i].give != Give::line ? &f->rows[i] : nullptr;
        std::string now = r ? give(*r, k, file) : std::string();
        out += k.passed_over;
        if (!r || (r->give != Give::upper && now == k.as_read))
            out += without_line_feed(k.line);
        else
            out += now;
        out += k.ending;
    }
    out += file.tail;
    return true;
}

}  // namespace vesk
