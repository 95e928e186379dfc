// The bbsdata command: looks at and changes the host BBS's data files from
// the shell, through the data library. One function per command.
//
// Exit status: 0 success, 1 a name, key or record is absent, 2 bad usage or
// an unusable file; every failure prints one line on standard error.
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "bbsdata/doors_tmp.h"
#include "bbsdata/message_files.h"
#include "bbsdata/node.h"
#include "bbsdata/record_file.h"
#include "bbsdata/sysdat1.h"
#include "bbsdata/sysdat2.h"
#include "bbsdata/users.h"
#include "bbsdata/whoson.h"
#include "platform/dos/dos_file.h"
#include "platform/host/fixed_text.h"
#include "platform/host/process.h"
#include "vesk/version.h"

using namespace vesk;

namespace {

constexpr int status_ok = 0;
constexpr int status_absent = 1;
constexpr int status_unusable = 2;
// queue-put makes at most this many records past the end of WHOSON.DAT.
constexpr int queue_put_reach = 1000;

// The arguments a command may take; each command reads the ones it declares.
struct Args {
    std::string dir;
    std::string name;
    std::string other;
    std::string text;
    int number = 0;
    int record = 0;
    int conference = 0;
    long key = 0;
};

// Says one line on standard error: "bbsdata: ", the message, and its end.
// Control characters of the message (an argument may hold any) are shown
// as \xNN, so that the line stays one line.
void say(const char* format, va_list args, const char* end)
{
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    std::string message(length > 0 ? size_t(length) : 0, '\0');
    std::vsnprintf(message.data(), message.size() + 1, format, again);
    va_end(again);
    std::string line = "bbsdata: ";
    for (char c : message) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", u);
            line += escaped;
        } else {
            line += c;
        }
    }
    line += end;
    std::fputs(line.c_str(), stderr);
}

void say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    say(format, args, "\n");
    va_end(args);
}

[[noreturn]] void tool_error(const char* format, ...)
{
    const int reason = errno;  // of the open that failed
    va_list args;
    va_start(args, format);
    say(format, args, (std::string(" (") + std::strerror(reason) + ")\n").c_str());
    va_end(args);
    host_exit(status_unusable);
}

int fail(int status, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    say(format, args, "\n");
    va_end(args);
    return status;
}

// Sets one of the library's directories; false when it is too long.
bool set_dir(char (&target)[bbs_path_size], const std::string& dir)
{
    if (dir.size() >= bbs_path_size) return false;
    text_copy(target, dir.c_str());
    return true;
}

// The full path of a file of the accessor, for existence tests.
std::string path_of(const RecordFile& file)
{
    char path[bbs_path_size * 4];
    bbs_join_path(path, sizeof path, bbs_dir_text(file.directory()), file.name());
    return path;
}

// The library takes DOS paths. A directory given as a host path (one that
// begins with '/') is one already while C: is the host's root; when
// DOOR_DRIVE_C puts C: elsewhere, a host path below that directory becomes
// C:\ and the rest. False for a host path outside it, which C: cannot name.
bool dos_dir_of_argument(std::string& dir)
{
    const char* mapped = host_getenv("DOOR_DRIVE_C");
    if (dir.empty() || dir[0] != '/' || !mapped || !*mapped) return true;
    std::string root = mapped;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (root == "/") return true;
    std::error_code ignored;
    std::filesystem::path relative = std::filesystem::path(dir).lexically_normal().lexically_relative(
        std::filesystem::absolute(root, ignored).lexically_normal());
    if (relative.empty() || *relative.begin() == "..") return false;
    std::string dos = "C:";
    for (const std::filesystem::path& part : relative)
        if (part != "." && !part.empty()) dos += "\\" + part.string();
    dir = dos == "C:" ? "C:\\" : dos;
    return true;
}

#define NEED_DIR(target, dir)                                                           \
    if (!set_dir(target, dir)) return fail(status_unusable, "directory too long: %s", \
                                           (dir).c_str())

// Reads record 1 of an existing file with its load operation; status_ok, or
// the failure already reported.
int load_record_one(const std::string& path, bool (*load)())
{
    if (!bbs_file_exists(path.c_str())) return fail(status_unusable, "%s not found", path.c_str());
    if (!load()) return fail(status_unusable, "%s: record 1 unreadable", path.c_str());
    return status_ok;
}

