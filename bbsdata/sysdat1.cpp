// SYSDAT1.DAT: the system record, its defaults and the node count.
#include "bbsdata/sysdat1.h"

#include <cstring>

#include "platform/host/field_codec.h"
#include "platform/host/little_endian.h"

namespace vesk {

namespace {

// Every field of the record, once, for both directions.
template <typename Codec, typename Record>
void sysdat1_fields(Codec c, Record& r)
{
    using namespace sysdat1_field;
    // The Codec sets the direction of each move, so a field added here is both read and written.
    // The moves together cover all 4096 bytes without a gap, from text0 at 0 to reserved, which
    // ends at 1471 + 2625.
    codec_move(c, text0, r.text0);
    codec_move(c, bbs_name, r.bbs_name);
    codec_move(c, sysop_name, r.sysop_name);
    codec_move(c, text183, r.text183);
    codec_move(c, text187, r.text187);
    codec_move(c, scan_command, r.scan_command);
    // The pairs lie flat in the record: pair 2, side 1 is text 5, at byte 284 + 5 * 81 = 689. The
    // fourteenth ends at 1418, where date begins.
    for (int pair = 0; pair < sysdat1_archiver_pairs; ++pair)
        for (int side = 0; side < 2; ++side)
            codec_move(c, field_nth(archivers, pair * 2 + side), r.archivers[pair][side]);
    codec_move(c, date, r.date);
    codec_move(c, node_count, r.node_count);
    for (int i = 0; i < sysdat1_word_count; ++i) codec_move(c, field_nth(words, i), r.words[i]);
    codec_move(c, long1457, r.long1457);
    codec_move(c, flags, r.flags);
    codec_move(c, reserved, r.reserved);
}

}  // namespace

void sysdat1_decode(const uint8_t* bytes, Sysdat1Record& r) { sysdat1_fields(CodecDecode{bytes}, r); }
void sysdat1_encode(const Sysdat1Record& r, uint8_t* bytes) { sysdat1_fields(CodecEncode{bytes}, r); }

void sysdat1_defaults(Sysdat1Record& r)
{
    static const char* const archivers[sysdat1_archiver_pairs][2] = {
        {"PKZIP.EXE -a -ex %F", "PKUNZIP.EXE -o %F"},
        {"ARJ.EXE a %F", "ARJ.EXE e %F"},
        {"LHA.EXE a /m %F", "LHA.EXE e %F"},
        {"PAK.EXE a /c %F", "PAK.EXE e %F"},
        {"PAK.EXE a %F", "PAK.EXE e %F"},
        {"PKZIP.EXE -a -ex %F", "PKUNZIP.EXE -o %F"},
        {"RAR.EXE a %F", "RAR.EXE e %F"},
    };
    static const uint16_t words[sysdat1_word_count] = {0, 0, 0, 0, 60, 5, 60, 100, 10, 60, 1, 0, 0, 0};
    // What is not set below stays zero, including node_count, so the first bbs_raise_node_count on
    // a default record returns 1.
    std::memset(&r, 0, sizeof r);
    codec_text(r.bbs_name, "Unnamed BBS");
    codec_text(r.sysop_name, "Joe Sysop");
    codec_text(r.text183, "ZIP");
    codec_text(r.scan_command, "SCAN.EXE %F /ALL /NOMEM");
    for (int pair = 0; pair < sysdat1_archiver_pairs; ++pair)
        for (int side = 0; side < 2; ++side) codec_text(r.archivers[pair][side], archivers[pair][side]);
    codec_text(r.date, "01/01/90");
    std::memcpy(r.words, words, sizeof words);
    r.flags[0] = 0x19;  // bits 0, 3 and 4
}

void bbs_sysdat1_open() { bbs_sysdat1.open_by_name(); }

// Works on the raw buffer, so the caller must have opened the accessor and filled the buffer by a
// read or an encode.
bool bbs_sysdat1_save()
{
    uint8_t* bytes = bbs_sysdat1.record.data();
    // Bits 19 to 79 go: byte 2 keeps its low three bits (16 to 18) and bytes 3 to 9 become zero.
    bbs_clear_bits(bytes + sysdat1_field::flags.offset, sysdat1_first_reserved_bit,
                   sysdat1_field::flags.width);
    std::memset(bytes + sysdat1_field::reserved.offset, 0, sysdat1_field::reserved.width);
    return bbs_sysdat1.write(1);
}

void bbs_sysdat1_default()
{
    char path[bbs_path_size * 2];
    bbs_join_path(path, sizeof path, bbs_main_dir, bbs_sysdat1.name());
    DosFindResult found;
    // A file with content is left without being opened. An empty one goes on, since another node
    // may have created it and not yet filled it.
    if (bbs_file_exists(path) && dos_find_first(path, 0, &found) && found.size > 0) return;
    // Whether the file is still empty is decided under the guard, so that of
    // nodes setting up at once only the first writes the defaults, and never
    // over a node count that another has raised since.
    bbs_sysdat1_open();
    // bbs_error_hook may return, in which case the accessor is still closed.
    if (!bbs_sysdat1.open_flag) return;
    {
        BbsSequenceLock guard(bbs_sysdat1);
        // Opening creates a missing file with length 0. A node that gets the guard after the
        // defaults were written finds 4096 bytes and skips the write.
        if (guard.held() && dos_file_length(bbs_sysdat1.stream) == 0) {
            Sysdat1Record record;
            sysdat1_defaults(record);
            sysdat1_encode(record, bbs_sysdat1.record.data());
            bbs_sysdat1_save();
        }
    }
    bbs_sysdat1.close();
}

uint16_t bbs_raise_node_count()
{
    bbs_sysdat1_open();
    uint16_t count = 0;
    {
        // The read and the write each lock only for their own transfer. Without the guard around
        // both, two nodes could read 4 and both store 5.
        BbsSequenceLock guard(bbs_sysdat1);
        if (guard.held() && bbs_sysdat1.read(1)) {
            // The count is changed in place in the buffer, so the other settings go back as they
            // were read.
            uint8_t* field = bbs_sysdat1.record.data() + sysdat1_field::node_count.offset;
            uint16_t raised = uint16_t(le_get_u16(field) + 1);
            le_put_u16(field, raised);
            // The new count is reported only once it is stored; a refused guard, failed read or
            // failed write leaves 0.
            if (bbs_sysdat1_save()) count = raised;
        }
    }
    bbs_sysdat1.close();
    return count;
}

}  // namespace vesk
