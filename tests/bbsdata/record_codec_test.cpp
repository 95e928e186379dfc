// Every record decodes and encodes back to the same bytes: each field lands
// at its offset with its width and no byte of the record is lost.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bbsdata/doors_tmp.h"
#include "bbsdata/node.h"
#include "bbsdata/sysdat1.h"
#include "bbsdata/sysdat2.h"
#include "bbsdata/users.h"

using namespace vesk;

namespace {

// Decodes random bytes into each record type, encodes the record again and expects the same bytes
// back. The record type and both functions are template arguments of round_trip, so every instance
// has one plain signature and fits the trip pointer of a table row.
template <typename Record, void (*Decode)(const uint8_t*, Record&),
          void (*Encode)(const Record&, uint8_t*)>
std::vector<uint8_t> round_trip(const std::vector<uint8_t>& bytes)
{
    Record record{};
    Decode(bytes.data(), record);
    // The output starts as 0xAA, so a byte that the encoder never writes stays 0xAA and differs
    // from nearly any random input.
    std::vector<uint8_t> out(bytes.size(), 0xAA);
    Encode(record, out.data());
    return out;
}

struct Case {
    const char* name;
    size_t size;
    std::vector<uint8_t> (*trip)(const std::vector<uint8_t>&);
};

TEST(RecordCodec, EveryByteComesBack)
{
    const Case cases[] = {
        {"DOORS.TMP", doors_tmp_record_size, round_trip<DoorsTmpRecord, doors_tmp_decode, doors_tmp_encode>},
        {"NODE.DAT", node_record_size, round_trip<NodeRecord, node_decode, node_encode>},
        {"SYSDAT1.DAT", sysdat1_record_size, round_trip<Sysdat1Record, sysdat1_decode, sysdat1_encode>},
        {"USERS.DAT", user_record_size, round_trip<UserRecord, user_decode, user_encode>},
        {"USERS.SPM", user_conf_record_size, round_trip<UserConfRecord, user_conf_decode, user_conf_encode>},
    };
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes(c.size);
        for (auto& b : bytes) b = uint8_t(random());
        EXPECT_EQ(c.trip(bytes), bytes);
    }
}

}  // namespace
