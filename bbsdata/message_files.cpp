// Conference, network, file-area and message files: accessors, the opens of
// a conference's files, and the searches over a header file.
#include "bbsdata/message_files.h"

#include <cerrno>
#include <cstdio>

#include "platform/host/little_endian.h"

namespace vesk {

void message_header_decode(const uint8_t* bytes, MessageHeader& header)
{
    header.key = le_get_i32(bytes + header_field::key.offset);
    header.match = le_get_u32(bytes + header_field::match.offset);
}

void bbs_mconf_open() { bbs_mconf.open_by_name(); }
void bbs_network_open() { bbs_network.open_by_name(); }
void bbs_farea_open() { bbs_farea.open_by_name(); }

void bbs_open_msg_hdr(uint16_t conference)
{
    char name[32];
    std::snprintf(name, sizeof name, "MWORK\\M%04u.HDR", unsigned(conference));
    bbs_msg_hdr.open_named(name);
}

DosStream* bbs_open_msg_file(uint16_t conference, const char* extension)
{
    char name[bbs_path_size];
    int length = std::snprintf(name, sizeof name, "MWORK\\M%04u.%s", unsigned(conference),
                               extension ? extension : "");
    char path[bbs_path_size * 2];
    // A cut name would open (or create) some other file.
    if (length < 0 || size_t(length) >= sizeof name ||
        !bbs_join_path(path, sizeof path, bbs_main_dir, name)) {
        errno = ENAMETOOLONG;
        bbs_error_hook("Unable to open: %s", path);
        return nullptr;
    }
    DosStream* stream = bbs_open_or_create(path);
    if (!stream) bbs_error_hook("Unable to open: %s", path);
    return stream;
}

namespace {

// Headers searched: the accessor's count, within what a 16-bit result holds.
int32_t header_count()
{
    int32_t count = bbs_msg_hdr.count();
    return count > INT16_MAX ? INT16_MAX : count;
}

bool read_header(int32_t n, MessageHeader& header)
{
    if (!bbs_msg_hdr.read(n)) return false;
    message_header_decode(bbs_msg_hdr.record.data(), header);
    return true;
}

// The first header whose key is K or greater, 0 when there is none, -1 when
// a header cannot be read. A search that stops at the first equal key could
// land after earlier headers of the same key, so this one narrows to the
// first. The buffer holds the header found.
int32_t lower_bound(int32_t key, int32_t count)
{
    int32_t lo = 1, hi = count, found = 0;
    MessageHeader header;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        if (!read_header(mid, header)) return -1;
        if (header.key >= key) {
            found = mid;
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    if (found > 0 && !read_header(found, header)) return -1;
    return found;
}

}  // namespace

int16_t bbs_hdr_find(int32_t key)
{
    int32_t lo = 1, hi = header_count();
    MessageHeader header;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        if (!read_header(mid, header)) return -1;
        if (header.key == key) return int16_t(mid);
        if (header.key > key) hi = mid - 1;
        else lo = mid + 1;
    }
    return -1;
}

int16_t bbs_hdr_find_from(int32_t key)
{
    int32_t found = lower_bound(key, header_count());
    return found > 0 ? int16_t(found) : int16_t(-1);
}

int16_t bbs_hdr_find_match(uint32_t value, int32_t key)
{
    int32_t count = header_count();
    int32_t first = lower_bound(key, count);
    if (first <= 0) return -1;
    MessageHeader header;
    message_header_decode(bbs_msg_hdr.record.data(), header);
    for (int32_t n = first;;) {
        if (header.key >= key && header.match == value) return int16_t(n);
        if (++n > count || !read_header(n, header)) return -1;
    }
}

}  // namespace vesk
