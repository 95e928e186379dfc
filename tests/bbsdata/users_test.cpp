// User files: the name hash and probe rule, index find, insert and rename
// (runs, wrap, full and short indexes, bad names) and the counters.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bbsdata/users.h"
#include "platform/host/little_endian.h"
#include "tests/bbsdata/bbs_fixture.h"

using namespace vesk;

// The values show the rule: the capital letter's code is added to 256 times the hash so far,
// modulo 65521. For "abc" that is 65, then 65 * 256 + 66 = 16706, then 4276803 mod 65521 = 17938.
// The byte 0xFF counts as -1, so a name that begins with it can hash below zero.
TEST(NameHash, FoldsLettersAndCountsFF)
{
    struct Case {
        const char* name;
        int32_t hash;
    } cases[] = {{"abc", 17938}, {"ABC", 17938}, {"a", 65}, {"", 0},
                 {"\xFF", -1}, {"a\xFF", 65 * 256 - 1}, {"[", '['}};
    for (const Case& c : cases) EXPECT_EQ(bbs_name_hash(c.name), c.hash) << c.name;
}

TEST(NameHash, ProbeWrapsAfterTheLastSlot)
{
    EXPECT_EQ(bbs_next_slot(65520), 65521);
    EXPECT_EQ(bbs_next_slot(65521), 1);
}

// The n-th name with the hash: a prefix "N<k>" and two bytes that bring the
// hash to the target (h * 65536 = h * 15 mod 65521).
static std::string name_with_hash(int32_t hash, int n)
{
    // Bytes that would spoil the hash are ruled out: 0 would end the C string, 255 counts as -1,
    // and a to z would be folded to capitals.
    auto usable = [](int32_t c) { return c >= 1 && c <= 254 && !(c >= 'a' && c <= 'z'); };
    for (int k = 0;; ++k) {
        std::string prefix = "N" + std::to_string(k);
        // For hash 17938 and prefix "N0": 20016 * 15 = 300240, and 17938 - 300240 = -282302. The
        // first % keeps the minus sign and gives -20218, so 65521 is added for 45303, the bytes
        // 176 and 247. The outer % brings a value that was not negative back into range.
        int32_t rest = ((hash - bbs_name_hash(prefix.c_str()) * 15) % 65521 + 65521) % 65521;
        if (!usable(rest / 256) || !usable(rest % 256)) continue;
        // n counts down on usable prefixes alone, so a different n gives a different name with the
        // same hash.
        if (n-- > 0) continue;
        prefix.push_back(char(rest / 256));
        prefix.push_back(char(rest % 256));
        return prefix;
    }
}

class IndexTest : public BbsTest {
protected:
    void SetUp() override
    {
        BbsTest::SetUp();
        bbs_index_open(0);
        bbs_index_open(1);
        ASSERT_TRUE(bbs_index_prepare(bbs_users_idx));
        ASSERT_TRUE(bbs_index_prepare(bbs_alias_idx));
    }
    int32_t find(const std::string& name) { return bbs_index_find(bbs_users_idx, name.c_str()); }
    int32_t insert(const std::string& name, uint16_t number)
    {
        return bbs_index_insert(bbs_users_idx, name.c_str(), number);
    }
};

TEST_F(IndexTest, PreparedIndexHasEveryFreeSlot)
{
    EXPECT_EQ(bbs_users_idx.count(), index_slot_count);
    EXPECT_EQ(dirs.read_file("MAIN/MWORK/USERS.IDX"), std::string(4258865, '\0'));
    EXPECT_TRUE(bbs_index_prepare(bbs_users_idx)) << "a full-size index is left as it is";
}

TEST_F(IndexTest, InsertAndFindFollowTheProbe)
{
    EXPECT_EQ(insert("abc", 5), 17939);
    // The collider shares the home of "abc", slot 17939 (hash plus one), so it lands one probe
    // step later and must be told apart by its name.
    std::string collider = name_with_hash(17938, 0);
    ASSERT_NE(collider, "ABC");
    EXPECT_EQ(insert(collider, 6), 17940);
    EXPECT_EQ(find("Abc"), 17939);
    EXPECT_EQ(find(collider), 17940);
    UserIndexEntry entry;
    // The record buffer still holds the slot that the find above matched, so the entry is decoded
    // before the next search.
    index_entry_decode(bbs_users_idx.record.data(), entry);
    EXPECT_EQ(entry.number, 6u);
    EXPECT_EQ(find("nobody"), 0);
    // The stored slot: name, terminator, zeros, number with upper bits zero.
    std::string bytes = dirs.read_file("MAIN/MWORK/USERS.IDX");
    size_t at = size_t(17939 - 1) * 65;
    EXPECT_EQ(bytes.substr(at, 4), std::string("abc\0", 4));
    EXPECT_EQ(le_get_u32(reinterpret_cast<const uint8_t*>(bytes.data()) + at + 61), 5u);
}

