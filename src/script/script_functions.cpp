// The six functions scripts call to choose what is streamed.
#include "frame/exports.h"
#include "frame/vfromfile.h"
#include "stream/path_resolution.h"

namespace {

const char kDefaultPathTooLongText[] =
    "Default path or its directory longer than 259 characters, default directory unchanged.";

}  // namespace

using sonaq::Instance;
using sonaq::VFromFile;

extern "C" void SONAQ_CALL SonaqSetFile(const char* name) {
    VFromFile& instance = Instance();
    instance.CloseFile();
    if (instance.SetPendingName(name)) instance.OpenPending();
    // Buffers that were waiting are filled at once.
    instance.RunFillLoop();
}

extern "C" void SONAQ_CALL SonaqSetNextFile(const char* name) {
    VFromFile& instance = Instance();
    if (instance.file == nullptr) {
        SonaqSetFile(name);
        return;
    }
    // Opened by the first fill after the current file has been closed.
    instance.SetPendingName(name);
}

extern "C" void SONAQ_CALL SonaqSetDefaultPath(const char* path) {
    VFromFile& instance = Instance();
    if (!sonaq::NormalizeDirectory(path, instance.defaultDir)) {
        instance.WriteLog(sonaq::kSeverityError, kDefaultPathTooLongText);
    }
}

extern "C" void SONAQ_CALL SonaqSetRepeat(int32_t mode) {
    Instance().repeat = mode;
}

extern "C" void SONAQ_CALL SonaqSetVerbose(int32_t level) {
    Instance().verboseLevel = level;
}

extern "C" void SONAQ_CALL SonaqSetSampleFreq(int32_t selector) {
    // Only 1 selects 48 000 Hz; every other value, 48000 included, means 44 100 Hz.
    Instance().rateSelector = selector == 1 ? 1 : 0;
}
