/*
 * Supplies the functions the module calls on a LeanStream; only ReturnBuffer touches the stream
 * itself.
 */
#include "module/lean_stream.h"

namespace tool {
namespace {

int32_t HOST_CALL GetVersion(HostStreamService*, int32_t* first, int32_t* second) {
    *first = 1;
    *second = 1;
    return 0;
}

int32_t HOST_CALL ReturnBuffer(HostStreamService* self, int32_t, void* buffer, uint32_t count) {
    // Undoes the cast made in Service(), so self must have come from there.
    LeanStream* stream = reinterpret_cast<LeanStream*>(self);
    stream->ring.Returned(static_cast<uint8_t*>(buffer));
    stream->count = count;
    stream->bytes += count;
    return 0;
}

int32_t HOST_CALL GetSampleRate(HostStreamService*, int32_t* selector) {
    *selector = host::ChannelRate().Selector();
    return 0;
}

}  // namespace

// Filled by position: the order must match the table's declaration.
const HostStreamServiceTable kLeanStreamTable = {&GetVersion, &ReturnBuffer, &GetSampleRate};

}  // namespace tool
