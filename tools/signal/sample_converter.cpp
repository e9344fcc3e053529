/*
 * Streams a file's stored samples through decoding, channel mapping, optional resampling and
 * rounding, and hands interleaved 16-bit blocks to a sink. Run drives it: each block goes through
 * Convert, which ends in Quantize, and after the last one Finish is called until it makes nothing,
 * because the resampler still owes frames. The buffers and quantizers kept per signal share one
 * index, the signal's place in signals_, and feeds_ leads from an output channel to that index.
 * The resampler carries its history from block to block, so blocks must come in file order.
 */
#include "signal/sample_converter.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace tool {

SampleConverter::SampleConverter(const AudioFile& file, const ConversionPlan& plan) : file_(file) {
    ChannelMap map = plan.map;
    if (!map.mean && map.sources.empty() && map.mixes.empty()) map = SameChannels(file.channels);
    outChannels_ = map.OutputChannels();
    if (map.mean) {
        signals_.push_back(0);
        feeds_.push_back(0);
    } else if (!map.mixes.empty()) {
        for (const std::vector<float>& mix : map.mixes) {
            // The index is taken before the push, so it names the entry about to be added. The 0
            // pushed is no input channel here: Convert finds the weights in mixes_ at the same
            // index.
            feeds_.push_back(static_cast<int>(signals_.size()));
            signals_.push_back(0);
            mixes_.push_back(mix);
        }
    } else {
        for (uint32_t source : map.sources) {
            if (source == 0) {
                feeds_.push_back(-1);
                continue;
            }
            // A source used twice becomes one signal: sources 1, 1, 0, 2 give signals_ 1, 2 and
            // feeds_ 0, 0, -1, 1. The index is worked out before the push, which may invalidate
            // the iterator.
            auto known = std::find(signals_.begin(), signals_.end(), source);
            feeds_.push_back(static_cast<int>(known - signals_.begin()));
            if (known == signals_.end()) signals_.push_back(source);
        }
    }
    // A rate kept is written as the whole number nearest the header's (AIFF stores a fraction):
    // a file is resampled only when asked to be.
    outRate_ =
        plan.outRate != 0 ? plan.outRate : static_cast<uint32_t>(std::lround(file.sampleRate));
    if (plan.outRate != 0 && plan.outRate != file.sampleRate) {
        ResamplerSettings settings;
        settings.inRate = file.sampleRate;
        settings.outRate = outRate_;
        resampler_ = std::make_unique<Resampler>(settings, signals_.size());
    }
    // Gives signals that are not mixes an empty entry, which is how Convert tells them from mixes.
    mixes_.resize(signals_.size());
    // Needs resampler_ to be settled already. The mean of a single channel is that channel, so it
    // still counts as exact; a mix does not, whatever its weights.
    exact_ = IsExactIn16Bits(file.encoding) && !Resamples() && !(map.mean && file.channels > 1) &&
             map.mixes.empty();
    planar_.resize(signals_.size());
    resampled_.resize(signals_.size());
    for (size_t s = 0; s < signals_.size(); ++s) {
        quantizers_.emplace_back(plan.dither && !exact_, static_cast<uint32_t>(s));
    }
    rounded_.resize(signals_.size());
    planarIn_.resize(signals_.size());
    resampledOut_.resize(signals_.size());
}

uint64_t SampleConverter::OutputFrames() const {
    return resampler_ ? resampler_->OutputFrames(file_.Frames()) : file_.Frames();
}

bool SampleConverter::Run(ByteSource& bytes, FrameSink& sink) {
    const size_t frameBytes = file_.FrameBytes();
    const uint64_t total = file_.Frames();
    // About 64 KiB at a time; no more than the file holds, as most files are short prompts.
    const uint64_t most = 64 * 1024 / frameBytes + 1;
    // With 4-byte frames a block is 16385 frames at most. The 1 added above keeps a block from
    // being empty when one frame is larger than 64 KiB.
    const size_t block = static_cast<size_t>(total < most ? total : most);
    std::vector<uint8_t> stored(block * frameBytes);
    if (!bytes.Seek(file_.dataOffset)) return false;
    for (uint64_t left = total; left > 0;) {
        size_t frames = left < block ? static_cast<size_t>(left) : block;
        // A short read returns without End, so the sink may already hold the earlier blocks but is
        // never told that they are complete.
        if (bytes.Read(stored.data(), frames * frameBytes) != frames * frameBytes) return false;
        if (size_t made = Convert(stored.data(), frames); made > 0) sink.Frames(out_.data(), made);
        left -= frames;
    }
    while (size_t made = Finish()) sink.Frames(out_.data(), made);
    sink.End();
    return true;
}

uint64_t SampleConverter::Clipped() const {
    // A signal copied into several channels clips in each of them.
    uint64_t clipped = 0;
    for (int feed : feeds_) {
        // A silent channel, -1, has no quantizer to ask. One signal with 3 clipped samples feeding
        // two channels counts 6.
        if (feed >= 0) clipped += quantizers_[static_cast<size_t>(feed)].Clipped();
    }
    return clipped;
}

