// For the fuzz targets of a program's command line: a small tree in the
// fuzz directory whose directory "c" is drive C: (no other drive mapped),
// files for standard output and error, the input split into arguments,
// and the program's main run with its output in those files.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "platform/host/process.h"

struct FuzzCommandTree {
    std::string drive_c, started_in, output_path, errors_path;
};
inline FuzzCommandTree fuzz_tree;

// What a target's exit handler throws (host_set_exit_handler), so that a
// main that ends the program comes back with its status.
struct FuzzEnded {
    int status;
};

// Runs the call with standard output and error written to the tree's two
// files; what it returns, or the status of the FuzzEnded it throws.
template <typename Call>
int fuzz_run_captured(Call call)
{
    std::fflush(stdout);
    std::fflush(stderr);
    const int saved_out = dup(1), saved_err = dup(2);
    const int out = open(fuzz_tree.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(fuzz_tree.errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    close(out);
    close(err);
    int status;
    try {
        status = call();
    } catch (const FuzzEnded& ended) {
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

// Makes the tree once, and has host_exit throw FuzzEnded; true the first
// time.
inline bool fuzz_make_command_tree()
{
    if (!fuzz_make_directory()) return false;
    fuzz_tree.started_in = std::filesystem::current_path().string();
    fuzz_tree.drive_c = fuzz_directory + "/c";
    std::filesystem::create_directories(fuzz_tree.drive_c);
    fuzz_tree.output_path = fuzz_directory + "/stdout";
    fuzz_tree.errors_path = fuzz_directory + "/stderr";
    char name[] = "DOOR_DRIVE_X";
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        name[sizeof name - 2] = letter;
        unsetenv(name);
    }
    setenv("DOOR_DRIVE_C", fuzz_tree.drive_c.c_str(), 1);
    vesk::host_set_exit_handler([](int status) { throw FuzzEnded{status}; });
    return true;
}

// The input split at NUL bytes into at most most arguments.
inline std::vector<std::string> fuzz_words(const uint8_t* data, size_t size, size_t most)
{
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size && words.size() <= most; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += char(data[i]);
    }
    return words;
}

// The program's name, then the words, then a null: an argv.
inline std::vector<char*> fuzz_argv(char* program, std::vector<std::string>& words)
{
    std::vector<char*> argv{program};
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}

inline std::string fuzz_contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
