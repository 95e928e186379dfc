// Fuzz target of the BBS's record files through the data library: the first
// byte picks the file, the rest is its bytes, in a node and a main
// directory made once. Each file is read as the library reads it, and:
// - a record that the library writes back, decoded and encoded again over
//   its own bytes, gives them back (SYSDAT1.DAT, NODE.DAT, USERS.DAT,
//   USERS.SPM, DOORS.TMP);
// - SYSDAT2.DAT names the main directory its first 80 bytes hold;
// - DOORS.TMP stores a language and reads it back, the other bytes kept
//   but the reserved flag bits;
// - WHOSON.DAT gives the bytes of its ring from tail to head, then takes
//   new ones and gives them back in order;
// - a message header file sorted by key finds each key it holds, and a
//   header found holds the key asked for;
// - an index file finds a name only at an entry of that name, or says it
//   cannot tell;
// - MCONF.DAT and FAREA.DAT count their whole records;
// - the shared text reader gives the file's lines (CR LF as LF, up to a
//   Ctrl-Z) in pieces of at most 80 characters.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bbsdata/doors_tmp.h"
#include "bbsdata/message_files.h"
#include "bbsdata/node.h"
#include "bbsdata/record_file.h"
#include "bbsdata/sysdat1.h"
#include "bbsdata/sysdat2.h"
#include "bbsdata/text_files.h"
#include "bbsdata/users.h"
#include "bbsdata/whoson.h"
#include "fuzz/fuzz_files.h"
#include "platform/host/ascii_text.h"
#include "platform/host/fixed_text.h"
#include "platform/host/little_endian.h"

using namespace vesk;

namespace fs = std::filesystem;

