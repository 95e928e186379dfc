// Writing the drop file back at exit: EXITINFO.BBS by kind when it was read,
// then the text file by kind (CHAIN.TXT, SFDOORS.DAT, DOOR.SYS in both
// forms). DORINFOx.DEF, CALLINFO.BBS and the custom file are never
// rewritten. Numbers go out in the widths the BBS reads them in.
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "door/control.h"
#include "door/exitinfo.h"
#include "door/exit.h"
#include "platform/ascii_text.h"
#include "platform/dos_file.h"

namespace {

struct LineWriter {
    DosStream* stream;

    void slot(int index)
    {
        if (const char* s = door.line_slots[index]) dos_fputs(s, stream);
    }
    void text(const char* s) { dos_fprintf(stream, "%s\n", s); }
    void u16(uint32_t v) { dos_fprintf(stream, "%u\n", unsigned(uint16_t(v))); }
    void i16(int32_t v) { dos_fprintf(stream, "%d\n", int(int16_t(v))); }
    void u32(uint32_t v) { dos_fprintf(stream, "%lu\n", static_cast<unsigned long>(v)); }
    void flag(bool set, const char* yes, const char* no) { dos_fputs(set ? yes : no, stream); }
};

// Seconds left, in full: the minutes times 60 do not fit 16 bits for long
// sessions, and a negative count means none.
long seconds_left() { return door.user_time_left > 0 ? long(door.user_time_left) * 60 : 0; }

// The port as the text formats number it, 1 for COM1; no port gives 0.
unsigned port_text() { return uint8_t(door.port_number + 1); }

void write_door_sys(LineWriter& out)
{
    if (door.baud_rate == 0)
        dos_fputs("COM0:\n", out.stream);
    else
        dos_fprintf(out.stream, "COM%u:\n", port_text());
    out.slot(0);
    out.slot(1);
    out.u16(door.node_number);
    switch (door_rt.doorsys_speed_kind) {
    case 1: dos_fputs("N\n", out.stream); break;
    case 2: dos_fputs("Y\n", out.stream); break;
    default: out.u32(door.baud_rate); break;
    }
    for (int s : {3, 4, 5, 22}) out.slot(s);
    ascii_upper_case(door.user_name);
    out.text(door.user_name);
    out.text(door.user_location);
    out.text(door.user_home_phone);
    out.text(door.user_data_phone);
    out.text(door.user_password);
    out.u16(door.user_security);
    out.i16(int32_t(door.user_calls));
    out.text(door.user_last_date);
    dos_fprintf(out.stream, "%ld\n", seconds_left());
    out.i16(door.user_time_left);
    if (door.user_rip)
        dos_fputs("RIP\n", out.stream);
    else
        out.flag(door.user_ansi, "GR\n", "NG\n");
    out.i16(door.user_screen_length);
    for (int s : {8, 9, 10}) out.slot(s);
    out.text(door.user_expiry_date);
    out.u16(door.user_record_number);
    out.slot(6);
    out.u16(door.user_uploads);
    out.u16(door.user_downloads);
    out.u16(door.user_today_kb);
    out.slot(21);
    if (door.info_type != info_door_sys_52) return;

    out.text(door.user_birth_date);
    out.slot(11);
    out.slot(12);
    out.text(door.sysop_name);
    ascii_upper_case(door.user_alias);
    out.text(door.user_alias);
    out.text(door.event_start_time);
    out.flag(door.error_correcting, "Y\n", "N\n");
    for (int s : {7, 13, 14, 15, 16}) out.slot(s);
    out.text(door.login_time);
    out.text(door.user_last_time);
    out.slot(18);
    out.slot(19);
    out.u16(door.user_upload_kb);
    out.u16(door.user_download_kb);
    out.text(door.user_comment);
    out.slot(20);
    out.u16(door.user_messages_posted);
}

void write_door_sys_short(LineWriter& out)
{
    out.text(door.user_name);
    if (door.baud_rate == 0)
        dos_fputs("-1\n", out.stream);
    else
        dos_fprintf(out.stream, "%u\n", port_text());
    out.u32(door.baud_rate);
    out.i16(door.user_time_left);
    out.flag(door.user_ansi, "G\n", "M\n");
}

void write_chain(LineWriter& out)
{
    out.i16(door.user_record_number);
    out.text(door.user_alias);
    out.text(door.user_name);
    out.text(door.user_callsign);
    out.slot(0);
    // A line read empty gave no character and goes back empty.
    if (door.user_sex)
        dos_fprintf(out.stream, "%c\n", door.user_sex);
    else
        dos_fputs("\n", out.stream);
    out.slot(1);
    out.text(door.user_last_date);
    out.i16(door.user_screen_width);
    out.i16(door.user_screen_length);
    out.i16(door.user_security);
    out.i16(door.chain_line12);
    out.i16(door.chain_line13);
    out.i16(door.user_ansi);
    out.flag(door.baud_rate != 0, "1\n", "0\n");
    dos_fprintf(out.stream, "    %ld.00\n", seconds_left());
    for (int s : {3, 4, 5}) out.slot(s);
    if (door.baud_rate == 0)
        dos_fputs("KB\n", out.stream);
    else
        out.u32(door.baud_rate);
    dos_fprintf(out.stream, "%u\n", port_text());
    out.slot(6);
    out.text(door.user_password);
    out.slot(2);
    for (int s = 7; s <= 12; ++s) out.slot(s);
}

void write_sfdoors(LineWriter& out)
{
    out.u16(door.user_record_number);
    out.text(door.user_name);
    out.text(door.user_password);
    out.slot(0);
    out.u32(door.baud_rate);
    dos_fprintf(out.stream, "%u\n", port_text());
    out.i16(door.user_time_left);
    out.slot(13);
    out.slot(14);
    out.flag(door.user_ansi, "TRUE\n", "FALSE\n");
    out.u16(door.user_security);
    out.u16(door.user_uploads);
    out.u16(door.user_downloads);
    for (int s : {1, 2, 3}) out.slot(s);
    out.flag(door.sysop_next, "TRUE\n", "FALSE\n");
    for (int s : {4, 5, 6}) out.slot(s);
    out.flag(door.error_correcting, "TRUE\n", "FALSE\n");
    out.u16(door.xi_word_a);
    out.u16(door.xi_word_b);
    out.u16(door.node_number);
    for (int s : {10, 11, 12}) out.slot(s);
    out.u16(door.user_today_kb);
    out.u16(door.user_upload_kb);
    out.u16(door.user_download_kb);
    out.text(door.user_home_phone);
    out.text(door.user_location);
    if (door.line_slots[15] && door.line_slots[15][0]) out.slot(15);
}

}  // namespace

void door_write_back_drop_file()
{
    door_write_back_exitinfo();

    void (*writer)(LineWriter&) = nullptr;
    switch (door.info_type) {
    case info_chain_txt: writer = write_chain; break;
    case info_sfdoors: writer = write_sfdoors; break;
    case info_door_sys:
    case info_door_sys_52: writer = write_door_sys; break;
    case info_door_sys_short: writer = write_door_sys_short; break;
    default: return;
    }
    DosStream* stream = dos_fopen(door.info_file_path, "w");
    if (!stream) return;
    LineWriter out{stream};
    writer(out);
    dos_fclose(stream);
}
