// System path record: SYSDAT2.DAT of the node directory.
#include "bbsdata/sysdat2.h"

#include <cstring>

#include "platform/host/fixed_text.h"
#include "platform/host/little_endian.h"

namespace vesk {

// Converts the node's path record between its 256 bytes and a struct, and loads it, hands out its
// directory or creates it. The accessor's buffer is the shared state: bbs_sysdat2_load fills it
// and closes the file, and bbs_sysdat2_main_dir decodes it afterwards, so the load must come
// first.
void sysdat2_decode(const uint8_t* bytes, Sysdat2Record& record)
{
    using namespace sysdat2_field;
    le_get_text(bytes + main_dir.offset, main_dir.width, record.main_dir, sizeof record.main_dir);
    std::memcpy(record.reserved, bytes + reserved.offset, reserved.width);
}

void sysdat2_encode(const Sysdat2Record& record, uint8_t* bytes)
{
    using namespace sysdat2_field;
    le_put_text(bytes + main_dir.offset, main_dir.width, record.main_dir);
    std::memcpy(bytes + reserved.offset, record.reserved, reserved.width);
}

bool bbs_sysdat2_load()
{
    bbs_sysdat2.open_by_name();
    bool read = bbs_sysdat2.read(1);
    bbs_sysdat2.close();
    return read;
}

const char* bbs_sysdat2_main_dir()
{
    // Static, so the returned pointer stays valid after the call; the next call overwrites the
    // text behind it.
    static Sysdat2Record loaded;
    sysdat2_decode(bbs_sysdat2.record.data(), loaded);
    return loaded.main_dir;
}

void bbs_sysdat2_default()
{
    char path[bbs_path_size * 2];
    bbs_join_path(path, sizeof path, bbs_node_dir, bbs_sysdat2.name());
    // An existing file is kept whatever it holds, even when empty.
    if (bbs_file_exists(path)) return;
    Sysdat2Record record{};
    text_copy(record.main_dir, bbs_node_dir);
    text_append(record.main_dir, "\\");
    bbs_sysdat2.clear_record();
    sysdat2_encode(record, bbs_sysdat2.record.data());
    bbs_sysdat2.open_by_name();
    bbs_sysdat2.write(1);
    bbs_sysdat2.close();
}

}  // namespace vesk