TEST_F(IndexTest, ProbeWrapsFromTheLastSlotToTheFirst)
{
    std::string first = name_with_hash(65520, 0), second = name_with_hash(65520, 1);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(insert(first, 1), 65521);
    EXPECT_EQ(insert(second, 2), 1);
    EXPECT_EQ(find(second), 1);
}

// A rename takes the old name out of its slot, and a bare free slot in the middle of a run would
// end the search for names stored past it. So after each rename all stored names are looked up
// again.
TEST_F(IndexTest, RenameKeepsEveryOtherNameFindable)
{
    // Runs of names from a few neighbouring homes, one crossing the wrap.
    std::map<std::string, uint16_t> stored;
    uint16_t number = 1;
    // The homes are slots 1001, 1002, 1004, 65520 and 65521. With six names for each hash, one run
    // fills slots 1001 to 1018 and the other goes from 65520 over the wrap to slot 10.
    for (int32_t hash : {1000, 1001, 1003, 65519, 65520})
        for (int n = 0; n < 6; ++n) {
            std::string name = name_with_hash(hash, n);
            ASSERT_GT(insert(name, number), 0);
            stored[name] = number++;
        }
    std::vector<std::string> names;
    for (const auto& [name, unused] : stored) names.push_back(name);
    int renamed = 0;
    for (const std::string& old_name : names) {
        std::string new_name = "Renamed " + std::to_string(renamed++);
        ASSERT_GT(bbs_index_rename(bbs_users_idx, old_name.c_str(), new_name.c_str()), 0) << old_name;
        stored[new_name] = stored[old_name];
        stored.erase(old_name);
        EXPECT_EQ(find(old_name), 0) << old_name;
        for (const auto& [name, expected] : stored) {
            ASSERT_GT(find(name), 0) << name << " after renaming " << old_name;
            UserIndexEntry entry;
            index_entry_decode(bbs_users_idx.record.data(), entry);
            EXPECT_EQ(entry.number, expected) << name;
        }
    }
    EXPECT_EQ(bbs_index_rename(bbs_users_idx, "absent", "other"), 0);
}

TEST_F(IndexTest, FullIndexEndsTheProbe)
{
    std::string bytes(size_t(index_slot_count) * 65, '\0');
    // One byte occupies a slot, as a slot is free when its name is empty. With no free slot to
    // stop at, the probe must end after one round: find reports absence and insert a failure.
    for (int32_t slot = 0; slot < index_slot_count; ++slot) bytes[size_t(slot) * 65] = '#';
    bbs_at_exit();
    dirs.write_file("MAIN/MWORK/USERS.IDX", bytes);
    bbs_index_open(0);
    EXPECT_EQ(find("absent"), 0);
    EXPECT_EQ(insert("absent", 1), bbs_index_failed);
}

TEST_F(IndexTest, ShortIndexAndBadNamesFailClearly)
{
    // A leading 0xFF makes the hash negative, so there is no valid home slot. The literal is split
    // because the letters abc would otherwise join the hexadecimal escape.
    EXPECT_EQ(find("\xFF" "abc"), bbs_index_failed);
    EXPECT_EQ(insert("\xFF", 1), bbs_index_failed);
    EXPECT_GT(insert("a\xFF", 1), 0);
    ASSERT_GT(insert("Keep", 7), 0);
    EXPECT_EQ(bbs_index_rename(bbs_users_idx, "keep", "\xFF" "x"), bbs_index_failed);
    EXPECT_GT(find("Keep"), 0) << "a refused rename keeps the old entry";
    // An empty name marks a free slot: never stored, never renamed to.
    EXPECT_EQ(insert("", 1), bbs_index_failed);
    EXPECT_EQ(bbs_index_rename(bbs_users_idx, "keep", ""), bbs_index_failed);
    EXPECT_GT(find("Keep"), 0);
    bbs_at_exit();
    // The file ends after 100 slots, while the home of "abc" is slot 17939. This must be a failure
    // and not 0, or a stored user could be taken for absent.
    dirs.write_file("MAIN/MWORK/USERS.IDX", std::string(100 * 65, '\0'));
    bbs_index_open(0);
    EXPECT_EQ(find("abc"), bbs_index_failed);
    EXPECT_EQ(insert("abc", 1), bbs_index_failed);
    EXPECT_FALSE(bbs_index_prepare(bbs_users_idx)) << "a partial index is not overwritten";
    EXPECT_EQ(waited_ms(), 0);
}

