// The who's-on queues: order, the ring's wrap, a full ring, damaged
// indexes, and the reserved bytes cleared on every save.
#include <gtest/gtest.h>

#include <string>

#include "bbsdata/whoson.h"
#include "platform/host/little_endian.h"
#include "tests/bbsdata/bbs_fixture.h"

using namespace vesk;

class WhosOnTest : public BbsTest {
protected:
    const char* file = "MAIN/MWORK/WHOSON.DAT";
    // Two records: record 1 untouched filler, record 2 the one under test.
    void set_record2(uint16_t head, uint16_t tail, char fill = '\x5A')
    {
        std::string bytes(2 * whoson_record_size, fill);
        auto* r = reinterpret_cast<uint8_t*>(bytes.data()) + whoson_record_size;
        le_put_u16(r + whoson_field::head.offset, head);
        le_put_u16(r + whoson_field::tail.offset, tail);
        dirs.write_file(file, bytes);
    }
    std::string record(int n) { return dirs.read_file(file).substr(size_t(n - 1) * whoson_record_size, whoson_record_size); }
    uint16_t field(int n, RecordField f) { return le_get_u16(reinterpret_cast<const uint8_t*>(record(n).data()) + f.offset); }
    void expect_reserved_zero(int n)
    {
        // The substring runs to the end of the record, so this also requires the reserved field to
        // be the record's last.
        EXPECT_EQ(record(n).substr(whoson_field::reserved.offset), std::string(whoson_field::reserved.width, '\0'));
    }
};

TEST_F(WhosOnTest, FreshRecordIsEmptyAndNotWritten)
{
    dirs.write_file(file, std::string(whoson_record_size, '\0'));
    EXPECT_EQ(bbs_queue_pending(1), 0);
    EXPECT_EQ(bbs_queue_get(1), -1);
    EXPECT_EQ(dirs.read_file(file), std::string(whoson_record_size, '\0'));

    // Equal indexes mean an empty ring wherever they stand, so 7 and 7 is as empty as 0 and 0.
    set_record2(7, 7);
    std::string before = dirs.read_file(file);
    EXPECT_EQ(bbs_queue_get(2), -1);
    EXPECT_EQ(dirs.read_file(file), before) << "an empty queue keeps even its reserved bytes";
}

TEST_F(WhosOnTest, TextComesOutInOrderAndFFIsAByte)
{
    set_record2(0, 0);
    EXPECT_EQ(bbs_queue_put_text(2, "hello"), 5);
    ASSERT_TRUE(bbs_queue_put(2, 0xFF));
    // Six bytes are waiting: the result says whether there are any, not how many.
    EXPECT_EQ(bbs_queue_pending(2), 1);
    std::string got;
    for (int i = 0; i < 5; ++i) got += char(bbs_queue_get(2));
    EXPECT_EQ(got, "hello");
    // The result is wider than a byte, so a stored 0xFF comes back as 255 and stays apart from the
    // -1 of an empty queue.
    EXPECT_EQ(bbs_queue_get(2), 255);
    EXPECT_EQ(bbs_queue_get(2), -1);
    EXPECT_EQ(bbs_queue_pending(2), 0);
    expect_reserved_zero(2);
    EXPECT_EQ(record(1), std::string(whoson_record_size, '\x5A')) << "other records untouched";
    // The ring takes bytes 61 to 1084 of the record; its neighbours on both sides must survive.
    EXPECT_EQ(record(2).substr(0, 61), std::string(61, '\x5A'));
    EXPECT_EQ(record(2).substr(1085, 4), std::string(4, '\x5A'));
}

TEST_F(WhosOnTest, RingWrapsAcross1023)
{
    // The head is where the next byte is stored and the tail where the next one is read. Storing
    // at 1023 moves the head to 0.
    set_record2(1023, 1023);
    ASSERT_TRUE(bbs_queue_put(2, 'a'));
    EXPECT_EQ(field(2, whoson_field::head), 0);
    EXPECT_EQ(uint8_t(record(2)[61 + 1023]), 'a');
    expect_reserved_zero(2);
    EXPECT_EQ(bbs_queue_get(2), 'a');
    EXPECT_EQ(field(2, whoson_field::tail), 0);
    expect_reserved_zero(2);

    set_record2(1020, 1020);
    // The seven bytes take positions 1020 to 1023 and then 0 to 2, which leaves the head at 3.
    EXPECT_EQ(bbs_queue_put_text(2, "wrapped"), 7);
    EXPECT_EQ(field(2, whoson_field::head), 3);
    std::string got;
    for (int c; (c = bbs_queue_get(2)) >= 0;) got += char(c);
    EXPECT_EQ(got, "wrapped");
}

