/*
 * The lead byte sets the length, and only then are later bytes read and their ranges checked.
 */
#include "util/utf8.h"

namespace tool {

size_t Utf8SequenceLength(const unsigned char* at, size_t left) {
    unsigned char lead = at[0];
    size_t length = lead < 0x80                    ? 1
                    : lead >= 0xC2 && lead <= 0xDF ? 2
                    : (lead & 0xF0) == 0xE0        ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    // Comes before the loop so that a sequence cut short is never read past `left`.
    if (length == 0 || length > left) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((at[i] & 0xC0) != 0x80) return 0;
    }
    // E0 9F BF would be U+07FF, which two bytes already hold.
    if (lead == 0xE0 && at[1] < 0xA0) return 0;
    if (lead == 0xED && at[1] >= 0xA0) return 0;
    if (lead == 0xF0 && at[1] < 0x90) return 0;
    if (lead == 0xF4 && at[1] >= 0x90) return 0;
    return length;
}

}  // namespace tool
