// The host BBS's who's-on file MWORK\WHOSON.DAT: 4096-byte records, each
// with a ring of 1024 bytes that other nodes put bytes into and the record's
// node takes them out of. Only the ring is interpreted here.
//
// Every queue operation reads the record, changes it and writes it back as
// one sequence under BbsSequenceLock, so two nodes never lose or duplicate
// each other's bytes. A put into a full ring refuses the byte: the ring
// holds at most 1023 bytes, and storing one more would make head equal tail
// and every waiting byte look gone.
#pragma once

#include <cstdint>

#include "bbsdata/record_file.h"

namespace vesk {

inline constexpr int32_t whoson_record_size = 4096;
inline constexpr int whoson_queue_size = 1024;
namespace whoson_field {
inline constexpr RecordField queue{61, 1024};   // slot i at 61 + i
inline constexpr RecordField head{1089, 2};     // where the next byte goes
inline constexpr RecordField tail{1091, 2};     // the oldest unread byte
inline constexpr RecordField reserved{1093, 3003};  // zero on every save
}  // namespace whoson_field

// Opens bbs_whoson in bbs_main_dir (creating the file when missing). The
// queue operations open it themselves when it is closed.
void bbs_whoson_open();
// Clears the reserved bytes of the buffer and writes it as record n.
bool bbs_whoson_save(int32_t n);
// Extends the file with all-zero records (empty queues) so that record n
// exists. False when it cannot.
bool bbs_whoson_extend(int32_t n);

// 1 when bytes wait in record n's queue; 0 when empty or unreadable.
int bbs_queue_pending(int32_t n);
// The oldest waiting byte (0 to 255), or -1 when none waits; an empty
// queue is not written.
int bbs_queue_get(int32_t n);
// Adds one byte; false when the queue is full or the record unusable.
bool bbs_queue_put(int32_t n, uint8_t byte);
// Adds the bytes of the text up to its terminator, as many as fit, with one
// save; the number stored, or -1 when the record is unusable.
int bbs_queue_put_text(int32_t n, const char* text);

}  // namespace vesk

// The public names of this header, for doors (the rest is vesk::NAME).
using vesk::bbs_whoson_open;
using vesk::bbs_whoson_save;
using vesk::bbs_whoson_extend;
using vesk::bbs_queue_pending;
using vesk::bbs_queue_get;
using vesk::bbs_queue_put;
using vesk::bbs_queue_put_text;
// End of the public names.
