// Choosing the drop file (the node's own DORINFOx.DEF, then the newest file
// of the first directory that holds one) and handing it to the reader of its
// format (door/drop_file_formats.h).
#include "door/drop_file.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "door/control.h"
#include "door/drop_file_formats.h"
#include "door/runtime.h"
#include "platform/host/ascii_text.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_path.h"
#include "platform/host/fixed_text.h"
#include "platform/host/process.h"

namespace vesk {

const char* const door_builtin_info_file_names[door_info_file_name_count] = {
    "DORINFO1.DEF", "DORINFO1.DEF", "CHAIN.TXT", "SFDOORS.DAT", "DOOR.SYS", "CALLINFO.BBS", "DOOR32.SYS",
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
    name_door32 = 6,
};

// The node's own DORINFOx.DEF name.
char own_dorinfo_name[16];

// Reads the chosen file, open in stream, by the index of its name; closes
// the stream.
bool read_by_index(uint8_t index, DosStream* stream)
{
    static const TextFormat formats[door_info_file_name_count] = {
        TextFormat::dorinfo, TextFormat::dorinfo,  TextFormat::chain,  TextFormat::sfdoors,
        TextFormat::door_sys, TextFormat::callinfo, TextFormat::door32,
    };
    if (!stream) return false;
    if (index >= door_info_file_name_count) {
        dos_fclose(stream);
        return false;
    }
    bool ok = door_read_text_format(stream, formats[index], door_rt.drop_file);
    dos_fclose(stream);
    return ok;
}

// A plain file at path, open for reading; null when there is none or it
// cannot be read.
DosStream* open_readable(const char* path)
{
    return dos_file_exists(path) ? dos_fopen(path, "rb") : nullptr;
}

// The index bbs_dir gives when it names a drop file itself, 0xFF otherwise.
uint8_t index_of_named_file(const char* path)
{
    size_t n = strlen(path);
    if (n >= 12 && door_ends_with(path, ".DEF") && strncasecmp(path + n - 12, "DORINFO", 7) == 0)
        return name_own_dorinfo;
    for (uint8_t i = name_chain; i <= name_door32; ++i)
        if (door_ends_with(path, door_rt.info_file_names[i])) return i;
    return 0xFF;
}

// The directory part of a file's path, with its separator: EXITINFO.BBS
// belongs beside the drop file, never to the working directory of another
// caller's session. Empty for a bare name (the working directory holds it).
template <size_t N>
void directory_of(char (&dir)[N], const char* path)
{
    size_t end = text_path_name_start(path);
    text_copy_n(dir, path, end);
    // "C:" alone is the drive's current directory, not its root.
    if (end == 2 && path[1] == ':') text_append(dir, ".");
}

}  // namespace

std::string door_join_path(const char* dir, const char* name)
{
    char joined[256];
    text_join_path(joined, sizeof joined, dir, name);
    return joined;
}

bool door_ends_with(const char* text, const char* ending)
{
    size_t n = strlen(text);
    size_t m = strlen(ending);
    return n >= m && ascii_same_text(text + n - m, ending);
}

uint8_t door_search_dir(const char* const* names, int count, char* out_path, const char* dir,
                        DosStream** out_stream, ExitinfoListing* exitinfo)
{
    uint8_t chosen = 0xFF;
    DosDateTime chosen_when{};
    DosStream* chosen_stream = nullptr;
    char chosen_path[sizeof door.info_file_path] = "";
    // The directory is listed once for all the names, and for EXITINFO.BBS
    // beside them.
    constexpr int most = 16;
    if (count > most - 1) count = most - 1;
    // A name given twice (the node's own DORINFOx.DEF is DORINFO1.DEF on
    // node 1) is looked at once.
    const char* listed[most];
    int same_as[most];
    for (int i = 0; i < count; ++i) {
        same_as[i] = i;
        for (int j = 0; j < i && same_as[i] == i; ++j)
            if (names[i] && listed[j] && ascii_same_text(names[i], listed[j])) same_as[i] = j;
        listed[i] = same_as[i] == i ? names[i] : nullptr;
    }
    listed[count] = exitinfo ? "EXITINFO.BBS" : nullptr;
    DosFindResult entries[most];
    bool present[most];
    dos_find_names(dir, listed, count + 1, entries, present);
    for (int i = 0; i < count; ++i) {
        if (same_as[i] == i) continue;
        present[i] = present[same_as[i]];
        entries[i] = entries[same_as[i]];
    }
    for (int i = 0; i < count; ++i) {
        if (i == name_dorinfo1 && chosen != 0xFF) continue;
        if (!present[i]) continue;
        // The name as stored, so that opening it needs no second listing.
        const std::string joined = door_join_path(dir, entries[i].name);
        const char* path = joined.c_str();
        const DosFindResult& found = entries[i];
        bool newer = chosen == 0xFF || found.when.date > chosen_when.date ||
                     (found.when.date == chosen_when.date && found.when.time > chosen_when.time);
        if (!newer) continue;
        // The listing found a plain file; opening it tells that it can be read.
        DosStream* stream = dos_fopen(path, "rb");
        if (!stream) continue;
        if (chosen_stream) dos_fclose(chosen_stream);
        chosen_stream = stream;
        chosen = uint8_t(i);
        chosen_when = found.when;
        text_copy(chosen_path, path);
    }
    if (chosen == 0xFF) return chosen;
    if (out_path) text_copy(out_path, sizeof door.info_file_path, chosen_path);
    if (out_stream)
        *out_stream = chosen_stream;
    else
        dos_fclose(chosen_stream);
    if (exitinfo) {
        exitinfo->listed = true;
        exitinfo->present = present[count];
        text_copy(exitinfo->name, present[count] ? entries[count].name : "");
    }
    return chosen;
}

