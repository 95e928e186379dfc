// Fuzz target of the bbsdata command's arguments: the input, split at NUL
// bytes, is the argument list, run in a small BBS tree (drive C: is one
// directory of it; the working directory another) by the command's own
// main. The command ends with status 0, 1 or 2, and every failure says one
// line on standard error that begins "bbsdata: ". An argument that would
// name a place outside the tree (the command writes where it is told) is
// not run: the DOS path target checks that translation.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_command.h"

using namespace vesk;

int bbsdata_main(int argc, char** argv);

namespace {

void set_up_once()
{
    if (!fuzz_make_command_tree()) return;
    std::filesystem::create_directories(fuzz_tree.drive_c + "/NODE1/NWORK");
    std::filesystem::create_directories(fuzz_tree.drive_c + "/MAIN/MWORK");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    set_up_once();
    std::vector<std::string> words = fuzz_words(data, size, 8);
    for (const std::string& word : words)
        if (!fuzz_stays_inside(word, fuzz_tree.drive_c)) return 0;
    static char program[] = "bbsdata";
    std::vector<char*> argv = fuzz_argv(program, words);
    if (chdir(fuzz_tree.drive_c.c_str()) != 0) std::abort();
    const int status = fuzz_run_captured([&] { return bbsdata_main(int(argv.size() - 1), argv.data()); });
    if (chdir(fuzz_tree.started_in.c_str()) != 0) std::abort();
    if (status < 0 || status > 2) fuzz_fail("status " + std::to_string(status));
    const std::string errors = fuzz_contents(fuzz_tree.errors_path);
    if (status != 0 && (errors.rfind("bbsdata: ", 0) != 0 || errors.find('\n') != errors.size() - 1))
        fuzz_fail("a failure without its one line: " + errors);
    return 0;
}
