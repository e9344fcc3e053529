// The plot of a playback: it watches the stream as the host gets it back and every call the
// module makes, and draws them as one SVG file when the playback is over.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "module/playback.h"
#include "plot/loop_seam.h"
#include "plot/plot_marks.h"
#include "plot/stream_plot.h"
#include "plot/svg_plot.h"

namespace tool {

// The stretch of the stream a plot draws, in seconds; `to` 0 is the end of the stream.
struct PlotWindow {
    double from = 0;
    double to = 0;
};

class PlaybackPlot final : public PlaybackWatcher {
  public:
    // `settings` are those the playback runs with; `width` is the picture's, in pixels.
    PlaybackPlot(const PlaybackSettings& settings, size_t width, PlotWindow window = {});

    void Call(const host::CallRecord& call, const std::string& described,
              uint64_t streamBytes) override;
    void Buffer(const uint8_t* data, uint32_t count, uint32_t length, uint64_t streamBytes,
                bool played) override;

    // Writes the picture whole or not at all, with the loop seam up close when one is given and
    // `notes` under the title; false, with why in `failure`, when it cannot.
    bool Write(const std::string& path, const PlaybackResult& result, Failure& failure,
               const LoopSeam* seam = nullptr, const std::vector<PlotNote>& notes = {}) const;

    const StreamPlot& Plot() const { return plot_; }

  private:
    const PlaybackSettings& settings_;
    size_t width_;
    PlotWindow window_;
    StreamPlot plot_;
    PlotMarks marks_;
    FileTime fileTime_;  // of the first file, where the channel plays it at another rate
};

}  // namespace tool
