// The stream-source interface the host's streaming service drives. Operations stand in this
// exact order; there is no virtual destructor so the table holds nothing else.
#pragma once

#include "base/boundary.h"

namespace sonaq {

class IQrvApi {
  public:
    // Writes the interface version, 1 and 3; answers 0.
    virtual int32_t SONAQ_CALL GetVersion(int32_t* first, int32_t* second) = 0;
    // 0 for kind 1, the only kind served; 11 for every other kind.
    virtual int32_t SONAQ_CALL CheckKind(uint32_t kind) = 0;
    // Gives the script callbacks back to the bound script host.
    virtual int32_t SONAQ_CALL ReleaseCallbacks() = 0;
    // Opens the stream; only the bandwidth in bytes per frame is used.
    virtual int32_t SONAQ_CALL Open(uint32_t bandwidth, uint32_t, uint32_t, uint32_t, uint32_t) = 0;
    // Hands every waiting buffer back empty and closes the file.
    virtual int32_t SONAQ_CALL Close() = 0;
    virtual int32_t SONAQ_CALL Reserved6(uint32_t, uint32_t, uint32_t, uint32_t) = 0;
    virtual int32_t SONAQ_CALL Reserved7(uint32_t, uint32_t, uint32_t, uint32_t) = 0;
    // Queues a host buffer to be filled; it goes back through StreamHost::ReturnBuffer.
    virtual int32_t SONAQ_CALL SubmitBuffer(void* buffer, uint32_t length, uint32_t, uint32_t,
                                            uint32_t, uint32_t) = 0;
    virtual int32_t SONAQ_CALL OnEvent(int32_t code) = 0;
};

}  // namespace sonaq