size_t SampleConverter::Convert(const uint8_t* stored, size_t frames) {
    const uint32_t channels = file_.channels;
    decoded_.resize(frames * channels);
    DecodeSamples(file_.encoding, file_.bigEndian, stored, frames * channels, decoded_.data());
    size_t made = frames;
    for (size_t s = 0; s < signals_.size(); ++s) {
        std::vector<float>& signal = planar_[s];
        signal.resize(frames);
        if (!mixes_[s].empty()) {
            const std::vector<float>& weights = mixes_[s];
            for (size_t f = 0; f < frames; ++f) {
                float sum = 0;
                // Input channels beyond the weights add nothing, and weights beyond the input
                // channels are ignored.
                for (uint32_t c = 0; c < channels && c < weights.size(); ++c) {
                    sum += weights[c] * decoded_[f * channels + c];
                }
                signal[f] = sum;
            }
        } else if (signals_[s] == 0) {
            const float share = 1.0f / static_cast<float>(channels);
            for (size_t f = 0; f < frames; ++f) {
                float sum = 0;
                for (uint32_t c = 0; c < channels; ++c) sum += decoded_[f * channels + c];
                signal[f] = sum * share;
            }
        } else {
            // Signals count input channels from 1, the interleaved samples from 0.
            const uint32_t c = signals_[s] - 1;
            for (size_t f = 0; f < frames; ++f) signal[f] = decoded_[f * channels + c];
        }
        if (resampler_) {
            // The pointers are taken after the resizes and again for each block, since a resize
            // may move a buffer.
            resampled_[s].resize(resampler_->MostOutput(frames));
            planarIn_[s] = signal.data();
            resampledOut_[s] = resampled_[s].data();
        }
    }
    // Room for all the block makes, so one call takes all of it.
    if (resampler_) {
        // Every signal's buffer was given the same size above, so the first one's stands for all.
        made = resampler_
                   ->Process(planarIn_.data(), frames, resampledOut_.data(), resampled_[0].size())
                   .outputFrames;
    }
    return Quantize(made);
}

size_t SampleConverter::Finish() {
    if (!resampler_) return 0;
    const size_t block = 4096;
    for (size_t s = 0; s < signals_.size(); ++s) {
        // Convert left these buffers sized for its last block; they are set to a fixed size here
        // and their pointers taken again.
        resampled_[s].resize(block);
        resampledOut_[s] = resampled_[s].data();
    }
    size_t made = resampler_->Process(nullptr, 0, resampledOut_.data(), block).outputFrames;
    return made == 0 ? 0 : Quantize(made);
}

size_t SampleConverter::Quantize(size_t frames) {
    if (frames == 0) return 0;  // the resampler's window is still filling
    // Each signal rounded once, into a block of its own; then laid into the frames.
    for (size_t s = 0; s < signals_.size(); ++s) {
        // Rounds up to a multiple of 4, so 5 frames get room for 8 and a last group of four fits
        // whole.
        rounded_[s].resize((frames + 3) / 4 * 4);
        const float* signal = resampler_ ? resampled_[s].data() : planar_[s].data();
        quantizers_[s].Quantize(signal, frames, rounded_[s].data());
    }
    out_.resize(frames * outChannels_);
    int16_t* out = out_.data();
    // A silent channel has no rounded block to read, so it takes the general loop below. Both
    // feeds may be the same signal, as when mono becomes stereo.
    if (outChannels_ == 2 && feeds_[0] >= 0 && feeds_[1] >= 0) {
        // The common case, interleaved eight samples at a time.
        const int16_t* left = rounded_[static_cast<size_t>(feeds_[0])].data();
        const int16_t* right = rounded_[static_cast<size_t>(feeds_[1])].data();
        size_t f = 0;
        for (; f + 8 <= frames; f += 8) {
            __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + f));
            __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(right + f));
            // The low halves give l0 r0 to l3 r3 and the high halves l4 r4 to l7 r7, 16 samples in
            // all. Unaligned loads and stores are used, so the buffers need no special alignment.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * f), _mm_unpacklo_epi16(l, r));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * f + 8), _mm_unpackhi_epi16(l, r));
        }
        // The frames left over from the groups of eight: of 20 frames, the last 4.
        for (; f < frames; ++f) {
            out[2 * f] = left[f];
            out[2 * f + 1] = right[f];
        }
        return frames;
    }
    for (uint32_t c = 0; c < outChannels_; ++c) {
        const int feed = feeds_[c];
        const int16_t* signal = feed < 0 ? nullptr : rounded_[static_cast<size_t>(feed)].data();
        for (size_t f = 0; f < frames; ++f) out[f * outChannels_ + c] = signal ? signal[f] : 0;
    }
    return frames;
}

}  // namespace tool
