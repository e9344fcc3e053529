// Turns what the module tells the host during `play` into the marks of a plot: a short label for
// every notification and message line, and the points where a repeating file starts again,
// found from the length of the file on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "call_record.h"
#include "plot/stream_plot.h"

namespace tool {

// Stream bytes from a file's first sample to its physical end, which the module loops: for a
// WAV file everything after its header, for a raw file all of it; 0 when it cannot be read.
uint64_t LoopLength(const std::string& name, const std::string& path);

class PlotMarks {
  public:
    // The file `play` plays and the one to follow, as the module is given them and as they lie
    // on disk; whether the first one repeats.
    void Files(const std::string& first, const std::string& firstPath, const std::string& next,
               const std::string& nextPath, bool repeat);
    // Marks the call at the plot's current stream time; `described` is its line (DescribeCall),
    // for the marker's tooltip. A file's end waits for the buffer it was said in.
    void See(const host::CallRecord& call, const std::string& described, StreamPlot& plot);
    // The buffer the module filled comes back with `count` bytes, at the plot's current stream
    // time: a file that ended in it is marked where its audio ends, `count` bytes on.
    void Returned(uint32_t count, StreamPlot& plot);
    // Marks where the playing file starts again before stream byte `end`.
    void Loops(uint64_t end, StreamPlot& plot);

  private:
    struct Waiting {
        MarkKind kind;
        std::string label;
        std::string described;
    };

    std::string first_;
    std::string firstPath_;
    std::string next_;
    std::string nextPath_;
    bool repeat_ = false;
    bool ended_ = false;       // the last file ended, so an opened one is the next file
    uint64_t loopLength_ = 0;  // of the playing file when it repeats, else 0
    uint64_t nextLoop_ = 0;    // stream byte of its next start
    // The end of file and the close after it, until the buffer they were said in comes back.
    std::vector<Waiting> ending_;
};

}  // namespace tool