uint8_t door_find_info_file(const char* const* names, int count, char* out_path, char* out_dir,
                            DosStream** out_stream, ExitinfoListing* exitinfo)
{
    const char* dirs[6];
    int dir_count = 0;
    if (door.bbs_dir[0]) dirs[dir_count++] = door.bbs_dir;
    dirs[dir_count++] = ".\\";
    for (const char* variable : {"RA", "QUICK", "PCB", "BBS"})
        if (const char* value = host_getenv(variable)) dirs[dir_count++] = value;
    for (int d = 0; d < dir_count; ++d) {
        uint8_t index = door_search_dir(names, count, out_path, dirs[d], out_stream, exitinfo);
        if (index != 0xFF) {
            if (out_dir) text_copy(out_dir, sizeof door.info_file_dir, dirs[d]);
            return index;
        }
    }
    return 0xFF;
}

bool door_read_drop_file(ExitinfoListing* exitinfo)
{
    if (exitinfo) *exitinfo = ExitinfoListing{};
    unsigned node = door.node_number;
    if (node <= 9)
        snprintf(own_dorinfo_name, sizeof own_dorinfo_name, "DORINFO%u.DEF", node);
    else if (node <= 35)
        snprintf(own_dorinfo_name, sizeof own_dorinfo_name, "DORINFO%c.DEF", char(node + 55));
    else
        text_copy(own_dorinfo_name, "DORINFO1.DEF");
    door_rt.door32_comm_type = door32_comm_none;
    for (int i = 1; i < door_info_file_name_count; ++i)
        if (!door_rt.info_file_names[i]) door_rt.info_file_names[i] = door_builtin_info_file_names[i];
    door_rt.info_file_names[0] = own_dorinfo_name;

    // bbs_dir naming a drop file itself: only a name of one is looked at.
    uint8_t index = door.bbs_dir[0] ? index_of_named_file(door.bbs_dir) : 0xFF;
    DosStream* stream = index != 0xFF ? open_readable(door.bbs_dir) : nullptr;
    if (stream) {
        text_copy(door.info_file_path, door.bbs_dir);
        directory_of(door.info_file_dir, door.bbs_dir);
    } else {
        index = door_find_info_file(door_rt.info_file_names, door_info_file_name_count, door.info_file_path,
                                    door.info_file_dir, &stream, exitinfo);
    }
    if (index == 0xFF) return false;
    // Written back by this path, whatever the working directory is by then:
    // the file's own, as opened.
    if (!dos_stream_absolute_path(stream, door_rt.info_file_host_path))
        door_rt.info_file_host_path.clear();
    return read_by_index(index, stream);
}

void door_line_from_drop_file()
{
    if (door_rt.door32_comm_type != door32_comm_telnet && door_rt.door32_comm_type != door32_comm_serial) return;
    const char* line = host_getenv("DOOR_LINE");
    if (line && *line) return;
    char setting[32];
    std::snprintf(setting, sizeof setting, "%s:%ld",
                  door_rt.door32_comm_type == door32_comm_telnet ? "telnet" : "fd", long(door_rt.door32_handle));
    host_setenv("DOOR_LINE", setting);
}

}  // namespace vesk