int cmd_doors_tmp(const Args& a)
{
    NEED_DIR(bbs_node_dir, a.dir);
    std::string path = path_of(bbs_doors_tmp);
    if (int status = load_record_one(path, bbs_doors_tmp_load); status != status_ok) return status;
    DoorsTmpRecord record;
    doors_tmp_decode(bbs_doors_tmp.record.data(), record);
    bbs_doors_tmp_close();
    std::printf("language: %d\nflags:", record.language);
    for (uint8_t byte : record.flags) std::printf(" %02x", byte);
    std::printf("\n");
    return status_ok;
}

int cmd_set_language(const Args& a)
{
    NEED_DIR(bbs_node_dir, a.dir);
    std::string path = path_of(bbs_doors_tmp);
    if (int status = load_record_one(path, bbs_doors_tmp_load); status != status_ok) return status;
    bbs_doors_tmp_set_language(int16_t(a.number));
    bool saved = bbs_doors_tmp_save();
    bbs_doors_tmp_close();
    if (!saved) return fail(status_unusable, "%s: record 1 not written", path.c_str());
    return status_ok;
}

int cmd_main_dir(const Args& a)
{
    NEED_DIR(bbs_node_dir, a.dir);
    std::string path = path_of(bbs_sysdat2);
    if (int status = load_record_one(path, bbs_sysdat2_load); status != status_ok) return status;
    std::printf("%s\n", bbs_sysdat2_main_dir());
    return status_ok;
}

int cmd_node_setup(const Args& a)
{
    NEED_DIR(bbs_node_dir, a.dir);
    bbs_detect_share();
    bbs_sysdat2_default();
    if (!bbs_sysdat2_load())
        return fail(status_unusable, "%s: record 1 unreadable", path_of(bbs_sysdat2).c_str());
    NEED_DIR(bbs_main_dir, std::string(bbs_sysdat2_main_dir()));
    bbs_sysdat1_default();
    uint16_t number = bbs_node_default();
    if (number == 0)
        return fail(status_unusable, "%s: node not set up", path_of(bbs_node).c_str());
    std::printf("%u\n", number);
    return status_ok;
}

// Opens the main directory's indexes; USERS.IDX must exist unless creating.
int open_indexes(const Args& a, bool create)
{
    NEED_DIR(bbs_main_dir, a.dir);
    bbs_detect_share();
    std::string users = path_of(bbs_users_idx);
    if (!create && !bbs_file_exists(users.c_str()))
        return fail(status_unusable, "%s not found", users.c_str());
    bbs_index_open(0);
    if (create || bbs_file_exists(path_of(bbs_alias_idx).c_str())) bbs_index_open(1);
    if (create) {
        for (RecordFile* index : {&bbs_users_idx, &bbs_alias_idx})
            if (!bbs_index_prepare(*index))
                return fail(status_unusable, "%s: not an index of %d slots", index->path,
                            int(index_slot_count));
    }
    return status_ok;
}

int cmd_user_find(const Args& a)
{
    if (int status = open_indexes(a, false)) return status;
    for (RecordFile* index : {&bbs_users_idx, &bbs_alias_idx}) {
        if (!index->open_flag) continue;
        int32_t slot = bbs_index_find(*index, a.name.c_str());
        if (slot == bbs_index_failed)
            return fail(status_unusable, "%s: cannot look up %s", index->path, a.name.c_str());
        if (slot > 0) {
            UserIndexEntry entry;
            index_entry_decode(index->record.data(), entry);
            std::printf("%u\n", unsigned(entry.number & 0xFFFF));
            return status_ok;
        }
    }
    return fail(status_absent, "%s not found", a.name.c_str());
}

// An empty name marks a free slot of an index: storing one would lose the
// user.
int refuse_empty(const std::string& name)
{
    return name.empty() ? fail(status_unusable, "a user name cannot be empty") : status_ok;
}

int cmd_user_add(const Args& a)
{
    if (int status = refuse_empty(a.name)) return status;
    if (int status = open_indexes(a, true)) return status;
    int32_t slot = bbs_index_insert(bbs_users_idx, a.name.c_str(), uint16_t(a.number));
    if (slot <= 0) return fail(status_unusable, "%s: cannot insert %s", bbs_users_idx.path, a.name.c_str());
    std::printf("%d\n", slot);
    return status_ok;
}

