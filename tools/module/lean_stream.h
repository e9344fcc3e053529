// A streaming service that does nothing but take buffers back, for measuring the module's data
// path alone: `bench` drives the module through it, where playback (module/playback.h) drives it
// through the recording host objects. Its first member is the table the module calls through.
#pragma once

#include <cstdint>

#include "buffer_ring.h"
#include "channel_rate.h"
#include "host_views.h"

namespace tool {

struct LeanStream {
    const HostStreamServiceTable* table;
    host::BufferRing ring;
    uint32_t count = 0;  // bytes of the last buffer handed back
    uint64_t bytes = 0;  // of every buffer handed back

    // The service as the module's registration takes it.
    HostStreamService* Service() { return reinterpret_cast<HostStreamService*>(this); }
};

// The table of a LeanStream at the default channel rate.
extern const HostStreamServiceTable kLeanStreamTable;

}  // namespace tool
