// Fuzz target of the bbsdata command's arguments: the input, split at NUL
// bytes, is the argument list, run in a small BBS tree (drive C: is one
// directory of it; the working directory another) by the command's own
// main. The command ends with status 0, 1 or 2, and every failure says one
// line on standard error that begins "bbsdata: ". An argument that would
// name a place outside the tree (the command writes where it is told) is
// not run: the DOS path target checks that translation.
#include <fcntl.h>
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

#include "fuzz/fuzz_files.h"
#include "platform/dos/dos_path.h"
#include "platform/host/process.h"

using namespace vesk;

int bbsdata_main(int argc, char** argv);

namespace fs = std::filesystem;

namespace {

std::string drive_c, started_in, output_path, errors_path;

struct Ended {
    int status;
};

void set_up_once()
{
    if (!fuzz_make_directory()) return;
    started_in = fs::current_path().string();
    drive_c = fuzz_directory + "/c";
    fs::create_directories(drive_c + "/NODE1/NWORK");
    fs::create_directories(drive_c + "/MAIN/MWORK");
    output_path = fuzz_directory + "/stdout";
    errors_path = fuzz_directory + "/stderr";
    char name[] = "DOOR_DRIVE_X";
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        name[sizeof name - 2] = letter;
        unsetenv(name);
    }
    setenv("DOOR_DRIVE_C", drive_c.c_str(), 1);
    host_set_exit_handler([](int status) { throw Ended{status}; });
}

// Whether the word, as a host path or a DOS path, stays inside the tree.
bool stays_inside(const std::string& word)
{
    const fs::path tree = fs::path(fuzz_directory).lexically_normal();
    std::string host;
    if (!word.empty() && word[0] == '/')
        host = word;
    else if (!dos_host_path(word.c_str(), host))
        return true;  // a drive that is not mapped names nothing
    const fs::path placed = (fs::path(drive_c) / host).lexically_normal();
    auto p = placed.begin();
    for (auto t = tree.begin(); t != tree.end(); ++t, ++p)
        if (!t->empty() && (p == placed.end() || *p != *t)) return false;
    return true;
}

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the command with standard output and error in files; its status.
int run(std::vector<std::string>& words)
{
    std::vector<char*> argv;
    static char program[] = "bbsdata";
    argv.push_back(program);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    const int saved_out = dup(1), saved_err = dup(2);
    const int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    close(out);
    close(err);
    int status;
    try {
        status = bbsdata_main(int(argv.size() - 1), argv.data());
    } catch (const Ended& ended) {
        status = ended.status;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
    return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    set_up_once();
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size && words.size() <= 8; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += char(data[i]);
    }
    for (const std::string& word : words)
        if (!stays_inside(word)) return 0;
    if (chdir(drive_c.c_str()) != 0) std::abort();
    const int status = run(words);
    if (chdir(started_in.c_str()) != 0) std::abort();
    if (status < 0 || status > 2) fuzz_fail("status " + std::to_string(status));
    const std::string errors = contents(errors_path);
    if (status != 0 && (errors.rfind("bbsdata: ", 0) != 0 || errors.find('\n') != errors.size() - 1))
        fuzz_fail("a failure without its one line: " + errors);
    return 0;
}