// The alias index answers while the user index lacks the name; once both have it, the user index
// wins. A missing name gives -1 here, not 0.
TEST_F(IndexTest, FindUserPrefersTheUserIndex)
{
    ASSERT_GT(bbs_index_insert(bbs_alias_idx, "Sam", 9), 0);
    EXPECT_EQ(bbs_find_user("sam"), 9);
    ASSERT_GT(insert("SAM", 4), 0);
    EXPECT_EQ(bbs_find_user("sam"), 4);
    EXPECT_EQ(bbs_find_user("nobody"), -1);
}

TEST_F(IndexTest, ConferenceCountersStayWithinRange)
{
    bbs_conference_count = 2;
    bbs_users_open();
    bbs_users_spm_open();
    ASSERT_GT(insert("Ann", 3), 0);
    // Sums are held between 0 and 32767: 3 - 5 becomes 0, and 32760 + 10 becomes 32767 instead of
    // wrapping to a negative number.
    struct Case {
        int16_t start, amount, expected;
    } cases[] = {{3, -5, 0}, {3, 2, 5}, {32760, 10, 32767}, {0, -1, 0}};
    // Six records of 13 bytes are three users with two conferences each, so record 6 begins at
    // byte 65. The 0xFF filler shows which bits an update clears.
    std::string spm(13 * 6, char(0xFF));
    for (const Case& c : cases) {
        le_put_u16(reinterpret_cast<uint8_t*>(spm.data()) + 5 * 13 + 8, uint16_t(c.start));
        dirs.write_file("MAIN/MWORK/USERS.SPM", spm);
        ASSERT_TRUE(bbs_adjust_conf_counter("ann", 2, c.amount));  // record (3 - 1) * 2 + 2
        std::string after = dirs.read_file("MAIN/MWORK/USERS.SPM");
        const uint8_t* record = reinterpret_cast<const uint8_t*>(after.data()) + 5 * 13;
        EXPECT_EQ(le_get_i16(record + 8), c.expected) << c.start << " + " << c.amount;
        EXPECT_EQ(record[12], 0x03) << "reserved flag bits cleared";
        EXPECT_EQ(after.substr(0, 5 * 13), spm.substr(0, 5 * 13));
    }
    EXPECT_FALSE(bbs_adjust_conf_counter("nobody", 1, 1));

    // Conferences outside 1 to 2 would reach Ann's neighbours' records.
    std::string before = dirs.read_file("MAIN/MWORK/USERS.SPM");
    // By the record formula, conference 0 would be record 4 and -1 record 3, both of them user
    // 2's, so the range must be checked before a write.
    for (int16_t conference : {0, 3, -1}) {
        EXPECT_FALSE(bbs_adjust_conf_counter("ann", conference, 1)) << conference;
        EXPECT_FALSE(bbs_adjust_conf_counter_all(conference, 1)) << conference;
        bbs_bump_counters("nobody", "ann", conference);
    }
    EXPECT_EQ(dirs.read_file("MAIN/MWORK/USERS.SPM"), before);
}

TEST_F(IndexTest, BumpCountersRaisesBothAndClearsReserved)
{
    bbs_conference_count = 1;
    ASSERT_GT(insert("First", 2), 0);
    ASSERT_GT(bbs_index_insert(bbs_alias_idx, "Second", 1), 0);
    dirs.write_file("MAIN/MWORK/USERS.DAT", std::string(2048, char(0xFF)));
    dirs.write_file("MAIN/MWORK/USERS.SPM", std::string(13, '\0'));
    bbs_users_open();
    bbs_users_spm_open();
    bbs_bump_counters("first", "second", 1);
    std::string users = dirs.read_file("MAIN/MWORK/USERS.DAT");
    const uint8_t* user2 = reinterpret_cast<const uint8_t*>(users.data()) + 1024;
    EXPECT_EQ(le_get_u32(user2 + 448), 0u) << "0xFFFFFFFF + 1";
    EXPECT_EQ(user2[459], 0x03);
    EXPECT_EQ(users.substr(1024 + 460), std::string(1024 - 460, '\0'));
    EXPECT_EQ(users.substr(0, 1024), std::string(1024, char(0xFF)));
    std::string spm = dirs.read_file("MAIN/MWORK/USERS.SPM");
    EXPECT_EQ(le_get_i16(reinterpret_cast<const uint8_t*>(spm.data()) + 8), 1);

    // A false result does not mean that nothing changed: user 1's counter still goes from 1 to 5,
    // while user 2's missing record is reported and not created.
    EXPECT_FALSE(bbs_adjust_conf_counter_all(1, 4)) << "user 2's record is beyond the end";
    spm = dirs.read_file("MAIN/MWORK/USERS.SPM");
    ASSERT_EQ(spm.size(), 13u);
    EXPECT_EQ(le_get_i16(reinterpret_cast<const uint8_t*>(spm.data()) + 8), 5);
}
