// Fuzz target of the BBS's name indexes, USERS.IDX and ALIAS.IDX, as the
// user look-up reads them and as ALIAS.IDX is written. The input is lines
// of operations on two full indexes that start empty:
//   u NAME, a NAME    lay NAME into USERS.IDX or ALIAS.IDX at its probe
//   s XY BYTES        lay the bytes as an entry at slot XY of ALIAS.IDX,
//                     wherever that is in a probe (a name without its NUL,
//                     a number with upper bits set, an empty entry)
//   f NAME            look the user up: USERS.IDX, then ALIAS.IDX
//   i NAME            insert NAME into ALIAS.IDX
//   r OLD TAB NEW     rename in ALIAS.IDX
// A model of the hashed index (the hash over the first 60 characters with
// a to z as capitals and 0xFF as -1, the linear probe from the home slot to
// the first free one, names compared without regard to a to z's case) gives
// the answers of find and insert. A rename puts the old name's number under
// the new name, every other name that was found before is found after with
// the same number, and the old name, when it was the only one of its name,
// is found no more.
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bbsdata/record_file.h"
#include "bbsdata/users.h"
#include "fuzz/fuzz_files.h"
#include "platform/host/fixed_text.h"
#include "platform/host/little_endian.h"

using namespace vesk;

namespace fs = std::filesystem;

namespace {

struct Entry {
    std::string name;  // as the field reads: up to its NUL, at most 60 characters
    uint32_t number = 0;
};

// An index as the model knows it: the entries by slot (1 to 65521).
using Table = std::map<int32_t, Entry>;

std::string users_path, alias_path;

[[noreturn]] void open_failed(const char* format, ...) { fuzz_fail(std::string("an index did not open: ") + format); }

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

bool same_name(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

std::string key_of(const std::string& name) { return name.substr(0, 60); }

// The home slot, 0 when the name has none.
int32_t home(const std::string& key)
{
    if (key.empty()) return 0;
    int32_t h = 0;
    for (unsigned char c : key) h = (h * 256 + (c == 0xFF ? -1 : int32_t(uint8_t(upper(char(c)))))) % 65521;
    return h < 0 ? 0 : h + 1;
}

int32_t next(int32_t slot) { return slot >= 65521 ? 1 : slot + 1; }

int32_t model_find(const Table& table, const std::string& name)
{
    const std::string key = key_of(name);
    int32_t slot = home(key);
    if (slot == 0) return -1;
    for (int32_t probes = 0; probes < 65521; ++probes, slot = next(slot)) {
        auto it = table.find(slot);
        if (it == table.end() || it->second.name.empty()) return 0;
        if (same_name(it->second.name, key)) return slot;
    }
    return 0;
}

int32_t model_insert(Table& table, const std::string& name, uint32_t number)
{
    const std::string key = key_of(name);
    int32_t slot = home(key);
    if (slot == 0) return -1;
    for (int32_t probes = 0; probes < 65521; ++probes, slot = next(slot)) {
        auto it = table.find(slot);
        if (it != table.end() && !it->second.name.empty()) continue;
        table[slot] = Entry{key, number};
        return slot;
    }
    return -1;
}

void write_raw(const std::string& path, int32_t slot, const uint8_t* bytes, size_t length)
{
    FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f) fuzz_fail("an index file");
    std::fseek(f, long(slot - 1) * index_entry_size, SEEK_SET);
    std::fwrite(bytes, 1, length, f);
    std::fclose(f);
}

void write_entry(const std::string& path, int32_t slot, const Entry& entry)
{
    uint8_t bytes[index_entry_size] = {};
    std::memcpy(bytes, entry.name.data(), entry.name.size());
    le_put_u32(bytes + index_field::number.offset, entry.number);
    write_raw(path, slot, bytes, sizeof bytes);
}

// The table the file holds.
Table read_table(const std::string& path)
{
    Table table;
    FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<uint8_t> all(size_t(index_slot_count) * index_entry_size);
    const size_t got = std::fread(all.data(), 1, all.size(), f);
    std::fclose(f);
    for (int32_t slot = 1; size_t(slot) * index_entry_size <= got; ++slot) {
        const uint8_t* at = all.data() + size_t(slot - 1) * index_entry_size;
        if (at[0] == 0) continue;
        Entry e;
        e.name.assign(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), 60));
        e.number = le_get_u32(at + index_field::number.offset);
        table[slot] = e;
    }
    return table;
}

