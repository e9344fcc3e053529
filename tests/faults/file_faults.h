// The faults the test build of the module injects into its file input, set by a test through
// the extra export SonaqSetFileFaults. Shared by that build and the tests that drive it.
#pragma once

#include <cstdint>

struct FileFaults {
    // Reads are counted from 1 since the faults were set. From read `failReadFrom` on (0: never),
    // `failReadCount` reads fail (0: every one from then on), returning nothing and setting the
    // error indicator.
    int32_t failReadFrom;
    int32_t failReadCount;
    // Every read delivers at most this many bytes, without reaching the end (0: as asked).
    int32_t shortReadBytes;
    // Nonzero: every seek fails.
    int32_t failSeeks;
    // Nonzero: every open fails.
    int32_t failOpens;
};
