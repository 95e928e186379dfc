// Fuzz target of the vesk command line: the input, split at NUL bytes, is
// the arguments after the program's name, read as the program reads them
// in a small tree (drive C: is one directory of it, and the working
// directory; the runtime directory an empty one, and /run hidden; standard
// input no terminal). The first argument asks for --help, --version, vesk attach, or
// else the door, and:
// - the door takes the first argument whole as its configuration file, or
//   refuses one longer than the host's path limit with status 1 and its
//   line; a file that is not there is said in exactly one line on standard
//   error, and then the door goes on;
// - vesk attach ends with 0 for --help and --list, 2 with its usage for
//   an argument too many, an option it does not know or an empty argument,
//   and otherwise 1 with exactly one line on standard error, which names
//   the socket vesk-nodeN.sock of the node the digits write (no other), or
//   says there is no such node past 65535.
// A configuration file name that would name a place outside the tree is not
// tried.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/attach.h"
#include "app/command_line.h"
#include "app/language_door.h"
#include "door/config.h"
#include "fuzz/fuzz_command.h"

using namespace vesk;

namespace fs = std::filesystem;

namespace {

// vesk attach looks for sockets in /run/vesk too, where doors of this
// machine (other tests) may have theirs, and --list would greet them: the
// target sees an empty /run of its own, in a mount namespace of its own.
// Where it cannot have one (not root), it tries nothing that searches.
bool searches_alone = false;

bool hide_the_machines_run()
{
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") == 0;
}

void set_up_once()
{
    if (!fuzz_make_command_tree()) return;
    searches_alone = hide_the_machines_run();
    fs::create_directories(fuzz_tree.drive_c + "/DOORS");
    fuzz_write_file(fuzz_tree.drive_c + "/DOORS/VESK.CFG", reinterpret_cast<const uint8_t*>("BBSDir C:\\NODE1\r\n"), 17);
    fs::create_directories(fuzz_directory + "/run");
    chmod((fuzz_directory + "/run").c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", (fuzz_directory + "/run").c_str(), 1);
    // Attaching needs a terminal: none here, so no socket a path names is
    // ever reached.
    const int none = open("/dev/null", O_RDONLY);
    dup2(none, 0);
    close(none);
}

bool one_line(const std::string& text, const std::string& start)
{
    return text.rfind(start, 0) == 0 && text.find('\n') == text.size() - 1;
}

void run_door(std::vector<char*>& argv)
{
    config_name_arg[0] = 'x';
    const int argc = int(argv.size() - 1);
    const int status = fuzz_run_captured([&] {
        app_read_command_line(argc, argv.data());
        return -1;
    });
    const std::string name = argc > 1 ? argv[1] : "";
    const std::string out = fuzz_contents(fuzz_tree.output_path), errors = fuzz_contents(fuzz_tree.errors_path);
    if (name.size() > size_t(app_config_name_size - 1)) {
        const std::string line =
            "Configuration file name too long (at most 4095 characters): " + name.substr(0, 400) + "\n";
        if (status != 1 || out != line || errors != line) fuzz_fail("a name too long, refused: " + out);
        return;
    }
    if (status != -1) fuzz_fail("the door ended on its command line");
    if (name != config_name_arg) fuzz_fail("the configuration file's name is not the argument");
    const bool missing = !name.empty() && door_config_file_state(name.c_str()) == ConfigFileState::missing;
    const std::string said =
        missing ? "Configuration file not found, going on without it: " + name.substr(0, 400) + "\n" : "";
    if (!out.empty() || errors != said) fuzz_fail("what the door said of its file: " + errors);
}

// Whether vesk attach with these arguments looks in the runtime
// directories: --list, no argument, or a node number.
bool searches(const std::vector<char*>& argv)
{
    const int argc = int(argv.size() - 1);
    int arguments = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help") return false;
        if (word == "--list") return true;
        if (word.empty() || word[0] == '-' || ++arguments > 1) return false;
    }
    return arguments == 0 || std::string(argv[2]).find_first_not_of("0123456789") == std::string::npos;
}

void attach(std::vector<char*>& argv)
{
    if (!searches_alone && searches(argv)) return;
    const int argc = int(argv.size() - 1);
    const int status = fuzz_run_captured([&] { return attach_main(argc - 2, argv.data() + 2); });
    const std::string out = fuzz_contents(fuzz_tree.output_path), errors = fuzz_contents(fuzz_tree.errors_path);
    const char* argument = nullptr;
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "--list") {
            if (status != 0 || !errors.empty()) fuzz_fail(word + " failed");
            if (word == "--help" && out.rfind("Usage: vesk attach", 0) != 0) fuzz_fail("--help without the usage");
            return;
        }
        if (argument || word.empty() || word[0] == '-') {
            if (status != 2 || errors.rfind("Usage: vesk attach", 0) != 0 || !out.empty())
                fuzz_fail("a wrong argument without the usage");
            return;
        }
        argument = argv[i];
    }
    if (status != 1 || !out.empty() || !one_line(errors, "vesk attach: "))
        fuzz_fail("a failure without its one line: " + errors);
    const std::string word = argument ? argument : "";
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos) return;
    const std::string digits = word.substr(std::min(word.find_first_not_of('0'), word.size() - 1));
    const long node = digits.size() <= 5 ? std::stol(digits) : attach_last_node + 1L;
    if (node > attach_last_node) {
        if (errors.rfind("vesk attach: there is no node ", 0) != 0) fuzz_fail("a node past the last: " + errors);
    } else if (errors != "vesk attach: node " + word + " offers no console (no vesk-node" + std::to_string(node) +
                            ".sock found)\n") {
        fuzz_fail("the node's socket: " + errors);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    set_up_once();
    std::vector<std::string> words = fuzz_words(data, size, 8);
    if (size == 0) words.clear();
    static char program[] = "vesk";
    std::vector<char*> argv = fuzz_argv(program, words);
    const int argc = int(argv.size() - 1);

    const std::string first = argc > 1 ? argv[1] : "";
    VeskAsk expected = VeskAsk::door;
    if (argc > 1 && first == "--help") expected = VeskAsk::help;
    if (argc > 1 && first == "--version") expected = VeskAsk::version;
    if (argc > 1 && first == "attach") expected = VeskAsk::attach;
    const VeskAsk asked = vesk_command(argc, argv.data());
    if (asked != expected) fuzz_fail("the first argument asks for something else");
    if (chdir(fuzz_tree.drive_c.c_str()) != 0) std::abort();
    if (asked == VeskAsk::attach) attach(argv);
    if (asked == VeskAsk::door && (argc < 2 || fuzz_stays_inside(first, fuzz_tree.drive_c))) run_door(argv);
    if (chdir(fuzz_tree.started_in.c_str()) != 0) std::abort();
    return 0;
}