int16_t model_find_user(const Table& users, const Table& aliases, const std::string& name)
{
    for (const Table* table : {&users, &aliases}) {
        const int32_t slot = model_find(*table, name);
        if (slot > 0) return int16_t(table->at(slot).number & 0xFFFF);
    }
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fuzz_make_directory()) {
        fs::create_directories(fuzz_directory + "/MAIN/MWORK");
        text_copy(bbs_main_dir, (fuzz_directory + "/MAIN").c_str());
        users_path = fuzz_directory + "/MAIN/MWORK/USERS.IDX";
        alias_path = fuzz_directory + "/MAIN/MWORK/ALIAS.IDX";
        bbs_error_hook = open_failed;
    }
    for (const std::string& path : {users_path, alias_path}) {
        fs::remove(path);
        fuzz_write_file(path, nullptr, 0);
        if (truncate(path.c_str(), off_t(index_slot_count) * index_entry_size) != 0) fuzz_fail("truncate");
    }
    bbs_index_open(0);
    bbs_index_open(1);
    Table users, aliases;
    uint32_t numbers = 0;
    int operations = 0;
    std::string input(reinterpret_cast<const char*>(data), size);
    for (size_t at = 0; at < input.size() && operations < 64; ++operations) {
        size_t end = input.find('\n', at);
        if (end == std::string::npos) end = input.size();
        const std::string line = input.substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        std::string name = line.substr(1);
        name = name.substr(0, name.find('\0'));
        const uint32_t number = ++numbers;
        switch (line[0]) {
        case 'u':
        case 'a': {
            Table& table = line[0] == 'u' ? users : aliases;
            const int32_t slot = model_insert(table, name, number);
            if (slot > 0) write_entry(line[0] == 'u' ? users_path : alias_path, slot, table[slot]);
            break;
        }
        case 's': {
            if (line.size() < 3) break;
            const int32_t slot = int32_t((uint8_t(line[1]) | uint8_t(line[2]) << 8) % 65521) + 1;
            uint8_t bytes[index_entry_size] = {};
            std::memcpy(bytes, line.data() + 3, std::min<size_t>(61, line.size() - 3));
            le_put_u32(bytes + index_field::number.offset, number | number << 16);
            write_raw(alias_path, slot, bytes, sizeof bytes);
            Entry e;
            e.name.assign(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), 60));
            e.number = le_get_u32(bytes + index_field::number.offset);
            aliases[slot] = e;
            break;
        }
        case 'f':
            if (bbs_find_user(name.c_str()) != model_find_user(users, aliases, name))
                fuzz_fail("the user found for \"" + name + "\"");
            break;
        case 'i': {
            const int32_t expected = model_insert(aliases, name, number);
            if (bbs_index_insert(bbs_alias_idx, name.c_str(), uint16_t(number)) != expected)
                fuzz_fail("the slot inserted into for \"" + name + "\"");
            break;
        }
        case 'r': {
            const size_t tab = name.find('\t');
            if (tab == std::string::npos) break;
            const std::string old_name = name.substr(0, tab), new_name = name.substr(tab + 1);
            // What is found before: every name of the index, with its number.
            std::vector<std::pair<std::string, uint32_t>> found;
            for (const auto& [slot, entry] : aliases)
                if (!entry.name.empty() && model_find(aliases, entry.name) == slot)
                    found.push_back({entry.name, entry.number});
            const int32_t old_slot = model_find(aliases, old_name);
            const int32_t got = bbs_index_rename(bbs_alias_idx, old_name.c_str(), new_name.c_str());
            const Table after = read_table(alias_path);
            if (home(key_of(new_name)) == 0) {
                if (got != -1) fuzz_fail("a new name without a slot was taken");
                break;
            }
            if (old_slot <= 0) {
                if (got != old_slot) fuzz_fail("a rename of a name not there");
                break;
            }
            const uint32_t moved = aliases.at(old_slot).number & 0xFFFF;
            if (got <= 0 || !after.count(got) || !same_name(after.at(got).name, key_of(new_name)) ||
                after.at(got).number != moved)
                fuzz_fail("the new name does not have the old one's number");
            int same_named = 0;
            for (const auto& [slot, entry] : aliases) same_named += same_name(entry.name, key_of(old_name));
            for (const auto& [name_found, n] : found) {
                if (same_name(name_found, key_of(old_name)) || same_name(name_found, key_of(new_name))) continue;
                const int32_t slot = model_find(after, name_found);
                if (slot <= 0 || after.at(slot).number != n) fuzz_fail("\"" + name_found + "\" lost by the rename");
            }
            if (same_named == 1 && !same_name(key_of(old_name), key_of(new_name)) && model_find(after, old_name) != 0)
                fuzz_fail("the old name is still found");
            aliases = after;
            break;
        }
        default: break;
        }
    }
    bbs_at_exit();
    return 0;
}
