// Door exchange, system path, system and node records: what a save keeps
// and clears, the defaults, and node numbering.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "bbsdata/doors_tmp.h"
#include "bbsdata/node.h"
#include "bbsdata/sysdat1.h"
#include "bbsdata/sysdat2.h"
#include "platform/host/little_endian.h"
#include "tests/bbsdata/bbs_fixture.h"

using namespace vesk;

using RecordsTest = BbsTest;

// The bounds-checked at() throws when a file comes out too short, so the test fails instead of
// reading past the end. The cast makes 0xFF compare as 255, where a signed char would give -1.
static uint8_t byte_at(const std::string& bytes, size_t i) { return uint8_t(bytes.at(i)); }

TEST_F(RecordsTest, DoorsTmpSaveChangesOnlyLanguageAndReservedBits)
{
    // Bytes 0x11, 0x12 and so on differ from their neighbours, so a shifted field shows. The
    // language word at 10 and the flag bytes from 32 on are all ones, so every bit that a save
    // clears shows too.
    std::string before(42, '\0');
    for (int i = 0; i < 42; ++i) before[size_t(i)] = char(0x11 + i);
    before[10] = char(0xFF);
    before[11] = char(0xFF);
    for (int i = 32; i < 42; ++i) before[size_t(i)] = char(0xFF);
    // Loaded, changed and saved in three steps, or stored in one.
    for (bool in_one : {false, true}) {
        SCOPED_TRACE(in_one);
        // Written afresh for each route, so that both start from the same bytes.
        dirs.write_file("NODE1/NWORK/DOORS.TMP", before);
        if (in_one) {
            ASSERT_EQ(bbs_doors_tmp_store_language(3), RecordUpdate::done);
        } else {
            ASSERT_TRUE(bbs_doors_tmp_load());
            // The word FF FF reads as a signed 16-bit value, hence -1 and not 65535.
            EXPECT_EQ(bbs_doors_tmp_language(), -1);
            bbs_doors_tmp_set_language(3);
            ASSERT_TRUE(bbs_doors_tmp_save());
        }
        EXPECT_EQ(bbs_doors_tmp_language(), 3);
        bbs_doors_tmp_close();

        std::string after = dirs.read_file("NODE1/NWORK/DOORS.TMP");
        ASSERT_EQ(after.size(), 42u);
        EXPECT_EQ(after.substr(0, 10), before.substr(0, 10));
        // The word is stored low byte first, so 3 becomes 03 00.
        EXPECT_EQ(byte_at(after, 10), 0x03);
        EXPECT_EQ(byte_at(after, 11), 0x00);
        EXPECT_EQ(after.substr(12, 20), before.substr(12, 20));
        EXPECT_EQ(byte_at(after, 32), 0xFF);
        // Of the 80 flag bits the save keeps the low eleven: all eight of byte 32 and three of
        // byte 33 (0xFF & 0x07 = 0x07). Bytes 34 to 41 become zero.
        EXPECT_EQ(byte_at(after, 33), 0x07);
        EXPECT_EQ(after.substr(34), std::string(8, '\0'));
    }
}

TEST_F(RecordsTest, ShortDoorsTmpIsReportedNotWritten)
{
    // Twenty bytes are fewer than the 42 of a record, so the load fails and the one-step store
    // answers not_read without touching the file.
    dirs.write_file("NODE1/NWORK/DOORS.TMP", std::string(20, 'x'));
    EXPECT_FALSE(bbs_doors_tmp_load());
    bbs_doors_tmp_close();
    EXPECT_EQ(bbs_doors_tmp_store_language(3), RecordUpdate::not_read);
    bbs_doors_tmp_close();
    EXPECT_EQ(dirs.read_file("NODE1/NWORK/DOORS.TMP"), std::string(20, 'x'));
}

TEST_F(RecordsTest, SystemPathDefaultAppendsABackslash)
{
    // The backslash is added without looking at what is there: a directory that already ends in
    // one gets a second, and the stored path then ends in two.
    for (std::string node : {std::string("NODE1"), std::string("NODE1\\")}) {
        // The default leaves a present file alone, so the second pass would otherwise see the
        // result of the first.
        dirs.remove("NODE1/SYSDAT2.DAT");
        text_copy(bbs_node_dir, (dirs.root() + "/" + node).c_str());
        bbs_sysdat2_default();
        std::string bytes = dirs.read_file("NODE1/SYSDAT2.DAT");
        ASSERT_EQ(bytes.size(), 256u);
        std::string expected = dirs.root() + "/" + node + "\\";
        EXPECT_EQ(std::string(bytes.c_str()), expected);
        // The comparison above stops at the first zero byte; this one checks that the path is
        // padded with zeros up to 256 bytes.
        EXPECT_EQ(bytes.substr(expected.size()), std::string(256 - expected.size(), '\0'));
        ASSERT_TRUE(bbs_sysdat2_load());
        EXPECT_STREQ(bbs_sysdat2_main_dir(), expected.c_str());
    }
    // An existing file is left alone.
    dirs.write_file("NODE1/SYSDAT2.DAT", std::string(256, 'k'));
    bbs_sysdat2_default();
    EXPECT_EQ(dirs.read_file("NODE1/SYSDAT2.DAT"), std::string(256, 'k'));
    ASSERT_TRUE(bbs_sysdat2_load());
    EXPECT_EQ(std::strlen(bbs_sysdat2_main_dir()), 80u) << "an unterminated field is cut";
}

