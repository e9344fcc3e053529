/*
 * Turns the module's calls into labelled marks on a StreamPlot and works out where a repeating
 * file restarts. Files must be called first, as See looks up paths and the repeat flag there. Most
 * calls are marked at once, but an end of file waits in ending_ until Returned learns how many
 * bytes its buffer holds. An opened file sets loopLength_ and nextLoop_, from which Loops marks
 * the restarts as buffers come back.
 */
#include "plot/plot_marks.h"

#include "formats/input_file.h"
#include "formats/wav_layout.h"
#include "notification_codes.h"
#include "util/text_format.h"

namespace tool {
namespace {

std::string BaseName(const std::string& name) {
    size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// A message line without the module's name in front, cut to a label's length.
std::string Short(const std::string& line) {
    // Only the first \": \" splits the line, so later colons stay in the text. A text of 40
    // characters is kept as it is; a longer one becomes 37 and three dots.
    size_t colon = line.find(": ");
    std::string text = colon == std::string::npos ? line : line.substr(colon + 2);
    return text.size() > 40 ? text.substr(0, 37) + "..." : text;
}

// "end of file song.wav": what happened, in the words the timeline uses, and to which file.
std::string Labelled(const char* meaning, const std::string& name) {
    return std::string(meaning) + " " + name;
}

}  // namespace

void PlotMarks::Files(const std::string& first, const std::string& firstPath,
                      const std::string& next, const std::string& nextPath, bool repeat) {
    first_ = first;
    firstPath_ = firstPath;
    next_ = next;
    nextPath_ = nextPath;
    repeat_ = repeat;
}

uint64_t LoopLength(const std::string& name, const std::string& path) {
    WavLayout layout;
    if (IsWavName(name)) return ReadWavLayout(path, layout) ? layout.Streamed() : 0;
    InputFile file;
    return file.Open(path) ? file.Size() : 0;
}

void PlotMarks::See(const host::CallRecord& call, const std::string& described, StreamPlot& plot) {
    std::string name = BaseName(call.text);
    if (call.IsState(host::kStateOpened)) {
        plot.Mark(MarkKind::kFile,
                  Labelled(ended_ ? "next file" : host::StateMeaning(host::kStateOpened), name),
                  described);
        ended_ = false;
        // The names are compared as the module was given them, before BaseName shortens them; a
        // name that matches neither is used as the path itself.
        const std::string& path = call.text == first_  ? firstPath_
                                  : call.text == next_ ? nextPath_
                                                       : call.text;
        loopLength_ = repeat_ ? LoopLength(call.text, path) : 0;
        // The opening is not a restart, so the first one lies a full length on: opened at byte 0
        // with 96000 bytes, the file starts again at byte 96000.
        nextLoop_ = plot.StreamBytes() + loopLength_;
    } else if (call.IsState(host::kStateClosed)) {
        std::string label = Labelled(host::StateMeaning(host::kStateClosed), name);
        // Closed with its end, or by the host when nothing more comes back.
        if (ending_.empty()) {
            plot.Mark(MarkKind::kEnd, label, described);
        } else {
            // Queued behind the end of file, so that the two marks keep their order and stand at
            // the same frame.
            ending_.push_back({MarkKind::kEnd, label, described});
        }
        // Stops Loops from marking restarts of a file that is no longer open.
        loopLength_ = 0;
    } else if (call.IsError(host::kErrorEndOfFile)) {
        ending_.push_back(
            {MarkKind::kEnd, Labelled(host::ErrorMeaning(host::kErrorEndOfFile), name), described});
        ended_ = true;
    } else if (call.IsError(host::kErrorNoFile)) {
        plot.Mark(MarkKind::kProblem, host::ErrorMeaning(host::kErrorNoFile), described);
    } else if (call.IsError(host::kErrorCannotOpen)) {
        plot.Mark(MarkKind::kProblem, Labelled(host::ErrorMeaning(host::kErrorCannotOpen), name),
                  described);
    } else if (call.IsError(host::kErrorEventWithoutFile)) {
        plot.Mark(MarkKind::kProblem, host::ErrorMeaning(host::kErrorEventWithoutFile), described);
    } else if (call.kind == host::CallKind::kMessage) {
        bool warning = call.code == host::kSeverityWarning;
        plot.Mark(warning ? MarkKind::kWarning : MarkKind::kProblem,
                  (warning ? "warning: " : "error: ") + Short(call.text), described);
    }
}

void PlotMarks::Returned(uint32_t count, StreamPlot& plot) {
    if (ending_.empty()) return;
    const uint64_t frameBytes = 2u * plot.Audio().Channels();
    const uint64_t said = plot.StreamBytes() / frameBytes;
    // StreamBytes is still the buffer's start here, so this must run before the plot takes the
    // buffer. With 4-byte frames, a start at byte 4096 and a count of 1000, the end is said at
    // frame 1024 and marked at frame 1274. With a count of 0 the two agree and no note is added.
    const uint64_t end = (plot.StreamBytes() + count) / frameBytes;
    // The module says the end while it fills the buffer, at whose start play prints it; the
    // audio runs on to where the buffer comes back short.
    const std::string note =
        end == said ? ""
                    : Printed(
                          "; play prints it at %.3f s, when the module fills the buffer the "
                          "file ends in",
                          static_cast<double>(said) / plot.Rate());
    for (const Waiting& mark : ending_) {
        plot.MarkAt(end, mark.kind, mark.label, mark.described + note);
    }
    ending_.clear();
}

void PlotMarks::Loops(uint64_t end, StreamPlot& plot) {
    // Besides files that do not repeat, this covers a length of 0, with which the loop below would
    // not advance.
    if (loopLength_ == 0) return;
    // A short file can start again several times in one buffer: with length 1000 and end 4096,
    // bytes 1000 to 4000 get four marks. A restart right at `end` waits for the next call.
    for (; nextLoop_ < end; nextLoop_ += loopLength_) plot.LoopAt(nextLoop_);
}

}  // namespace tool
