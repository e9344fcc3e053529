// Sessions of host and script calls chosen by the input, over a few small files, against the
// module linked into this program.
#include <cstdio>
#include <cstdlib>

#include "session_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const host::SessionFiles files;
    host::HostSession session;
    if (!session.Load("")) {
        std::fprintf(stderr, "cannot find the module's exports: %s\n", session.LoadError().c_str());
        std::abort();
    }
    host::ByteChoices choices(data, size);
    for (const std::string& problem : host::RunSession(session, files, choices)) {
        std::fprintf(stderr, "property failed: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
