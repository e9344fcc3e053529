// The plot of a playback: it watches the stream as the host gets it back and every call the
// module makes, and draws them as one SVG file when the playback is over.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "module/playback.h"
#include "plot/plot_marks.h"
#include "plot/stream_plot.h"

namespace tool {

class PlaybackPlot final : public PlaybackWatcher {
  public:
    // `settings` are those the playback runs with; `width` is the picture's, in pixels.
    PlaybackPlot(const PlaybackSettings& settings, size_t width);

    void Call(const host::CallRecord& call, const std::string& described,
              uint64_t streamBytes) override;
    void Buffer(const uint8_t* data, uint32_t count, uint32_t length, uint64_t streamBytes,
                bool played) override;

    // Writes the picture whole or not at all; false, with the reason on `err`, when it cannot.
    bool Write(const std::string& path, const PlaybackResult& result, std::ostream& err) const;

    const StreamPlot& Plot() const { return plot_; }

  private:
    const PlaybackSettings& settings_;
    size_t width_;
    StreamPlot plot_;
    PlotMarks marks_;
};

}  // namespace tool