TEST_F(RecordsTest, NamedNodeFileLivesInNwork)
{
    bbs_nwork_open("X.DAT");
    EXPECT_TRUE(bbs_nwork_file.open_flag);
    EXPECT_TRUE(dirs.exists("NODE1/NWORK/X.DAT"));
    // An 80-character name is refused: no file is left open and the error count goes to 1.
    bbs_nwork_open(std::string(80, 'Y').c_str());
    EXPECT_FALSE(bbs_nwork_file.open_flag);
    EXPECT_EQ(errors, 1);
}

TEST_F(RecordsTest, DefaultSysdat1)
{
    bbs_sysdat1_default();
    std::string bytes = dirs.read_file("MAIN/SYSDAT1.DAT");
    ASSERT_EQ(bytes.size(), 4096u);
    // 0x19 has bits 0, 3 and 4 set.
    EXPECT_EQ(byte_at(bytes, 1461), 0x19);
    EXPECT_EQ(bytes.substr(1462), std::string(4096 - 1462, '\0'));
    struct Text {
        size_t offset;
        const char* text;
    } texts[] = {{0, ""}, {81, "Unnamed BBS"}, {122, "Joe Sysop"}, {183, "ZIP"},
                 {203, "SCAN.EXE %F /ALL /NOMEM"}, {284, "PKZIP.EXE -a -ex %F"},
                 {365, "PKUNZIP.EXE -o %F"}, {1256, "RAR.EXE a %F"}, {1337, "RAR.EXE e %F"},
                 {1418, "01/01/90"}};
    // Each text must end with a zero byte where the table says, so leftovers behind a shorter text
    // would fail here.
    for (const Text& t : texts) EXPECT_STREQ(bytes.c_str() + t.offset, t.text) << t.offset;
    auto word = [&](size_t offset) { return le_get_u16(reinterpret_cast<const uint8_t*>(bytes.data()) + offset); };
    // The word at 1427 counts the nodes set up so far; node set-up raises it.
    EXPECT_EQ(word(1427), 0);
    EXPECT_EQ(word(1437), 60);
    EXPECT_EQ(word(1443), 100);
    EXPECT_EQ(word(1449), 1);
    EXPECT_EQ(word(1455), 0);
}

TEST_F(RecordsTest, SavesClearReservedParts)
{
    dirs.write_file("MAIN/SYSDAT1.DAT", std::string(4096, char(0xFF)));
    dirs.write_file("NODE1/NODE.DAT", std::string(4096, char(0xFF)));
    bbs_sysdat1_open();
    ASSERT_TRUE(bbs_sysdat1.read(1));
    ASSERT_TRUE(bbs_sysdat1_save());
    bbs_node_open();
    ASSERT_TRUE(bbs_node.read(1));
    ASSERT_TRUE(bbs_node_save());
    // Ends the use of both files before their bytes are compared.
    bbs_at_exit();
    std::string sys = dirs.read_file("MAIN/SYSDAT1.DAT");
    // An all-ones record shows the mask: bytes up to 1462 stay, byte 1463 keeps its low three
    // bits, and the rest is cleared.
    EXPECT_EQ(sys.substr(0, 1463), std::string(1463, char(0xFF)));
    EXPECT_EQ(byte_at(sys, 1463), 0x07);
    EXPECT_EQ(sys.substr(1464), std::string(4096 - 1464, '\0'));
    std::string node = dirs.read_file("NODE1/NODE.DAT");
    EXPECT_EQ(node.substr(0, 180), std::string(180, char(0xFF)));
    EXPECT_EQ(byte_at(node, 180), 0x07);
    EXPECT_EQ(node.substr(181), std::string(4096 - 181, '\0'));
}

TEST_F(RecordsTest, NodesAreNumberedFromTheSystemCount)
{
    // Node set-up takes its number from this record, so it has to exist first.
    bbs_sysdat1_default();
    EXPECT_EQ(bbs_node_default(), 1);
    std::string node = dirs.read_file("NODE1/NODE.DAT");
    ASSERT_EQ(node.size(), 4096u);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(node.data());
    EXPECT_STREQ(node.c_str(), "ATS0=0Q0E0M0V1H0S2=43X1^M");
    EXPECT_STREQ(node.c_str() + 134, "ATH1^M");
    // The node's own number, the same value that bbs_node_default returned.
    EXPECT_EQ(le_get_u16(bytes + 159), 1);
    EXPECT_EQ(le_get_u16(bytes + 163), 5);
    EXPECT_EQ(le_get_u32(bytes + 175), 2400u);
    EXPECT_EQ(bytes[179], 0x20);

    // A present NODE.DAT keeps its number and leaves the count alone.
    EXPECT_EQ(bbs_node_default(), 1);
    text_copy(bbs_node_dir, dirs.path("NODE2").c_str());
    std::filesystem::create_directory(dirs.path("NODE2"));
    EXPECT_EQ(bbs_node_default(), 2);
    std::string sys = dirs.read_file("MAIN/SYSDAT1.DAT");
    // Three set-up calls give a count of 2, because the repeated call for NODE1 raised nothing.
    EXPECT_EQ(le_get_u16(reinterpret_cast<const uint8_t*>(sys.data()) + 1427), 2);
    EXPECT_EQ(byte_at(sys, 1461), 0x19);
}

TEST_F(RecordsTest, NodeSetupWithoutSystemRecordFails)
{
    // Zero is the failure answer, as real node numbers start at 1.
    EXPECT_EQ(bbs_node_default(), 0);
    EXPECT_FALSE(dirs.exists("NODE1/NODE.DAT"));
}
