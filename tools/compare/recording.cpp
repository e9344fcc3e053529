/*
 * Opens an audio file or a headerless stream and serves any span of its frames as planar doubles.
 * Open settles the encoding, layout and length that the reads rely on, so it must succeed first.
 * Read and ReadChannel zero the output, then Fill overwrites the frames the file holds. Fill works
 * in buffers kept in the object, so two reads of one Recording must not run at once.
 */
#include "compare/recording.h"

#include <algorithm>

#include "util/text_format.h"

namespace tool {

bool Recording::Open(const std::string& path, double rawRate, uint32_t rawChannels,
                     std::string& why) {
    if (!input_.Open(path)) {
        why = input_.Error();
        unreadable_ = true;
        return false;
    }
    if (!ReadAudioFile(input_, file_)) {
        why = "cannot read it";
        unreadable_ = true;
        return false;
    }
    // A file named as WAV is not taken as raw: with its container unknown it goes on to the
    // Decodable check.
    if (file_.container == Container::kUnknown && !IsWavName(path)) {
        // A raw stream, as the module hands it back.
        raw_ = true;
        encoding_ = SampleEncoding::kSigned16;
        bigEndian_ = true;
        channels_ = rawChannels;
        rate_ = rawRate;
        dataOffset_ = 0;
        // Only whole frames count: 4003 bytes of two channels, at 4 bytes a frame, make 1000.
        // `rawChannels` must not be zero here.
        frames_ = input_.Size() / (2u * channels_);
        return true;
    }
    if (!file_.Decodable()) {
        why = file_.Undecodable();
        return false;
    }
    encoding_ = file_.encoding;
    bigEndian_ = file_.bigEndian;
    channels_ = file_.channels;
    rate_ = file_.sampleRate;
    dataOffset_ = file_.dataOffset;
    frames_ = file_.Frames();
    return true;
}

std::string Recording::Describe() const {
    if (raw_) {
        return "raw big-endian 16-bit PCM, " + Counted(channels_, "channel") + ", " + Hz(rate_);
    }
    return std::string(ContainerName(file_.container)) + ", " + EncodingName(encoding_) + ", " +
           Counted(channels_, "channel") + ", " + Hz(rate_);
}

void Recording::Read(int64_t first, size_t count, Planar& out) {
    // Each channel's vector keeps its room from one call to the next.
    out.resize(channels_);
    for (std::vector<double>& channel : out) channel.assign(count, 0.0);
    // channels_ is one past the last channel's index, which Fill takes to mean all of them.
    Fill(first, count, out, channels_);
}

void Recording::ReadChannel(int64_t first, size_t count, uint32_t channel,
                            std::vector<double>& out) {
    single_.resize(1);
    // The caller's vector is lent to Fill and swapped back, so its room is reused. `channel` must
    // be below channels_, or Fill would take it as all channels.
    single_[0].swap(out);
    single_[0].assign(count, 0.0);
    Fill(first, count, single_, channel);
    single_[0].swap(out);
}

void Recording::Fill(int64_t first, size_t count, Planar& out, uint32_t only) {
    const int64_t end = first + static_cast<int64_t>(count);
    const int64_t from = std::max<int64_t>(first, 0);
    const int64_t to = std::min<int64_t>(end, static_cast<int64_t>(frames_));
    const size_t frameBytes = SampleBytes(encoding_) * channels_;
    // A piece at a time, so that the stored and decoded copies stay small whatever is asked.
    const int64_t piece = std::max<int64_t>(1, kPieceBytes / static_cast<int64_t>(frameBytes));
    for (int64_t at = from; at < to; at += piece) {
        const size_t frames = static_cast<size_t>(std::min(piece, to - at));
        bytes_.resize(frames * frameBytes);
        if (!input_.ReadAt(dataOffset_ + static_cast<uint64_t>(at) * frameBytes, bytes_.data(),
                           bytes_.size())) {
            // The frames from this piece on keep the zeros the caller put there.
            return;
        }
        decoded_.resize(frames * channels_);
        DecodeSamples(encoding_, bigEndian_, bytes_.data(), decoded_.size(), decoded_.data());
        // For a read starting at -3, the file's frame 0 lands at index 3 and the three before it
        // stay silent.
        const size_t offset = static_cast<size_t>(at - first);
        // Channel by channel, each a run of stores.
        for (uint32_t c = 0; c < channels_; ++c) {
            if (only < channels_ && c != only) continue;
            double* to = out[only < channels_ ? 0 : c].data() + offset;
            const float* from = decoded_.data() + c;
            // The decoded samples are interleaved, so one channel's are channels_ apart.
            for (size_t f = 0; f < frames; ++f) to[f] = from[f * channels_];
        }
    }
}

}  // namespace tool
