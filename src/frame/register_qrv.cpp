// Binding of the host's streaming service.
#include "frame/exports.h"
#include "frame/vfromfile.h"

using sonaq::IQrvApi;
using sonaq::StreamHost;

extern "C" IQrvApi* SONAQ_CALL RegisterQRVDLL(StreamHost* host) {
    sonaq::VFromFile& instance = sonaq::Instance();
    // A null host binds nothing: the host bound before stays bound, so every buffer it handed
    // in still goes back to it.
    if (host == nullptr) return &instance;
    instance.streamHost = host;

    // The channel's sample rate is asked for only from a host that states a usable version.
    int32_t first = 0;
    int32_t second = 0;
    if (host->GetVersion(&first, &second) == 0 && first >= 1 && second >= 1) {
        int32_t selector = 0;
        if (host->GetSampleRate(&selector) == 0) instance.rateSelector = selector;
    }
    return &instance;
}
