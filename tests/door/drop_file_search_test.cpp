// Choosing the drop file: the node's own DORINFOx.DEF, the newest file of a
// directory, the order of directories, and bbs_dir naming the file itself.
#include <sys/stat.h>

#include <sys/wait.h>
#include <unistd.h>

#include "door/runtime.h"
#include "tests/door/drop_file_fixture.h"

using namespace vesk;

namespace drop_test {
namespace {

using SearchTest = DropFileTest;

bool ends_with(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(SearchTest, JoinPathAndEndsWith)
{
    EXPECT_EQ(door_join_path("C:\\BBS", "DOOR.SYS"), "C:\\BBS\\DOOR.SYS");
    EXPECT_EQ(door_join_path("C:\\BBS\\", "DOOR.SYS"), "C:\\BBS\\DOOR.SYS");
    EXPECT_EQ(door_join_path("/bbs/", "DOOR.SYS"), "/bbs/DOOR.SYS");
    EXPECT_EQ(door_join_path("", "DOOR.SYS"), "DOOR.SYS");
    std::string long_dir(300, 'd');
    EXPECT_LT(door_join_path(long_dir.c_str(), "DOOR.SYS").size(), 256u);

    EXPECT_TRUE(door_ends_with("C:\\BBS\\door.sys", "DOOR.SYS"));
    EXPECT_TRUE(door_ends_with("DOOR.SYS", "DOOR.SYS"));
    EXPECT_FALSE(door_ends_with("OR.SYS", "DOOR.SYS"));
    EXPECT_FALSE(door_ends_with("C:\\BBS\\DOOR.SYX", "DOOR.SYS"));
}

// The node's own name: digits, then letters from node 10 to 35, then
// DORINFO1.DEF; a directory holding only that name gives a DORINFOx.DEF read.
TEST_F(SearchTest, NodeOwnDorinfoName)
{
    struct Case {
        uint16_t node;
        const char* name;
    };
    for (Case c : {Case{3, "DORINFO3.DEF"}, Case{10, "DORINFOA.DEF"}, Case{35, "DORINFOZ.DEF"},
                   Case{36, "DORINFO1.DEF"}}) {
        SCOPED_TRACE(c.node);
        fs::remove_all(path("n"));
        write(std::string("n/") + c.name, crlf(dorinfo_def()));
        if (c.node == 36) write("n/DORINFO[.DEF", crlf(dorinfo_def()));  // 36 + 55 is no name of its own
        fresh_control();
        door.node_number = c.node;
        use_bbs_dir("n");
        ASSERT_TRUE(door_read_drop_file());
        EXPECT_STREQ(door_rt.info_file_names[0], c.name);
        EXPECT_TRUE(ends_with(door.info_file_path, c.name)) << door.info_file_path;
        EXPECT_EQ(door.info_type, info_dorinfo);
    }
}

TEST_F(SearchTest, OwnDorinfoBeatsDorinfo1WhateverTheDates)
{
    write("DORINFO3.DEF", crlf(dorinfo_def()));
    write("DORINFO1.DEF", crlf(dorinfo_def()));
    stamp("DORINFO3.DEF", 1, 8);
    stamp("DORINFO1.DEF", 20, 8);
    door.node_number = 3;
    use_bbs_dir();
    ASSERT_TRUE(door_read_drop_file());
    EXPECT_TRUE(ends_with(door.info_file_path, "DORINFO3.DEF")) << door.info_file_path;
}

// The newest file wins; on equal date and time the lower index stays.
TEST_F(SearchTest, NewestFileByDateAndTime)
{
    struct Case {
        int door_sys_day, door_sys_hour, chain_day, chain_hour;
        const char* expected;
    };
    const Case cases[] = {
        {2, 8, 1, 23, "DOOR.SYS"},   // later date
        {1, 9, 1, 8, "DOOR.SYS"},    // same date, later time
        {1, 8, 1, 9, "CHAIN.TXT"},   // same date, CHAIN.TXT later
        {1, 8, 1, 8, "CHAIN.TXT"},   // tie: the lower index
    };
    write("DOOR.SYS", crlf(door_sys_31()));
    write("CHAIN.TXT", crlf(chain_txt()));
    const char* const names[6] = {"DORINFO3.DEF", "DORINFO1.DEF", "CHAIN.TXT",
                                  "SFDOORS.DAT",  "DOOR.SYS",     "CALLINFO.BBS"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        stamp("DOOR.SYS", c.door_sys_day, c.door_sys_hour);
        stamp("CHAIN.TXT", c.chain_day, c.chain_hour);
        char out[120] = "";
        uint8_t index = door_search_dir(names, 6, out, dir_.c_str());
        EXPECT_EQ(index, std::string(c.expected) == "DOOR.SYS" ? 4 : 2);
        EXPECT_TRUE(ends_with(out, c.expected)) << out;
    }

    // DOOR32.SYS is one more name of the search: the newest wins, and it
    // keeps the last index on a tie.
    const char* const with_door32[7] = {"DORINFO3.DEF", "DORINFO1.DEF", "CHAIN.TXT",  "SFDOORS.DAT",
                                        "DOOR.SYS",     "CALLINFO.BBS", "DOOR32.SYS"};
    write("DOOR32.SYS", crlf(door32_sys()));
    for (int day : {3, 2}) {
        stamp("DOOR32.SYS", day, 8);
        stamp("DOOR.SYS", 2, 8);
        stamp("CHAIN.TXT", 1, 8);
        char out32[120] = "";
        EXPECT_EQ(door_search_dir(with_door32, 7, out32, dir_.c_str()), day == 3 ? 6 : 4) << day;
    }
    use_bbs_dir();
    stamp("DOOR32.SYS", 3, 8);
    ASSERT_TRUE(door_read_drop_file());
    EXPECT_EQ(door.info_type, info_door32);
    fs::remove(path("DOOR32.SYS"));
    stamp("DOOR.SYS", 1, 8);

    // A DORINFOx.DEF wins a tie against both.
    write("DORINFO1.DEF", crlf(dorinfo_def()));
    stamp("DORINFO1.DEF", 1, 8);
    char out[120] = "";
    EXPECT_EQ(door_search_dir(names, 6, out, dir_.c_str()), 1);
}

TEST_F(SearchTest, DirectoriesInOrder)
{
    // The current directory holds a newer DOOR.SYS; bbs_dir holds CHAIN.TXT.
    write("cwd/DOOR.SYS", crlf(door_sys_31()));
    write("bbs/CHAIN.TXT", crlf(chain_txt()));
    stamp("cwd/DOOR.SYS", 20, 8);
    stamp("bbs/CHAIN.TXT", 1, 8);
    fs::current_path(path("cwd"));
    use_bbs_dir("bbs");
    ASSERT_TRUE(door_read_drop_file());
    EXPECT_EQ(door.info_type, info_chain_txt);
    EXPECT_STREQ(door.info_file_dir, path("bbs").c_str());

    // bbs_dir empty of drop files: the current directory.
    fs::remove(path("bbs/CHAIN.TXT"));
    fresh_control();
    use_bbs_dir("bbs");
    ASSERT_TRUE(door_read_drop_file());
    EXPECT_EQ(door.info_type, info_door_sys);
    EXPECT_STREQ(door.info_file_dir, ".\\");

    // Nothing there either: the directories of RA, QUICK, PCB and BBS.
    fs::remove(path("cwd/DOOR.SYS"));
    write("pcb/SFDOORS.DAT", crlf(sfdoors_dat(true)));
    write("bbsenv/CHAIN.TXT", crlf(chain_txt()));
    setenv("RA", path("ra").c_str(), 1);
    setenv("PCB", path("pcb").c_str(), 1);
    setenv("BBS", path("bbsenv").c_str(), 1);
    fresh_control();
    use_bbs_dir("bbs");
    ASSERT_TRUE(door_read_drop_file());
    EXPECT_EQ(door.info_type, info_sfdoors);
    EXPECT_STREQ(door.info_file_dir, path("pcb").c_str());

    // A one-name table, as the custom drop file uses it.
    write("pcb/CUSTOM.DAT", "x\r\n");
    const char* one[] = {"CUSTOM.DAT"};
    char out[120] = "";
    EXPECT_EQ(door_find_info_file(one, 1, out, nullptr), 0);
    EXPECT_TRUE(ends_with(out, "CUSTOM.DAT"));

    unsetenv("PCB");
    unsetenv("BBS");
    unsetenv("RA");
    fresh_control();
    use_bbs_dir("bbs");
    EXPECT_FALSE(door_read_drop_file());
    EXPECT_EQ(door_find_info_file(one, 1, out, nullptr), 0xFF);
}

// One listing of the directory finds every name in any case, and the path
// chosen is the name as stored.
TEST_F(SearchTest, NamesInAnyCase)
{
    write("door.sys", crlf(door_sys_31()));
    write("Chain.Txt", crlf(chain_txt()));
    stamp("door.sys", 2, 8);
    stamp("Chain.Txt", 1, 8);
    char out[120] = "";
    EXPECT_EQ(door_search_dir(door_builtin_info_file_names, door_info_file_name_count, out, dir_.c_str()), 4);
    EXPECT_TRUE(ends_with(out, "door.sys")) << out;
    stamp("Chain.Txt", 3, 8);
    EXPECT_EQ(door_search_dir(door_builtin_info_file_names, door_info_file_name_count, out, dir_.c_str()), 2);
    EXPECT_TRUE(ends_with(out, "Chain.Txt")) << out;
    // The exact name is taken before a case variant.
    write("DOOR.SYS", crlf(door_sys_52()));
    stamp("DOOR.SYS", 4, 8);
    EXPECT_EQ(door_search_dir(door_builtin_info_file_names, door_info_file_name_count, out, dir_.c_str()), 4);
    EXPECT_TRUE(ends_with(out, "DOOR.SYS")) << out;
}

TEST_F(SearchTest, BbsDirNamingTheFile)
{
    struct Case {
        const char* name;
        uint8_t type;
        Lines lines;
    };
    const Case cases[] = {
        {"node1/DOOR.SYS", info_door_sys, door_sys_31()},
        {"node1/door.sys", info_door_sys, door_sys_31()},
        {"node1/chain.txt", info_chain_txt, chain_txt()},
        {"node1/SFDOORS.DAT", info_sfdoors, sfdoors_dat(false)},
        {"node1/CALLINFO.BBS", info_callinfo, callinfo_bbs()},
        {"node1/DORINFO7.DEF", info_dorinfo, dorinfo_def()},
        {"node1/door32.sys", info_door32, door32_sys()},
    };
    // A search would find the CHAIN.TXT of the current directory.
    write("cwd/CHAIN.TXT", crlf(chain_txt()));
    fs::current_path(path("cwd"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(path("node1"));
        write(c.name, crlf(c.lines));
        fresh_control();
        door.node_number = 1;
        use_bbs_dir(c.name);
        ASSERT_TRUE(door_read_drop_file());
        EXPECT_EQ(door.info_type, c.type);
        EXPECT_STREQ(door.info_file_path, path(c.name).c_str());
        EXPECT_EQ(door.info_file_dir, path("node1/"));
    }

    // A file of no known name: the search goes on.
    write("node1/DROP.TXT", crlf(door_sys_31()));
    fresh_control();
    use_bbs_dir("node1/DROP.TXT");
    ASSERT_TRUE(door_read_drop_file());
    EXPECT_EQ(door.info_type, info_chain_txt);
    EXPECT_STREQ(door.info_file_dir, ".\\");
}

// bbs_dir naming the drop file: EXITINFO.BBS is the one beside it. Another
// caller's EXITINFO.BBS left in the working directory is neither read nor
// written, and the node's DOOR.SYS is what goes back.
TEST_F(SearchTest, ExitinfoBesideTheNamedFile)
{
    std::string stale(exitinfo_base_size, '\0');
    stale[373] = char(255);  // security 255
    write("cwd/EXITINFO.BBS", stale);
    fs::current_path(path("cwd"));
    Lines lines = door_sys_31();
    lines[18] = "20";
    write("node1/DOOR.SYS", crlf(lines));
    use_bbs_dir("node1/DOOR.SYS");
    ASSERT_TRUE(door_read_drop_file());
    door_read_exitinfo();
    EXPECT_EQ(door.user_record_loaded, 0);
    EXPECT_EQ(door.user_security, 30);
    door.user_time_left = 15;
    door_write_back_drop_file();
    EXPECT_EQ(read("cwd/EXITINFO.BBS"), stale);
    lines[17] = "900";
    lines[18] = "15";
    EXPECT_EQ(read("node1/DOOR.SYS"), crlf(lines));

    // Beside the file it is this caller's record.
    write("node1/EXITINFO.BBS", stale);
    fresh_control();
    use_bbs_dir("node1/DOOR.SYS");
    ASSERT_TRUE(door_read_drop_file());
    door_read_exitinfo();
    EXPECT_EQ(door.user_record_loaded, 1);
    EXPECT_EQ(door.user_security, 255);
}

// The search's listing hands on what it saw of EXITINFO.BBS: a name stored
// in other case is read by it, a directory of that name is none, and a drop
// file named by bbs_dir leaves EXITINFO.BBS to be looked for.
TEST_F(SearchTest, ExitinfoFromTheSearchListing)
{
    std::string record(exitinfo_base_size, '\0');
    record[373] = char(200);  // security 200
    write("node1/DOOR.SYS", crlf(door_sys_31()));
    write("node1/exitinfo.bbs", record);
    use_bbs_dir("node1");
    ExitinfoListing listing;
    ASSERT_TRUE(door_read_drop_file(&listing));
    EXPECT_TRUE(listing.listed);
    EXPECT_STREQ(listing.name, "exitinfo.bbs");
    door_read_exitinfo(&listing);
    EXPECT_EQ(door.user_record_loaded, 1);
    EXPECT_EQ(door.user_security, 200);

    fs::remove(path("node1/exitinfo.bbs"));
    fs::create_directory(path("node1/EXITINFO.BBS"));
    fresh_control();
    use_bbs_dir("node1");
    ASSERT_TRUE(door_read_drop_file(&listing));
    EXPECT_TRUE(listing.listed);
    EXPECT_FALSE(listing.present);
    door_read_exitinfo(&listing);
    EXPECT_EQ(door.user_record_loaded, 0);

    fs::remove(path("node1/EXITINFO.BBS"));
    write("node1/EXITINFO.BBS", record);
    fresh_control();
    use_bbs_dir("node1/DOOR.SYS");
    ASSERT_TRUE(door_read_drop_file(&listing));
    EXPECT_FALSE(listing.listed);
    door_read_exitinfo(&listing);
    EXPECT_EQ(door.user_record_loaded, 1);
}

TEST_F(SearchTest, DirectoryOrPipeIsNotChosen)
{
    fs::create_directories(path("DOOR.SYS"));
    ASSERT_EQ(mkfifo(path("SFDOORS.DAT").c_str(), 0600), 0);  // opening it would block
    write("CHAIN.TXT", crlf(chain_txt()));
    stamp("CHAIN.TXT", 1, 8);
    use_bbs_dir();
    ASSERT_TRUE(door_read_drop_file());
    EXPECT_EQ(door.info_type, info_chain_txt);

    // bbs_dir naming a directory called DOOR.SYS searches inside it.
    fresh_control();
    use_bbs_dir("DOOR.SYS");
    fs::current_path(path("DOOR.SYS"));
    EXPECT_FALSE(door_read_drop_file());
}

TEST_F(SearchTest, UnreadableIsNotChosen)
{
    write("CHAIN.TXT", crlf(chain_txt()));
    stamp("CHAIN.TXT", 1, 8);
    write("SFDOORS.DAT", crlf(sfdoors_dat(true)));
    stamp("SFDOORS.DAT", 20, 8);
    chmod(path("SFDOORS.DAT").c_str(), 0);
    // Root reads a file without read permission: the search then runs in a
    // child that has given up root, so that the permission bites.
    chmod(dir_.c_str(), 0755);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        fresh_control();
        use_bbs_dir();
        if (!door_read_drop_file()) _exit(1);
        _exit(door.info_type == info_chain_txt ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: nothing read, 2: the unreadable file was chosen";
}

}  // namespace
}  // namespace drop_test
