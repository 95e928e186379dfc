// Fuzz target of the console's key decoder: any bytes give at most one key
// each, and the same bytes split over two reads (at a point the first byte
// picks) give the same keys as in one read.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/console/keyboard.h"

using namespace vesk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint16_t> whole = keyboard_decode(data, size);
    if (whole.size() > size) std::abort();

    size_t cut = size > 0 ? data[0] % (size + 1) : 0;
    KeyDecoder decoder;
    std::vector<uint16_t> split;
    key_decoder_feed(decoder, data, cut, split);
    key_decoder_feed(decoder, data + cut, size - cut, split);
    key_decoder_finish(decoder, split);
    if (split != whole || key_decoder_partial(decoder)) std::abort();
    return 0;
}