namespace {

std::string node_dir, main_dir;

[[noreturn]] void open_failed(const char* format, ...) { fuzz_fail(std::string("a data file did not open: ") + format); }

void set_up_once()
{
    if (!fuzz_make_directory()) return;
    // C: is the host's root, so host paths are DOS paths too.
    node_dir = fuzz_directory + "/NODE";
    main_dir = fuzz_directory + "/MAIN";
    fs::create_directories(node_dir + "/NWORK");
    fs::create_directories(main_dir + "/MWORK");
    text_copy(bbs_node_dir, node_dir.c_str());
    text_copy(bbs_main_dir, main_dir.c_str());
    bbs_error_hook = open_failed;
    bbs_detect_share();
}

// The record's bytes after decoding and encoding over a copy of them.
template <class Record>
void check_round_trip(const std::vector<uint8_t>& bytes, void (*decode)(const uint8_t*, Record&),
                      void (*encode)(const Record&, uint8_t*), const char* what)
{
    Record record{};
    decode(bytes.data(), record);
    std::vector<uint8_t> again = bytes;
    encode(record, again.data());
    if (again != bytes) fuzz_fail(std::string(what) + ": encoding the decoded record changed it");
}

// Record 1 of the accessor when the file holds one whole.
bool first_record(RecordFile& file, void (*open)())
{
    open();
    return file.open_flag && file.read(1);
}

void sysdat2(const std::vector<uint8_t>& file)
{
    if (!bbs_sysdat2_load()) return;
    std::string main(reinterpret_cast<const char*>(file.data()), 80);
    main = main.substr(0, main.find('\0'));
    if (main != bbs_sysdat2_main_dir()) fuzz_fail("SYSDAT2.DAT: the main directory differs from the file's");
}

void doors_tmp(const std::vector<uint8_t>& file)
{
    if (!bbs_doors_tmp_load()) return;
    check_round_trip(bbs_doors_tmp.record, doors_tmp_decode, doors_tmp_encode, "DOORS.TMP");
    if (bbs_doors_tmp_language() != int16_t(le_get_u16(file.data() + 10))) fuzz_fail("DOORS.TMP: the language");
    bbs_doors_tmp_set_language(-12345);
    if (!bbs_doors_tmp_save()) fuzz_fail("DOORS.TMP: not saved");
    bbs_doors_tmp_close();
    if (!bbs_doors_tmp_load() || bbs_doors_tmp_language() != -12345) fuzz_fail("DOORS.TMP: the language stored");
    std::vector<uint8_t> expected(file.begin(), file.begin() + doors_tmp_record_size);
    le_put_u16(expected.data() + 10, uint16_t(-12345));
    bbs_clear_bits(expected.data() + doors_tmp_field::flags.offset, doors_tmp_first_reserved_bit,
                   doors_tmp_field::flags.width);
    if (bbs_doors_tmp.record != expected) fuzz_fail("DOORS.TMP: bytes other than the language changed");
    bbs_doors_tmp_close();
}

void whoson(const std::vector<uint8_t>& file)
{
    bbs_whoson_open();
    if (!bbs_whoson.read(1)) return;
    const size_t head = le_get_u16(file.data() + whoson_field::head.offset) % whoson_queue_size;
    std::string waiting;
    for (size_t at = le_get_u16(file.data() + whoson_field::tail.offset) % whoson_queue_size; at != head;
         at = (at + 1) % whoson_queue_size)
        waiting += char(file[whoson_field::queue.offset + at]);
    std::string got;
    for (int byte; got.size() < whoson_queue_size && (byte = bbs_queue_get(1)) >= 0;) got += char(byte);
    if (got != waiting) fuzz_fail("WHOSON.DAT: the ring's bytes");
    if (bbs_queue_put_text(1, "node 2 says hello") != 17) fuzz_fail("WHOSON.DAT: an empty ring took less");
    got.clear();
    for (int byte; got.size() < whoson_queue_size && (byte = bbs_queue_get(1)) >= 0;) got += char(byte);
    if (got != "node 2 says hello") fuzz_fail("WHOSON.DAT: the bytes put");
}

void headers(const std::vector<uint8_t>& file)
{
    bbs_open_msg_hdr(1);
    const size_t count = std::min<size_t>(file.size() / message_header_size, 32767);
    std::vector<int32_t> keys;
    for (size_t i = 0; i < count; ++i)
        keys.push_back(int32_t(le_get_u32(file.data() + i * message_header_size + header_field::key.offset)));
    const bool sorted = std::is_sorted(keys.begin(), keys.end());
    std::vector<int32_t> asked = keys;
    asked.push_back(0);
    asked.push_back(INT32_MAX);
    for (int32_t key : asked) {
        const int16_t found = bbs_hdr_find(key);
        if (found > int16_t(count) || found == 0 || found < -1) fuzz_fail("header file: no such record");
        if (found > 0 && keys[size_t(found - 1)] != key) fuzz_fail("header file: a record of another key");
        const bool held = std::find(keys.begin(), keys.end(), key) != keys.end();
        if (sorted && held && found < 0) fuzz_fail("header file: a key held was not found");
    }
}

void index(const std::vector<uint8_t>& file)
{
    bbs_index_open(0);
    std::string name(reinterpret_cast<const char*>(file.data()), std::min<size_t>(file.size(), 60));
    name = name.substr(0, name.find('\0'));
    const int32_t slot = bbs_index_find(bbs_users_idx, name.c_str());
    if (slot < bbs_index_failed || slot > index_slot_count) fuzz_fail("index: no such slot");
    if (slot > 0) {
        UserIndexEntry entry;
        index_entry_decode(bbs_users_idx.record.data(), entry);
        if (strncasecmp(entry.name, name.c_str(), 61) != 0) fuzz_fail("index: a slot of another name");
    }
}

void counted(RecordFile& file, void (*open)(), size_t size)
{
    open();
    if (file.count() != int32_t(size / size_t(file.record_size()))) fuzz_fail("the count of records");
}

void text(const std::string& path, const std::vector<uint8_t>& file)
{
    std::string model;
    for (size_t i = 0; i < file.size() && file[i] != 0x1A; ++i)
        if (!(file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n')) model += char(file[i]);
    BufferedReader* reader = bbs_reader_open(path.c_str());
    if (!reader) fuzz_fail("the text reader did not open");
    char line[81];
    size_t at = 0;
    while (bbs_reader_gets(line, sizeof line, reader)) {
        const size_t n = std::min<size_t>(80, model.size() - at);
        std::string piece = model.substr(at, n);
        piece = piece.substr(0, piece.find('\n') == std::string::npos ? n : piece.find('\n') + 1);
        if (std::memcmp(line, piece.data(), piece.size()) != 0 || line[piece.size()] != '\0')
            fuzz_fail("the text reader's line");
        at += piece.size();
    }
    if (at != model.size()) fuzz_fail("the text reader ended early");
    bbs_reader_close(reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    set_up_once();
    if (size < 1) return 0;
    struct Kind {
        std::string path;
        size_t least;  // bytes the checks read from the file
    };
    const Kind kinds[] = {
        {node_dir + "/SYSDAT2.DAT", sysdat2_record_size}, {main_dir + "/SYSDAT1.DAT", 0},
        {node_dir + "/NODE.DAT", 0},                      {main_dir + "/MWORK/USERS.DAT", 0},
        {main_dir + "/MWORK/USERS.SPM", 0},               {node_dir + "/NWORK/DOORS.TMP", doors_tmp_record_size},
        {main_dir + "/MWORK/WHOSON.DAT", whoson_record_size}, {main_dir + "/MWORK/M0001.HDR", 0},
        {main_dir + "/MWORK/USERS.IDX", 0},               {main_dir + "/MWORK/MCONF.DAT", 0},
        {main_dir + "/MWORK/FAREA.DAT", 0},               {main_dir + "/TEXT.TXT", 0},
    };
    const size_t which = data[0] % (sizeof kinds / sizeof kinds[0]);
    const std::vector<uint8_t> file(data + 1, data + size);
    for (const Kind& k : kinds) fs::remove(k.path);
    if (!fuzz_write_file(kinds[which].path, file.data(), file.size())) return 0;
    if (file.size() < kinds[which].least) return 0;
    switch (which) {
    case 0: sysdat2(file); break;
    case 1:
        if (first_record(bbs_sysdat1, [] { bbs_sysdat1.open_by_name(); }))
            check_round_trip(bbs_sysdat1.record, sysdat1_decode, sysdat1_encode, "SYSDAT1.DAT");
        break;
    case 2:
        if (first_record(bbs_node, bbs_node_open)) check_round_trip(bbs_node.record, node_decode, node_encode, "NODE.DAT");
        break;
    case 3:
        if (first_record(bbs_users, bbs_users_open)) check_round_trip(bbs_users.record, user_decode, user_encode, "USERS.DAT");
        break;
    case 4:
        if (first_record(bbs_users_spm, bbs_users_spm_open))
            check_round_trip(bbs_users_spm.record, user_conf_decode, user_conf_encode, "USERS.SPM");
        break;
    case 5: doors_tmp(file); break;
    case 6: whoson(file); break;
    case 7: headers(file); break;
    case 8: index(file); break;
    case 9: counted(bbs_mconf, bbs_mconf_open, file.size()); break;
    case 10: counted(bbs_farea, bbs_farea_open, file.size()); break;
    default: text(kinds[which].path, file); break;
    }
    bbs_at_exit();
    return 0;
}
