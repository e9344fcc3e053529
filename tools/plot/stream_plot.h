// What a plot of a stream shows, gathered while the stream flows: the envelope of the audio as
// the host got it, the notifications and message lines at their stream times, the points where a
// repeating file starts again, and the spans where the bus got no audio. Every list is bounded,
// so a stream of any length needs the same memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plot/envelope.h"

namespace tool {

enum class MarkKind {
    kFile,     // opened, next file
    kEnd,      // end of file, closed
    kProblem,  // no file to stream, rejected, stream event without a file, error lines
    kWarning,  // warning lines
};

struct PlotMark {
    uint64_t frame;
    MarkKind kind;
    std::string label;      // short, drawn beside the marker
    std::string described;  // the timeline's line for it, in the marker's tooltip
};

struct PlotSpan {
    uint64_t from;
    uint64_t to;  // frames, end excluded
};

class StreamPlot {
  public:
    static constexpr size_t kMostMarks = 2000;
    static constexpr size_t kMostSpans = 2000;

    StreamPlot(uint16_t channels, uint32_t rate, size_t columns);

    // A buffer as the host got it: `count` bytes of big-endian 16-bit frames in a buffer of
    // `length`; the rest of the buffer is silence on the bus.
    void Returned(const uint8_t* data, uint32_t count, uint32_t length);
    // Marks at the current stream time.
    void Mark(MarkKind kind, const std::string& label, const std::string& described);
    // A repeating file starts again at this byte of the stream.
    void LoopAt(uint64_t streamByte);
    // Counts marks that were not kept.
    void LeaveOut(uint64_t count) { leftOut_ += count; }
    uint64_t StreamBytes() const { return streamBytes_; }

    const Envelope& Audio() const { return envelope_; }
    uint32_t Rate() const { return rate_; }
    const std::vector<PlotMark>& Marks() const { return marks_; }
    const std::vector<uint64_t>& Loops() const { return loops_; }
    const std::vector<PlotSpan>& Silences() const { return silences_; }
    // Marks, loop points and spans left out beyond the bounds.
    uint64_t LeftOut() const { return leftOut_; }

  private:
    void Decode(const uint8_t* bytes, size_t count);

    Envelope envelope_;
    uint32_t rate_;
    uint32_t frameBytes_;
    uint64_t streamBytes_ = 0;
    std::vector<uint8_t> partial_;  // bytes of a frame split across two buffers
    std::vector<int16_t> samples_;
    std::vector<PlotMark> marks_;
    std::vector<uint64_t> loops_;
    std::vector<PlotSpan> silences_;
    uint64_t leftOut_ = 0;
};

}  // namespace tool
