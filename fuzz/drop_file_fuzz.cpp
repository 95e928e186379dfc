// Fuzz target of one drop-file reader (FUZZ_FILE_NAME): the input becomes the
// drop file in a temporary directory made once, a fresh control block reads
// it, and the write-back writes it again at once, as a session that changed
// nothing would. Then:
// - the written file holds every line of the input with its line end, and
//   what followed an end-of-file mark, byte for byte; only DOOR.SYS may give
//   a line back upper-cased (the name and alias lines);
// - EXITINFO.BBS is never shorter than it was;
// - reading the written file again gives the same caller (name, time left,
//   abilities), and writing that back gives the same file again.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "door/control.h"
#include "door/drop_file.h"
#include "door/drop_file_write.h"
#include "door/exit.h"
#include "door/exitinfo.h"
#include "door/runtime.h"
#include "fuzz/fuzz_files.h"
#include "platform/host/ascii_text.h"

using namespace vesk;

namespace {

char* slots[door_line_slot_count];
const std::string name = FUZZ_FILE_NAME;
const bool exitinfo_target = name == "EXITINFO.BBS";

void set_up_once()
{
    if (!fuzz_make_directory()) return;
    for (char*& slot : slots) slot = static_cast<char*>(std::calloc(door_line_slot_size, 1));
    unsetenv("RA");
    unsetenv("QUICK");
    unsetenv("PCB");
    unsetenv("BBS");
}

void fresh_control()
{
    door_runtime_reset();
    for (int i = 0; i < door_line_slot_count; ++i) {
        slots[i][0] = '\0';
        door.line_slots[i] = slots[i];
    }
    door.node_number = 1;
    std::snprintf(door.bbs_dir, sizeof door.bbs_dir, "%s", fuzz_directory.c_str());
}

// Reads the file as a session's start would; false when it was refused.
bool read_it()
{
    fresh_control();
    if (exitinfo_target) {
        door.info_type = info_door_sys;
        std::snprintf(door.info_file_dir, sizeof door.info_file_dir, "%s", fuzz_directory.c_str());
        std::snprintf(door.info_file_path, sizeof door.info_file_path, "%s/none", fuzz_directory.c_str());
        door_read_exitinfo();
        return door.user_record_loaded;
    }
    if (!door_read_drop_file()) return false;
    door_read_exitinfo();
    return true;
}

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the session knows of its caller.
struct Caller {
    std::string name;
    int32_t time_left;
    uint8_t ansi, avatar, rip;
    bool operator==(const Caller&) const = default;
};

Caller caller() { return {door.user_name, door.user_time_left, door.user_ansi, door.user_avatar, door.user_rip}; }

// A text file's lines as the BBS wrote them: each line's text and its end
// (CR LF, LF, or none for a last line without one), up to an end-of-file
// mark (Ctrl-Z); the mark and what follows it are the tail.
struct Lines {
    std::vector<std::string> text, end;
    std::string tail;
};

Lines lines_of(const std::string& bytes)
{
    Lines lines;
    size_t stop = bytes.find('\x1A');
    if (stop == std::string::npos) stop = bytes.size();
    lines.tail = bytes.substr(stop);
    for (size_t at = 0; at < stop;) {
        size_t lf = bytes.find('\n', at);
        if (lf == std::string::npos || lf >= stop) {
            lines.text.push_back(bytes.substr(at, stop - at));
            lines.end.emplace_back();
            break;
        }
        size_t text_end = lf > at && bytes[lf - 1] == '\r' ? lf - 1 : lf;
        lines.text.push_back(bytes.substr(at, text_end - at));
        lines.end.push_back(bytes.substr(text_end, lf + 1 - text_end));
        at = lf + 1;
    }
    return lines;
}

std::string upper(std::string text)
{
    for (char& c : text) c = ascii_upper(c);
    return text;
}

// The written file against the one read: the same lines, line ends and
// tail; DOOR.SYS may give back at most two lines (name and alias)
// upper-cased.
void check_lines(const std::string& read, const std::string& written, bool may_upper)
{
    const Lines before = lines_of(read), after = lines_of(written);
    if (after.text.size() != before.text.size() || after.end != before.end || after.tail != before.tail)
        std::abort();
    int uppered = 0;
    for (size_t i = 0; i < before.text.size(); ++i) {
        if (after.text[i] == before.text[i]) continue;
        if (!may_upper || after.text[i] != upper(before.text[i]) || ++uppered > 2) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    set_up_once();
    const std::string path = fuzz_directory + "/" + name;
    if (!fuzz_write_file(path, data, size)) return 0;
    const std::string read(reinterpret_cast<const char*>(data), size);
    if (!read_it()) {
        door_write_back_drop_file();
        return 0;
    }
    const Caller first = caller();
    const uint8_t type = door.info_type;
    if (!door_write_back_drop_file()) std::abort();
    const std::string written = contents(path);
    if (exitinfo_target) {
        if (written.size() < read.size()) std::abort();
    } else {
        check_lines(read, written, type == info_door_sys || type == info_door_sys_52);
    }

    if (!read_it() || caller() != first) std::abort();
    if (!door_write_back_drop_file() || contents(path) != written) std::abort();
    return 0;
}
