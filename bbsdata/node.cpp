// NODE.DAT: the node record, its defaults and the set-up of a new node.
#include "bbsdata/node.h"

#include <cstring>

#include "bbsdata/sysdat1.h"
#include "platform/host/field_codec.h"
#include "platform/host/little_endian.h"

namespace vesk {

namespace {

// Every field of the record, once, for both directions.
template <typename Codec, typename Record>
void node_fields(Codec c, Record& r)
{
    using namespace node_field;
    // The codec's type picks the direction of each codec_move, so reading and writing share the
    // same offsets. A field left out here would be neither read nor written.
    codec_move(c, modem_init, r.modem_init);
    codec_move(c, text81, r.text81);
    codec_move(c, modem_reset, r.modem_reset);
    codec_move(c, modem_answer, r.modem_answer);
    codec_move(c, modem_hangup, r.modem_hangup);
    codec_move(c, modem_offhook, r.modem_offhook);
    codec_move(c, date, r.date);
    codec_move(c, node_number, r.node_number);
    for (int i = 0; i < node_word_count; ++i) codec_move(c, field_nth(words, i), r.words[i]);
    codec_move(c, bytes173, r.bytes173);
    codec_move(c, long175, r.long175);
    codec_move(c, flags, r.flags);
    codec_move(c, reserved, r.reserved);
}

}  // namespace

void node_decode(const uint8_t* bytes, NodeRecord& r) { node_fields(CodecDecode{bytes}, r); }
void node_encode(const NodeRecord& r, uint8_t* bytes) { node_fields(CodecEncode{bytes}, r); }

void bbs_node_open() { bbs_node.open_by_name(); }

bool bbs_node_save()
{
    uint8_t* bytes = bbs_node.record.data();
    // Works on the buffer itself: byte 180 keeps its low three bits and bytes 181 to 188 become
    // zero. The reserved bytes then run from 189 to the record's end at 4095.
    bbs_clear_bits(bytes + node_field::flags.offset, node_first_reserved_bit, node_field::flags.width);
    std::memset(bytes + node_field::reserved.offset, 0, node_field::reserved.width);
    return bbs_node.write(1);
}

uint16_t bbs_node_default()
{
    char path[bbs_path_size * 2];
    bbs_join_path(path, sizeof path, bbs_node_dir, bbs_node.name());
    // This test has to come before any open, because bbs_node_open creates a missing file.
    if (bbs_file_exists(path)) {
        bbs_node_open();
        bool read = bbs_node.read(1);
        bbs_node.close();
        // Closing leaves the record buffer alone, so the number can still be taken from it.
        return read ? le_get_u16(bbs_node.record.data() + node_field::node_number.offset) : 0;
    }
    NodeRecord r;
    std::memset(&r, 0, sizeof r);
    codec_text(r.modem_init, "ATS0=0Q0E0M0V1H0S2=43X1^M");
    codec_text(r.text81, "ARQ");
    codec_text(r.modem_reset, "ATZ^M");
    codec_text(r.modem_answer, "ATA^M");
    codec_text(r.modem_hangup, "ATH0^M");
    codec_text(r.modem_offhook, "ATH1^M");
    uint16_t number = bbs_raise_node_count();
    // Without a number nothing has been created yet, so NODE.DAT stays missing and a later call
    // tries again.
    if (number == 0) return 0;
    r.node_number = number;
    static const uint16_t words[node_word_count] = {1, 5, 1, 0, 3, 0};
    std::memcpy(r.words, words, sizeof words);
    r.long175 = 2400;
    codec_text(r.date, "01/01/90");
    // Bit 5 lies below the first reserved bit, 11, so bbs_node_save keeps it.
    r.flags[0] = 0x20;  // bit 5
    // Opening does not touch the buffer, so the defaults encoded here are what bbs_node_save
    // writes.
    node_encode(r, bbs_node.record.data());
    bbs_node_open();
    bool saved = bbs_node_save();
    bbs_node.close();
    return saved ? number : 0;
}

}  // namespace vesk
