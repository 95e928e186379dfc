// Files for the fuzz targets that read from disk: one temporary directory,
// made at the first run and removed when the fuzzer ends, a writer that
// puts a run's bytes into a file whole, and the test whether a path stays
// inside the directory. And the end of a run whose property failed, which
// names the property.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>

#include "platform/dos/dos_path.h"

// The directory; empty until fuzz_make_directory has run.
inline std::string fuzz_directory;

// Makes the directory once; true on the first call.
inline bool fuzz_make_directory()
{
    if (!fuzz_directory.empty()) return false;
    char pattern[] = "/tmp/vesk-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    fuzz_directory = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(fuzz_directory, ignored);
    });
    return true;
}

inline bool fuzz_write_file(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// Whether the word, as a host path or a DOS path (drive C: mapped to
// drive_c), names a place inside the directory.
inline bool fuzz_stays_inside(const std::string& word, const std::string& drive_c)
{
    const std::filesystem::path tree = std::filesystem::path(fuzz_directory).lexically_normal();
    std::string host;
    if (!word.empty() && word[0] == '/')
        host = word;
    else if (!vesk::dos_host_path(word.c_str(), host))
        return true;  // a drive that is not mapped names nothing
    const std::filesystem::path placed = (std::filesystem::path(drive_c) / host).lexically_normal();
    auto p = placed.begin();
    for (auto t = tree.begin(); t != tree.end(); ++t, ++p)
        if (!t->empty() && (p == placed.end() || *p != *t)) return false;
    return true;
}

[[noreturn]] inline void fuzz_fail(const std::string& what)
{
    std::fprintf(stderr, "property failed: %s\n", what.c_str());
    std::abort();
}

// A file's bytes, "" when it cannot be read.
inline std::string fuzz_read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// What lies at a path: its kind and, for a file its bytes, for a link its
// target; "" when nothing does.
inline std::string fuzz_what_is_at(const std::string& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return "";
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t n = readlink(path.c_str(), target, sizeof target);
        return "link " + std::string(target, size_t(std::max<ssize_t>(n, 0)));
    }
    if (S_ISDIR(st.st_mode)) return "directory";
    if (S_ISSOCK(st.st_mode)) return "socket";
    if (S_ISREG(st.st_mode)) return "file " + fuzz_read_file(path);
    return "other";
}

// Every entry below the directories given, with what lies there.
inline std::map<std::string, std::string> fuzz_snapshot(std::initializer_list<std::string> tops)
{
    std::map<std::string, std::string> entries;
    std::error_code ignored;
    for (const std::string& top : tops)
        for (auto it = std::filesystem::recursive_directory_iterator(top, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
            entries[it->path().string()] = fuzz_what_is_at(it->path().string());
    return entries;
}
