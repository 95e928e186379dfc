// Fuzz target of DOOR_SCREEN_DUMP: the file the local screen is written to.
// The input is what lies at the name before the dump and at the name with
// ".tmp" (nothing, a file, a link to a file elsewhere, a directory, a link
// to nowhere: a byte each), then the name up to a NUL (taken inside a work
// directory that holds a directory "sub"; a name with a ".." part is not
// tried), then the screen's bytes. Whatever the name:
// - the file elsewhere that a link points at never changes;
// - a dump that succeeds leaves at the name a plain file of exactly the
//   screen's 4000 bytes, and nothing at the temporary name;
// - one that fails leaves the name as it was, and at the temporary name
//   nothing, or the directory that was there;
// - nothing else in the work directory changes.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "fuzz/fuzz_files.h"
#include "platform/console/screen_dump.h"
#include "platform/pc/video.h"

using namespace vesk;

namespace fs = std::filesystem;

namespace {

std::string work, victim;
const std::string victim_bytes = "the file a link points at";




void lay(const std::string& path, uint8_t kind)
{
    switch (kind % 5) {
    case 1: fuzz_write_file(path, reinterpret_cast<const uint8_t*>("old"), 3); break;
    case 2: symlink(victim.c_str(), path.c_str()); break;
    case 3: mkdir(path.c_str(), 0755); break;
    case 4: symlink((work + "/nowhere").c_str(), path.c_str()); break;
    default: break;
    }
}

bool climbs(const std::string& name)
{
    return name == ".." || name.rfind("../", 0) == 0 || name.find("/../") != std::string::npos ||
           (name.size() >= 3 && name.compare(name.size() - 3, 3, "/..") == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fuzz_make_directory()) {
        work = fuzz_directory + "/work";
        victim = fuzz_directory + "/victim";
    }
    if (size < 2) return 0;
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data + 2, 0, size - 2));
    const size_t name_end = end ? size_t(end - data) : size;
    std::string name(reinterpret_cast<const char*>(data + 2), name_end - 2);
    while (!name.empty() && name[0] == '/') name.erase(0, 1);
    if (climbs(name)) return 0;

    std::error_code ignored;
    fs::remove_all(work, ignored);
    fs::create_directories(work + "/sub");
    fuzz_write_file(victim, reinterpret_cast<const uint8_t*>(victim_bytes.data()), victim_bytes.size());
    const std::string path = work + "/" + name, temporary = path + ".tmp";
    lay(path, data[0]);
    lay(temporary, data[1]);
    uint8_t* screen = video_memory();
    for (size_t i = 0; i < size_t(video_page_bytes); ++i)
        screen[i] = name_end + 1 < size ? data[name_end + 1 + i % (size - name_end - 1)] : uint8_t(i);
    const std::string screen_bytes(reinterpret_cast<const char*>(screen), video_page_bytes);

    std::map<std::string, std::string> before = fuzz_snapshot({work});
    const std::string at_path = fuzz_what_is_at(path), at_temporary = fuzz_what_is_at(temporary);
    const bool written = screen_dump_write(path.c_str());
    std::map<std::string, std::string> after = fuzz_snapshot({work});

    if (fuzz_read_file(victim) != victim_bytes) fuzz_fail("the file a link points at changed");
    if (written) {
        if (fuzz_what_is_at(path) != "file " + screen_bytes) fuzz_fail("the dump is not the screen");
        if (!fuzz_what_is_at(temporary).empty()) fuzz_fail("the temporary file was left");
    } else {
        if (fuzz_what_is_at(path) != at_path) fuzz_fail("a failed dump changed what was at the name");
        const std::string left = fuzz_what_is_at(temporary);
        if (!left.empty() && !(left == "directory" && at_temporary == "directory"))
            fuzz_fail("a failed dump left something at the temporary name");
    }
    // The name and the temporary name are the only entries that may change
    // (a name with "." parts or doubled slashes spells them otherwise).
    for (auto* entries : {&before, &after}) {
        entries->erase(fs::path(path).lexically_normal().string());
        entries->erase(fs::path(temporary).lexically_normal().string());
        for (auto it = entries->begin(); it != entries->end();)
            it = it->first.rfind(fs::path(path).lexically_normal().string() + "/", 0) == 0 ? entries->erase(it) : ++it;
    }
    if (before != after) fuzz_fail("an entry other than the dump's changed");
    return 0;
}
