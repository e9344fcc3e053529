// The module's single state object, which is also the stream source the host drives. Its
// operations are implemented by the subsystem each belongs to; the comments name the file.
#pragma once

#include "base/text_field.h"
#include "frame/buffer_queue.h"
#include "frame/host_interfaces.h"
#include "frame/iqrv_api.h"
#include "platform/file_access.h"

namespace sonaq {

class VFromFile final : public IQrvApi {
  public:
    // Stream source operations, driven by the host's streaming service: stream/stream_source.cpp,
    // but for ReleaseCallbacks, which gives the script callbacks back (script/callbacks.cpp).
    int32_t SONAQ_CALL GetVersion(int32_t* first, int32_t* second) override;
    int32_t SONAQ_CALL CheckKind(uint32_t kind) override;
    int32_t SONAQ_CALL ReleaseCallbacks() override;
    int32_t SONAQ_CALL Open(uint32_t bandwidth, uint32_t, uint32_t, uint32_t, uint32_t) override;
    int32_t SONAQ_CALL Close() override;
    int32_t SONAQ_CALL Reserved6(uint32_t, uint32_t, uint32_t, uint32_t) override;
    int32_t SONAQ_CALL Reserved7(uint32_t, uint32_t, uint32_t, uint32_t) override;
    int32_t SONAQ_CALL SubmitBuffer(void* buffer, uint32_t length, uint32_t, uint32_t, uint32_t,
                                    uint32_t) override;
    int32_t SONAQ_CALL OnEvent(int32_t code) override;

    // frame/write_log.cpp. Writes "<module>: <text>" to the script host unless no host is bound
    // or the severity is below verboseLevel.
    void WriteLog(int32_t severity, const char* text);

    // script/callbacks.cpp. Runs the script's OnSonaqState or OnSonaqError with the code and the
    // text, when the script defines it; codes are in frame/notification_codes.h.
    void NotifyState(int32_t code, const char* text);
    void NotifyError(int32_t code, const char* text);

    // stream/stream_source.cpp. Fills waiting buffers until the queue is empty or no data can be
    // had. A call made while the loop already runs (from inside ReturnBuffer) leaves the work to
    // the running loop.
    void RunFillLoop();
    // Answers whether a buffer was handed back.
    bool FillNextBuffer();

    // stream/stream_file.cpp. Opens pendingName as the current file; callers look at `file`
    // rather than the answer.
    bool OpenPending();
    // Closes the open file, if any, with state notification 0.
    void CloseFile();
    // Takes a script-given name as the next file to open. A name that does not fit its field is
    // refused with error notification 2 and an error line, and nothing is left pending.
    bool SetPendingName(const char* name);

    StreamHost* streamHost = nullptr;
    ScriptHost* scriptHost = nullptr;
    TextField pendingName = "";
    platform::File* file = nullptr;
    TextField currentName = "";
    TextField defaultDir = "";
    int32_t repeat = 0;
    int32_t verboseLevel = 0;
    bool noFileReported = false;
    bool isWav = false;
    int32_t dataOffset = 0;
    uint32_t bandwidth = 0;
    int32_t rateSelector = 0;
    BufferQueue bufferQueue;

  private:
    // stream/stream_source.cpp. Goes back to the first sample; answers the end-of-file indicator
    // afterwards.
    bool Restart();
    // Notes a read or seek that failed in this fill: one error line when reads start failing,
    // none again until a read succeeds.
    void ReportReadFault();
    bool filling_ = false;
    bool readFault_ = false;     // a read or seek failed during the fill under way
    bool readsFailing_ = false;  // the line for the current run of failures was written
    bool closing_ = false;
    // Buffered input for the open file, larger than the runtime's default so small stream
    // buffers cost a copy rather than a system call. Only one file is open at a time.
    static constexpr size_t kFileBufferSize = 64 * 1024;
    char fileBuffer_[kFileBufferSize];
};

// frame/instance.cpp. The single instance, created by the first entry call and kept until
// unload.
VFromFile& Instance();

}  // namespace sonaq
