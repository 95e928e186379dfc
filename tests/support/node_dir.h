// A BBS node in a fresh temporary directory, for the whole-program tests.
//
// The directory stands for drive C: (run the door with DOOR_DRIVE_C set to
// root(), as DoorProcess does). Inside it:
//   NODE1/        the node directory (C:\NODE1), where the door runs
//   NODE1/NWORK/  DOORS.TMP and LANGUAGE.MNU
//   MAIN/         the main BBS directory (C:\MAIN)
//   MAIN/MWORK/   the main directory's record files, created by the door
// The constructor makes only the directories; the set_ helpers write files,
// and make_local_node() writes a complete node for a local session.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class NodeDir {
public:
    NodeDir();
    ~NodeDir();
    NodeDir(const NodeDir&) = delete;
    NodeDir& operator=(const NodeDir&) = delete;

    const std::string& root() const { return root_; }
    std::string node() const { return root_ + "/NODE1"; }   // host path
    std::string main() const { return root_ + "/MAIN"; }
    static constexpr const char* dos_node = "C:\\NODE1";
    static constexpr const char* dos_main = "C:\\MAIN\\";
    // Host path of a file given relative to the root ("NODE1/NWORK/DOORS.TMP").
    std::string path(const std::string& relative) const { return root_ + "/" + relative; }

    void write_file(const std::string& relative, const std::string& bytes) const;
    std::string read_file(const std::string& relative) const;  // "" when missing
    bool exists(const std::string& relative) const;
    void remove(const std::string& relative) const;

    // SYSDAT2.DAT: 256 bytes, main_dir at offset 0, the rest zero.
    void set_sysdat2(const std::string& main_dir = dos_main) const;
    // NWORK/DOORS.TMP with exactly these bytes.
    void set_doors_tmp(const std::string& bytes) const;
    // NWORK/LANGUAGE.MNU: each line ended with CR LF.
    void set_languages(const std::vector<std::string>& lines) const;
    // NODE1/VESK.CFG (or another name): each line ended with CR LF.
    void set_config(const std::vector<std::string>& lines,
                    const std::string& name = "VESK.CFG") const;
    // A drop file or any other file of the node directory.
    void set_node_file(const std::string& name, const std::string& bytes) const;

    // Hands the whole tree to a user and group (needs root), so that a door
    // run as that user meets the permissions a test sets.
    void give_to(int uid, int gid) const;

    // The 42 bytes make_local_node() stores in DOORS.TMP: 0x11 to 0x3A with
    // every flag byte set, so that what a save changes shows.
    static std::string sample_doors_tmp();
    // SYSDAT2.DAT, DOORS.TMP (sample_doors_tmp), the languages, and a VESK.CFG
    // with LocalMode and BBSDir C:\NODE1.
    void make_local_node(const std::vector<std::string>& languages) const;

private:
    std::string root_;
};