TEST_F(WhosOnTest, FullRingRefusesAndKeepsEveryByte)
{
    set_record2(0, 0);
    std::string text;
    for (int i = 0; i < 1030; ++i) text += char('A' + i % 26);
    // One of the 1024 positions stays unused, since a head that caught up with the tail would look
    // like an empty ring. So 1023 of the 1030 bytes are stored, and the count tells the caller
    // where the text was cut.
    EXPECT_EQ(bbs_queue_put_text(2, text.c_str()), 1023);
    EXPECT_FALSE(bbs_queue_put(2, 'z'));
    EXPECT_EQ(bbs_queue_pending(2), 1);
    EXPECT_EQ(bbs_queue_put_text(2, "more"), 0);
    std::string got;
    for (int c; (c = bbs_queue_get(2)) >= 0;) got += char(c);
    EXPECT_EQ(got, text.substr(0, 1023));

    // Full across the wrap: head just behind tail.
    set_record2(99, 100);
    EXPECT_FALSE(bbs_queue_put(2, 'z'));
    EXPECT_EQ(field(2, whoson_field::head), 99);
    EXPECT_EQ(bbs_queue_pending(2), 1);
}

TEST_F(WhosOnTest, DamagedIndexesStayInsideTheRing)
{
    // Used as they stand, these indexes would address bytes outside the ring. They are taken
    // modulo 1024, so 5000 becomes 5000 - 4 * 1024 = 904.
    set_record2(0xFFFF, 5000);
    EXPECT_EQ(bbs_queue_pending(2), 1);  // 1023 and 904
    ASSERT_TRUE(bbs_queue_put(2, 'q'));
    EXPECT_LT(field(2, whoson_field::head), 1024);
    EXPECT_EQ(record(1), std::string(whoson_record_size, '\x5A'));
    // The bound is above the ring's capacity, so a queue that never drained would fail the next
    // check instead of hanging the test.
    for (int i = 0; i < 2000 && bbs_queue_get(2) >= 0; ++i) {
    }
    EXPECT_EQ(bbs_queue_pending(2), 0);
    EXPECT_LT(field(2, whoson_field::tail), 1024);
}

TEST_F(WhosOnTest, MissingRecordsAndExtension)
{
    dirs.write_file(file, std::string(100, '\x01'));  // a cut first record
    EXPECT_EQ(bbs_queue_pending(1), 0);
    EXPECT_EQ(bbs_queue_get(1), -1);
    EXPECT_FALSE(bbs_queue_put(3, 'x'));
    // -1 tells a missing record from a full ring, which gives 0.
    EXPECT_EQ(bbs_queue_put_text(3, "x"), -1);
    EXPECT_EQ(dirs.read_file(file).size(), 100u);

    // Extending keeps the 100 bytes already there and adds zeros, which make record 3 an empty
    // queue.
    ASSERT_TRUE(bbs_whoson_extend(3));
    std::string bytes = dirs.read_file(file);
    ASSERT_EQ(bytes.size(), size_t(3 * whoson_record_size));
    EXPECT_EQ(bytes.substr(0, 100), std::string(100, '\x01'));
    EXPECT_EQ(bytes.substr(100), std::string(bytes.size() - 100, '\0'));
    EXPECT_TRUE(bbs_queue_put(3, 'x'));
    EXPECT_EQ(bbs_queue_get(3), 'x');
    EXPECT_TRUE(bbs_whoson_extend(2)) << "already long enough";
    EXPECT_EQ(dirs.read_file(file).size(), size_t(3 * whoson_record_size));
    EXPECT_FALSE(bbs_whoson_extend(0));
    EXPECT_FALSE(bbs_whoson_extend(INT32_MAX));
}
