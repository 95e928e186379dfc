// The node-directory builder of the whole-program tests.
#include "tests/support/node_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

// Makes the directory that root_ names for the object's whole life. mkdtemp replaces the X's
// inside pattern itself, so pattern holds the real name afterwards. root_ must be set before the
// loop, because path() builds on it, and each parent stands before its child, because
// create_directory makes one level only.
NodeDir::NodeDir()
{
    std::string pattern = (fs::temp_directory_path() / "vesk-node-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    for (const char* dir : {"NODE1", "NODE1/NWORK", "MAIN", "MAIN/MWORK"})
        fs::create_directory(path(dir));
}

NodeDir::~NodeDir()
{
    // Errors are collected here and not thrown, since an exception leaving a destructor would end
    // the test program.
    std::error_code ignored;
    // A test may have taken the write permission away.
    for (auto& entry : fs::recursive_directory_iterator(root_, ignored))
        if (entry.is_directory(ignored)) chmod(entry.path().c_str(), 0755);
    // The iterator visits what lies below the root but not the root itself.
    chmod(root_.c_str(), 0755);
    fs::remove_all(root_, ignored);
}

void NodeDir::write_file(const std::string& relative, const std::string& bytes) const
{
    std::ofstream out(path(relative), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open ends here too, since writing to an unopened stream puts it into an error
    // state.
    if (!out) throw std::runtime_error("cannot write " + path(relative));
}

std::string NodeDir::read_file(const std::string& relative) const
{
    std::ifstream in(path(relative), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool NodeDir::exists(const std::string& relative) const
{
    std::error_code ignored;
    return fs::exists(path(relative), ignored);
}

void NodeDir::remove(const std::string& relative) const
{
    std::error_code ignored;
    fs::remove_all(path(relative), ignored);
}

void NodeDir::set_sysdat2(const std::string& main_dir) const
{
    std::string record(256, '\0');
    // Replaces as many zero bytes as it puts in, at most 80, so the record keeps its 256 bytes: an
    // 8-character path replaces 8 bytes, a 100-character one is cut to 80.
    record.replace(0, main_dir.size() < 80 ? main_dir.size() : 80, main_dir, 0, 80);
    write_file("NODE1/SYSDAT2.DAT", record);
}

void NodeDir::set_doors_tmp(const std::string& bytes) const
{
    write_file("NODE1/NWORK/DOORS.TMP", bytes);
}

static std::string crlf_lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

void NodeDir::set_languages(const std::vector<std::string>& lines) const
{
    write_file("NODE1/NWORK/LANGUAGE.MNU", crlf_lines(lines));
}

void NodeDir::set_config(const std::vector<std::string>& lines, const std::string& name) const
{
    write_file("NODE1/" + name, crlf_lines(lines));
}

void NodeDir::set_node_file(const std::string& name, const std::string& bytes) const
{
    write_file("NODE1/" + name, bytes);
}

void NodeDir::give_to(int uid, int gid) const
{
    std::error_code ignored;
    // mkdtemp makes the directory with mode 0700, which would keep other users from entering it.
    chmod(root_.c_str(), 0755);
    if (chown(root_.c_str(), uid, gid) != 0) return;
    for (auto& entry : fs::recursive_directory_iterator(root_, ignored))
        if (chown(entry.path().c_str(), uid, gid) != 0) return;
}

std::string NodeDir::sample_doors_tmp()
{
    std::string record(42, '\0');
    // Bytes 0 to 31 count up from 0x11 to 0x30 (0x11 + 31), and bytes 32 to 41 are 0xFF.
    for (int i = 0; i < 32; ++i) record[i] = static_cast<char>(0x11 + i);
    for (int i = 32; i < 42; ++i) record[i] = static_cast<char>(0xFF);
    return record;
}

void NodeDir::make_local_node(const std::vector<std::string>& languages) const
{
    set_sysdat2();
    set_doors_tmp(sample_doors_tmp());
    set_languages(languages);
    set_config({"LocalMode", std::string("BBSDir ") + dos_node});
}
