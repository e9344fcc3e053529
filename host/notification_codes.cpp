/*
 * Turns the module's state and error codes into words to show. Both lookups return string
 * literals, so the caller frees nothing, and an unknown code gives an empty text rather than null.
 */
#include "notification_codes.h"

namespace host {

const char* StateMeaning(int32_t code) {
    switch (code) {
        case kStateClosed:
            return "closed";
        case kStateOpened:
            return "opened";
    }
    return "";
}

const char* ErrorMeaning(int32_t code) {
    switch (code) {
        case kErrorNoFile:
            return "no file to stream";
        case kErrorCannotOpen:
            return "cannot open or rejected";
        case kErrorEndOfFile:
            return "end of file";
        case kErrorEventWithoutFile:
            return "stream event without a file";
    }
    return "";
}

}  // namespace host