int cmd_user_rename(const Args& a)
{
    if (int status = refuse_empty(a.other)) return status;
    if (int status = open_indexes(a, false)) return status;
    int32_t slot = bbs_index_rename(bbs_users_idx, a.name.c_str(), a.other.c_str());
    if (slot == 0) return fail(status_absent, "%s not found", a.name.c_str());
    if (slot < 0) return fail(status_unusable, "%s: cannot rename %s", bbs_users_idx.path, a.name.c_str());
    std::printf("%d\n", slot);
    return status_ok;
}

int cmd_queue_put(const Args& a)
{
    NEED_DIR(bbs_main_dir, a.dir);
    bbs_detect_share();
    bbs_whoson_open();
    // A record far past the end would grow the file by its zero records for
    // nothing (record 65535 is 268 MB).
    int32_t length = bbs_whoson.open_flag ? dos_file_length(bbs_whoson.stream) : 0;
    int32_t records = length < 0 ? 0 : (length + whoson_record_size - 1) / whoson_record_size;
    if (a.record > records + queue_put_reach)
        return fail(status_unusable, "%s: record %d is more than %d past the end (%d records)",
                    bbs_whoson.path, a.record, queue_put_reach, records);
    if (!bbs_whoson_extend(a.record))
        return fail(status_unusable, "%s: cannot make record %d", bbs_whoson.path, a.record);
    int stored = bbs_queue_put_text(a.record, a.text.c_str());
    if (stored < 0) return fail(status_unusable, "%s: record %d unusable", bbs_whoson.path, a.record);
    if (size_t(stored) < a.text.size())
        return fail(status_unusable, "%s: queue of record %d full, %d of %zu bytes stored",
                    bbs_whoson.path, a.record, stored, a.text.size());
    return status_ok;
}

int cmd_queue_get(const Args& a)
{
    NEED_DIR(bbs_main_dir, a.dir);
    bbs_detect_share();
    std::string path = path_of(bbs_whoson);
    if (!bbs_file_exists(path.c_str())) return fail(status_unusable, "%s not found", path.c_str());
    bbs_whoson_open();
    if (!bbs_whoson.read(a.record)) {
        // Wholly past the end is absent; a record cut short is unusable.
        int32_t length = bbs_whoson.open_flag ? dos_file_length(bbs_whoson.stream) : -1;
        if (length >= 0 && int64_t(a.record - 1) * whoson_record_size >= length)
            return fail(status_absent, "%s: no record %d", bbs_whoson.path, a.record);
        return fail(status_unusable, "%s: record %d unreadable", bbs_whoson.path, a.record);
    }
    // At most one ring's worth, even while other nodes keep putting.
    for (int i = 0; i < whoson_queue_size - 1; ++i) {
        int byte = bbs_queue_get(a.record);
        if (byte < 0) break;
        std::putchar(byte);
    }
    return status_ok;
}

int cmd_hdr_find(const Args& a)
{
    NEED_DIR(bbs_main_dir, a.dir);
    bbs_detect_share();
    char name[32], path[bbs_path_size * 4];
    std::snprintf(name, sizeof name, "MWORK\\M%04d.HDR", a.conference);
    bbs_join_path(path, sizeof path, bbs_main_dir, name);
    if (!bbs_file_exists(path)) return fail(status_unusable, "%s not found", path);
    bbs_open_msg_hdr(uint16_t(a.conference));
    int16_t found = bbs_hdr_find(int32_t(a.key));
    if (found < 0) return fail(status_absent, "key %ld not found in %s", a.key, path);
    std::printf("%d\n", found);
    return status_ok;
}

// A command: its name, what it does, its arguments, and its function.
struct Command {
    const char* name;
    const char* description;
    std::function<void(CLI::App&, Args&)> declare;
    int (*run)(const Args&);
};

// A whole number from lo to hi; anything else is refused with a message
// that says what kind of number is expected.
CLI::Validator whole_number(const char* what, long lo, long hi)
{
    const std::string range = std::to_string(lo) + " to " + std::to_string(hi);
    return CLI::Validator(
        [=](std::string& input) -> std::string {
            char* end = nullptr;
            errno = 0;
            const long value = std::strtol(input.c_str(), &end, 10);
            if (input.empty() || *end != '\0' || errno == ERANGE || value < lo || value > hi)
                return std::string(what) + " is expected (" + range + "), not \"" + input + "\"";
            return std::string();
        },
        range);
}

void node_dir_arg(CLI::App& c, Args& a) { c.add_option("NODE_DIR", a.dir, "node directory")->required(); }
void main_dir_arg(CLI::App& c, Args& a) { c.add_option("MAIN_DIR", a.dir, "main BBS directory")->required(); }

