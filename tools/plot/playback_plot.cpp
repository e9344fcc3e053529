/*
 * Gathers a playback into a StreamPlot and a PlotMarks and renders them as an SVG file once it is
 * over. Call turns the module's calls into marks and Buffer passes on the audio; both work on
 * plot_, whose count of stream bytes is the clock the marks are timed by. Buffer therefore settles
 * waiting marks before plot_ moves on. Write leaves this state as it is and adds the title, the
 * file's own time and an optional seam panel.
 */
#include "plot/playback_plot.h"

#include <algorithm>
#include <cmath>

#include "formats/replacing_file.h"
#include "formats/wav_layout.h"
#include "plot/seam_svg.h"
#include "plot/svg_plot.h"
#include "util/text_format.h"

namespace tool {

namespace {

uint64_t FrameAt(double seconds, long rate) {
    return static_cast<uint64_t>(std::llround(seconds * static_cast<double>(rate)));
}

// A WAV file made at another rate than the channel's plays its frames at the channel's: its own
// time runs slower or faster than the stream's, from its first frame to its physical end. The
// first file opens with the stream.
FileTime FileTimeOf(const PlaybackSettings& settings) {
    WavLayout layout;
    const long rate = settings.rate.Hz();
    // An empty FileTime has rate 0, which PlotFoot takes as no second axis. The bandwidth must be
    // two bytes per channel of the file, or the file's frames would not line up with the stream's.
    if (!IsWavName(settings.file) ||
        !ReadWavLayout(PathOnDisk(settings.file, settings.dir), layout) || !layout.hasFormat ||
        layout.sampleRate == 0 || static_cast<long>(layout.sampleRate) == rate ||
        2L * layout.channels != settings.bandwidth) {
        return {};
    }
    // Bandwidth is bytes per frame: 176400 streamed bytes at bandwidth 4 are 44100 frames.
    return {layout.sampleRate, 0, layout.Streamed() / static_cast<uint64_t>(settings.bandwidth)};
}

}  // namespace

// The settings are held by reference and must outlive this object. A window end of 0 becomes
// UINT64_MAX, so the plot runs to the end of the stream.
PlaybackPlot::PlaybackPlot(const PlaybackSettings& settings, size_t width, PlotWindow window)
    : settings_(settings),
      width_(width),
      window_(window),
      plot_(static_cast<uint16_t>(settings.bandwidth / 2),
            static_cast<uint32_t>(settings.rate.Hz()), width,
            FrameAt(window.from, settings.rate.Hz()),
            window.to > 0 ? FrameAt(window.to, settings.rate.Hz()) : UINT64_MAX) {
    marks_.Files(settings.file, PathOnDisk(settings.file, settings.dir), settings.next,
                 PathOnDisk(settings.next, settings.dir), settings.repeat);
    fileTime_ = FileTimeOf(settings);
}

void PlaybackPlot::Call(const host::CallRecord& call, const std::string& described, uint64_t) {
    marks_.See(call, described, plot_);
}

// Waiting marks count from plot_'s position at the buffer's start, so they are placed before
// plot_.Returned moves it on by `length`.
void PlaybackPlot::Buffer(const uint8_t* data, uint32_t count, uint32_t length,
                          uint64_t streamBytes, bool played) {
    // What Close hands back takes no stream time: an end said in it stands where streaming
    // stopped.
    marks_.Returned(played ? count : 0, plot_);
    if (!played) return;
    marks_.Loops(streamBytes + length, plot_);
    plot_.Returned(data, count, length);
}

bool PlaybackPlot::Write(const std::string& path, const PlaybackResult& result, Failure& failure,
                         const LoopSeam* seam, const std::vector<PlotNote>& notes) const {
    std::string files = settings_.file + (settings_.next.empty() ? "" : ", then " + settings_.next);
    double seconds = static_cast<double>(result.streamBytes) / settings_.BytesPerSecond();
    std::string title = Printed("%s - %s, bandwidth %ld, %lu-byte buffers, %.3f s%s", files.c_str(),
                                settings_.rate.Words(), settings_.bandwidth,
                                static_cast<unsigned long>(settings_.bufferBytes), seconds,
                                settings_.repeat ? ", repeat" : "");
    if (window_.from > 0 || window_.to > 0) {
        // A window of 2 to 10 s on a stream of 6.5 s is titled as drawn from 2.000 s to 6.500 s.
        title += Printed(", drawn from %.3f s to %.3f s", window_.from,
                         window_.to > 0 ? std::min(window_.to, seconds) : seconds);
    }
    if (plot_.LeftOut() > 0) {
        title += Printed(" (%llu more spans of no audio not drawn)",
                         static_cast<unsigned long long>(plot_.LeftOut()));
    }
    PlotExtras extras;
    extras.notes = notes;
    extras.fileTime = fileTime_;
    if (seam != nullptr) {
        // The panel keeps a pointer to the caller's seam, which is still valid when RenderSvg
        // draws it within this call.
        extras.panels.push_back(
            {SeamSvgHeight(*seam), [seam](double left, double plotWidth, double top) {
                 return SeamSvg(*seam, left, plotWidth, top);
             }});
    }
    ReplacingFile file;
    std::string svg = RenderSvg(plot_, title, width_, extras);
    if (!file.Create(path) || !file.Write(svg.data(), svg.size()) || !file.Commit()) {
        failure = Failure{FailureKind::kSystem, path, file.Error()};
        return false;
    }
    return true;
}

}  // namespace tool
