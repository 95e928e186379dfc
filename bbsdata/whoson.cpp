// The who's-on file: its byte queues, each change one guarded sequence.
#include "bbsdata/whoson.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/host/little_endian.h"

namespace vesk {

void bbs_whoson_open() { bbs_whoson.open_by_name(); }

bool bbs_whoson_save(int32_t n)
{
    std::memset(bbs_whoson.record.data() + whoson_field::reserved.offset, 0,
                whoson_field::reserved.width);
    return bbs_whoson.write(n);
}

namespace {

bool ensure_open()
{
    if (!bbs_whoson.open_flag) bbs_whoson_open();
    return bbs_whoson.open_flag == 1;
}

// The ring of the record in the buffer. Indexes from a damaged record are
// taken modulo the ring's size, so they never reach outside it.
struct Ring {
    uint8_t* bytes;
    uint16_t head;
    uint16_t tail;

    Ring()
        : bytes(bbs_whoson.record.data()),
          head(uint16_t(le_get_u16(bytes + whoson_field::head.offset) % whoson_queue_size)),
          tail(uint16_t(le_get_u16(bytes + whoson_field::tail.offset) % whoson_queue_size))
    {
    }
    bool empty() const { return head == tail; }
    bool full() const { return (head + 1) % whoson_queue_size == tail; }
    void put(uint8_t byte)
    {
        bytes[whoson_field::queue.offset + head] = byte;
        head = uint16_t((head + 1) % whoson_queue_size);
    }
    uint8_t take()
    {
        uint8_t byte = bytes[whoson_field::queue.offset + tail];
        tail = uint16_t((tail + 1) % whoson_queue_size);
        return byte;
    }
    void store() const
    {
        le_put_u16(bytes + whoson_field::head.offset, head);
        le_put_u16(bytes + whoson_field::tail.offset, tail);
    }
};

// Puts the bytes into record n's queue; the number stored or -1.
int put_bytes(int32_t n, const char* text, size_t length)
{
    if (!ensure_open()) return -1;
    BbsSequenceLock guard(bbs_whoson);
    if (!guard.held() || !bbs_whoson.read(n)) return -1;
    Ring ring;
    size_t stored = 0;
    while (stored < length && !ring.full()) ring.put(uint8_t(text[stored++]));
    ring.store();
    return bbs_whoson_save(n) ? int(stored) : -1;
}

}  // namespace

bool bbs_whoson_extend(int32_t n)
{
    if (n < 1 || int64_t(n) * whoson_record_size > INT32_MAX || !ensure_open()) return false;
    BbsSequenceLock guard(bbs_whoson);
    if (!guard.held()) return false;
    int32_t length = dos_file_length(bbs_whoson.stream);
    int32_t want = n * whoson_record_size;
    if (length < 0) return false;
    if (length >= want) return true;
    // Zero-fill from the present end, so that a cut last record is made whole.
    std::vector<uint8_t> zeros(size_t(want - length), 0);
    if (dos_fseek(bbs_whoson.stream, length, SEEK_SET) != 0) return false;
    return bbs_locked_write(zeros.data(), zeros.size(), 1, bbs_whoson.stream) == 1;
}

int bbs_queue_pending(int32_t n)
{
    if (!ensure_open() || !bbs_whoson.read(n)) return 0;
    return Ring().empty() ? 0 : 1;
}

int bbs_queue_get(int32_t n)
{
    if (!ensure_open()) return -1;
    BbsSequenceLock guard(bbs_whoson);
    if (!guard.held() || !bbs_whoson.read(n)) return -1;
    Ring ring;
    if (ring.empty()) return -1;
    uint8_t byte = ring.take();
    ring.store();
    return bbs_whoson_save(n) ? byte : -1;
}

bool bbs_queue_put(int32_t n, uint8_t byte)
{
    char one = char(byte);
    return put_bytes(n, &one, 1) == 1;
}

int bbs_queue_put_text(int32_t n, const char* text)
{
    return put_bytes(n, text ? text : "", text ? std::strlen(text) : 0);
}

}  // namespace vesk