const Command commands[] = {
    {"doors-tmp", "show record 1 of NWORK\\DOORS.TMP: language, flags", node_dir_arg, cmd_doors_tmp},
    {"set-language", "store language N in record 1 of NWORK\\DOORS.TMP",
     [](CLI::App& c, Args& a) {
         node_dir_arg(c, a);
         c.add_option("N", a.number, "language number")->required()->check(whole_number("a language number", -32768, 32767));
     },
     cmd_set_language},
    {"main-dir", "show the main directory named by SYSDAT2.DAT", node_dir_arg, cmd_main_dir},
    {"node-setup", "create SYSDAT2.DAT, SYSDAT1.DAT and NODE.DAT where missing; print the node number",
     node_dir_arg, cmd_node_setup},
    {"user-find", "print the user number of a name or alias",
     [](CLI::App& c, Args& a) {
         main_dir_arg(c, a);
         c.add_option("NAME", a.name, "user name")->required();
     },
     cmd_user_find},
    {"user-add", "store a name with its user number in USERS.IDX (making the indexes when empty)",
     [](CLI::App& c, Args& a) {
         main_dir_arg(c, a);
         c.add_option("NAME", a.name, "user name")->required();
         c.add_option("NUMBER", a.number, "user number")->required()->check(whole_number("a user number", 1, 65535));
     },
     cmd_user_add},
    {"user-rename", "give a user of USERS.IDX a new name",
     [](CLI::App& c, Args& a) {
         main_dir_arg(c, a);
         c.add_option("OLD", a.name, "present name")->required();
         c.add_option("NEW", a.other, "new name")->required();
     },
     cmd_user_rename},
    {"queue-put", "add TEXT to the queue of who's-on record RECORD (making the record when missing)",
     [](CLI::App& c, Args& a) {
         main_dir_arg(c, a);
         c.add_option("RECORD", a.record, "who's-on record")->required()->check(whole_number("a record number", 1, 65535));
         c.add_option("TEXT", a.text, "bytes to add")->required();
     },
     cmd_queue_put},
    {"queue-get", "print the bytes waiting in the queue of who's-on record RECORD, emptying it",
     [](CLI::App& c, Args& a) {
         main_dir_arg(c, a);
         c.add_option("RECORD", a.record, "who's-on record")->required()->check(whole_number("a record number", 1, 65535));
     },
     cmd_queue_get},
    {"hdr-find", "print the record number of the message header with KEY in a conference",
     [](CLI::App& c, Args& a) {
         main_dir_arg(c, a);
         c.add_option("CONFERENCE", a.conference, "conference number")->required()->check(whole_number("a conference number", 0, 65535));
         c.add_option("KEY", a.key, "header key")->required()->check(whole_number("a header key", INT32_MIN, INT32_MAX));
     },
     cmd_hdr_find},
};

}  // namespace

int main(int argc, char** argv)
{
    bbs_error_hook = tool_error;
    CLI::App app{"Looks at and changes the host BBS's data files.", "bbsdata"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("bbsdata ") + VESK_VERSION);
    Args args;
    int (*chosen)(const Args&) = nullptr;
    for (const Command& command : commands) {
        CLI::App* sub = app.add_subcommand(command.name, command.description);
        command.declare(*sub, args);
        sub->callback([&chosen, &command] { chosen = command.run; });
    }
    // CLI11 would take an unknown command for a missing one.
    std::string names;
    bool known = false;
    for (const Command& command : commands) {
        names += std::string(names.empty() ? "" : ", ") + command.name;
        known = known || (argc > 1 && std::strcmp(argv[1], command.name) == 0);
    }
    if (argc < 2)
        return fail(status_unusable, "a command is required; the commands are %s (try --help)", names.c_str());
    if (argv[1][0] != '-' && !known) {
        return fail(status_unusable, "unknown command %s; the commands are %s (try --help)", argv[1],
                    names.c_str());
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);  // --help
        std::string message = e.what();
        say("%s (try --help)", message.c_str());
        return status_unusable;
    }
    if (!chosen) return fail(status_unusable, "no command (try --help)");
    if (!dos_dir_of_argument(args.dir))
        return fail(status_unusable, "directory outside drive C: (%s): %s", host_getenv("DOOR_DRIVE_C"),
                    args.dir.c_str());
    int status = chosen(args);
    std::fflush(stdout);
    host_exit(status);
}
