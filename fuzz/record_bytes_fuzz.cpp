// Fuzz target of a BBS file of plain records, read and written through the
// data library's accessor: USERS.SPF (records of one byte) or NETWORK.DAT
// (256 bytes), as FUZZ_RECORD_FILE picks. The input's first two bytes pick
// a record to write, the rest is the file. The accessor counts the whole
// records; each whole record reads as its bytes of the file, and one past
// the end (or a part of one) reads as nothing, leaving the buffer as it
// was; a record written changes exactly its own bytes (a record one past
// the end makes the file one record longer), and reads back.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bbsdata/message_files.h"
#include "bbsdata/record_file.h"
#include "bbsdata/users.h"
#include "fuzz/fuzz_files.h"
#include "platform/host/fixed_text.h"

using namespace vesk;

namespace fs = std::filesystem;

namespace {

#if FUZZ_RECORD_FILE == 0
RecordFile& file = bbs_users_spf;
void open_file() { bbs_users_spf_open(); }
const char* const file_name = "USERS.SPF";
#else
RecordFile& file = bbs_network;
void open_file() { bbs_network_open(); }
const char* const file_name = "NETWORK.DAT";
#endif

std::string path;

[[noreturn]] void open_failed(const char* format, ...) { fuzz_fail(std::string("the file did not open: ") + format); }

std::vector<uint8_t> read_file()
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fuzz_make_directory()) {
        fs::create_directories(fuzz_directory + "/MAIN/MWORK");
        text_copy(bbs_main_dir, (fuzz_directory + "/MAIN").c_str());
        path = fuzz_directory + "/MAIN/MWORK/" + file_name;
        bbs_error_hook = open_failed;
    }
    if (size < 2) return 0;
    const std::vector<uint8_t> bytes(data + 2, data + size);
    if (!fuzz_write_file(path, bytes.data(), bytes.size())) return 0;
    open_file();
    if (!file.open_flag) fuzz_fail("the file did not open");
    const size_t record_size = size_t(file.record_size());
    const int32_t whole = int32_t(bytes.size() / record_size);
    if (file.count() != whole) fuzz_fail("the count of records");

    // Every record of a short file, else the first and last few, and the
    // ones around the end.
    std::vector<int32_t> asked = {0, -1, whole, whole + 1, whole + 2};
    for (int32_t n = 1; n <= std::min(whole, 64); ++n) asked.push_back(n);
    for (int32_t n = std::max(1, whole - 8); n < whole; ++n) asked.push_back(n);
    const std::vector<uint8_t> marker(record_size, 0xA5);
    for (int32_t n : asked) {
        file.record = marker;
        const bool read = file.read(n);
        if (read != (n >= 1 && n <= whole)) fuzz_fail("record " + std::to_string(n) + " read or not");
        if (!read && file.record != marker) fuzz_fail("a failed read changed the buffer");
        if (read && !std::equal(file.record.begin(), file.record.end(), bytes.begin() + long(size_t(n - 1) * record_size)))
            fuzz_fail("record " + std::to_string(n) + " is not its bytes");
    }

    const int32_t n = int32_t((data[0] | data[1] << 8) % uint32_t(whole + 1)) + 1;
    std::vector<uint8_t> record(record_size);
    for (size_t i = 0; i < record_size; ++i) record[i] = uint8_t(data[i % size] ^ 0x5A ^ i);
    file.record = record;
    if (!file.write(n)) fuzz_fail("record " + std::to_string(n) + " not written");
    std::vector<uint8_t> expected = bytes;
    const size_t offset = size_t(n - 1) * record_size;
    if (expected.size() < offset + record_size) expected.resize(offset + record_size);
    std::copy(record.begin(), record.end(), expected.begin() + long(offset));
    file.clear_record();
    if (!file.read(n) || file.record != record) fuzz_fail("the record written does not read back");
    file.close();
    if (read_file() != expected) fuzz_fail("the write changed bytes of other records");
    return 0;
}
