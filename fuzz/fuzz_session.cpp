// Sessions of host and script calls chosen by the input, over a few small files, against the
// module linked into this program. Built twice: fuzz_session serves the files from memory
// (FUZZ_MEMORY_FILES), so an execution costs no system call for them; fuzz_session_files reads
// them from disk as the product does, and replays the same corpus.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "fixture_files.h"
#include "session_driver.h"
#if defined(FUZZ_MEMORY_FILES)
#include "memory_files.h"
#endif

namespace {

const host::SessionFiles& Files() {
    static const host::SessionFiles files;
#if defined(FUZZ_MEMORY_FILES)
    static const bool served = [] {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(files.Dir())) {
            if (entry.is_regular_file()) {
                ServeFromMemory(entry.path().string(), fixtures::ReadFile(entry.path().string()));
            }
        }
        return true;
    }();
    (void)served;
#endif
    return files;
}

// One host for every run, as a host application plays session after session: each run starts
// it afresh, and it keeps its memory, so a run allocates next to nothing of the host's.
host::HostSession& Session() {
    static host::HostSession* session = [] {
        auto* loaded = new host::HostSession;
        if (!loaded->Load("")) {
            std::fprintf(stderr, "cannot find the module's exports: %s\n",
                         loaded->LoadError().c_str());
            std::abort();
        }
        return loaded;
    }();
    return *session;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const host::SessionFiles& files = Files();
    host::HostSession& session = Session();
    session.StartAfresh();
    host::ByteChoices choices(data, size);
    for (const std::string& problem : host::RunSession(session, files, choices)) {
        std::fprintf(stderr, "property failed: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
