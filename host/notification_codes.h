// The codes the module passes to the script's callbacks OnSonaqState and OnSonaqError, as the
// host side reads them, and the words every tool shows for them. Spelled here apart from the
// module's own header, so a renumbered code shows up as a failing test.
#pragma once

#include <cstdint>

namespace host {

// OnSonaqState codes.
constexpr int32_t kStateClosed = 0;
constexpr int32_t kStateOpened = 1;
// OnSonaqError codes.
constexpr int32_t kErrorNoFile = 1;  // a buffer waited and no file could be had
constexpr int32_t kErrorCannotOpen = 2;
constexpr int32_t kErrorEndOfFile = 5;
constexpr int32_t kErrorEventWithoutFile = 6;

// "opened", "closed"; "no file to stream", "cannot open or rejected", "end of file", "stream
// event without a file"; an empty text for a code the module does not send.
const char* StateMeaning(int32_t code);
const char* ErrorMeaning(int32_t code);

}  // namespace host
