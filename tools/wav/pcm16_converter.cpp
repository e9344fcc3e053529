/*
 * Works out from a WAV layout how its samples are coded, then turns them one by one into 16-bit
 * values. 8-bit and 16-bit input maps directly; deeper input is scaled to 16-bit steps and limited
 * by Clamp, by way of Round when it is float or dithered. The clip count and the noise state live
 * in the converter and carry over between Convert calls, so a stream can be fed in blocks of whole
 * samples with the same result as in one call.
 */
#include "wav/pcm16_converter.h"

#include <cmath>
#include <cstring>

#include "riff_header.h"

namespace tool {
namespace {

// The shift puts the sample's sign bit at bit 31, and the division brings the value back down: FF
// FF FF becomes -256, then -1. The low eight bits are zero, so the division is exact.
int32_t Signed24(const uint8_t* b) {
    // Sign-extended through the top byte.
    return static_cast<int32_t>(riff::Le24(b) << 8) / 256;
}

int32_t Signed32(const uint8_t* b) {
    return static_cast<int32_t>(riff::Le32(b));
}

template <typename Float>
Float ReadFloat(const uint8_t* b) {
    // The file is little-endian, as are both targets.
    Float value;
    // Copied rather than read through a cast pointer, since a sample in a byte buffer need not be
    // aligned for its type.
    std::memcpy(&value, b, sizeof value);
    return value;
}

}  // namespace

SampleEncoding EncodingOf(const WavLayout& layout) {
    // More channels than any recording has would only make figures nobody reads, slowly.
    constexpr uint16_t kMostChannels = 256;
    if (!layout.hasFormat || layout.channels == 0 || layout.channels > kMostChannels) {
        return SampleEncoding::kUnsupported;
    }
    uint32_t bits = layout.BytesPerSample() * 8;
    if (layout.SampleTag() == kFormatPcm) {
        // A width without a case, such as 40 bits, drops out of the switch to the unsupported
        // return at the end.
        switch (bits) {
            case 8:
                return SampleEncoding::kUnsigned8;
            case 16:
                return SampleEncoding::kSigned16;
            case 24:
                return SampleEncoding::kSigned24;
            case 32:
                return SampleEncoding::kSigned32;
        }
    } else if (layout.SampleTag() == kFormatFloat) {
        if (bits == 32) return SampleEncoding::kFloat32;
        if (bits == 64) return SampleEncoding::kFloat64;
    }
    return SampleEncoding::kUnsupported;
}

const char* EncodingName(SampleEncoding encoding) {
    switch (encoding) {
        case SampleEncoding::kUnsigned8:
            return "8-bit unsigned PCM";
        case SampleEncoding::kSigned16:
            return "16-bit PCM";
        case SampleEncoding::kSigned24:
            return "24-bit integer PCM";
        case SampleEncoding::kSigned32:
            return "32-bit integer PCM";
        case SampleEncoding::kFloat32:
            return "32-bit float";
        case SampleEncoding::kFloat64:
            return "64-bit float";
        case SampleEncoding::kUnsupported:
            break;
    }
    return "an encoding this tool does not convert";
}

bool IsExactIn16Bits(SampleEncoding encoding) {
    return encoding == SampleEncoding::kSigned16 || encoding == SampleEncoding::kUnsigned8;
}

// Counts a sample only when its value has to change: 32767 passes, 32768 becomes 32767 and adds
// one.
int16_t Pcm16Converter::Clamp(int64_t value) {
    if (value > 32767 || value < -32768) {
        ++clipped_;
        return value > 0 ? 32767 : -32768;
    }
    return static_cast<int16_t>(value);
}

int16_t Pcm16Converter::Round(double value) {
    if (dither_) value += Dither();
    // NaN and infinities are no level at all; they are counted as clipped.
    if (!std::isfinite(value)) {
        ++clipped_;
        // NaN fails both comparisons and becomes 0; an infinity goes to the full scale of its
        // sign.
        return value > 0 ? 32767 : (value < 0 ? -32768 : 0);
    }
    // Converting a double beyond the int64_t range is undefined, so it is bounded first. The bound
    // is still far outside 16 bits, so Clamp counts the sample as clipped.
    if (value > 1e9) value = 1e9;
    if (value < -1e9) value = -1e9;
    return Clamp(static_cast<int64_t>(std::floor(value + 0.5)));
}

double Pcm16Converter::Dither() {
    auto uniform = [this] {
        // xorshift32: cheap, and plenty for noise one LSB high.
        random_ ^= random_ << 13;
        random_ ^= random_ >> 17;
        random_ ^= random_ << 5;
        return random_ / 4294967296.0;
    };
    double first = uniform();
    return first + uniform() - 1.0;
}

void Pcm16Converter::Convert(const uint8_t* in, size_t count, int16_t* out) {
    for (size_t i = 0; i < count; ++i) {
        switch (encoding_) {
            case SampleEncoding::kUnsigned8:
                // Silence is 128 in unsigned 8-bit: 0 gives -32768, 128 gives 0 and 255 gives
                // 32512, so nothing here can clip.
                out[i] = static_cast<int16_t>((in[i] - 128) * 256);
                break;
            case SampleEncoding::kSigned16:
                out[i] = static_cast<int16_t>(riff::Le16(in + 2 * i));
                break;
            case SampleEncoding::kSigned24: {
                int32_t value = Signed24(in + 3 * i);
                // Adding half a step, 128, makes the shift round to nearest. The largest sample,
                // 8388607, rounds up to 32768, so even valid input can be clamped and counted.
                out[i] = dither_ ? Round(value / 256.0) : Clamp((value + 128) >> 8);
                break;
            }
            case SampleEncoding::kSigned32: {
                // Held in 64 bits so that adding 32768 to a sample near the 32-bit maximum cannot
                // overflow.
                int64_t value = Signed32(in + 4 * i);
                out[i] = dither_ ? Round(static_cast<double>(value) / 65536.0)
                                 : Clamp((value + 32768) >> 16);
                break;
            }
            case SampleEncoding::kFloat32:
                // 0.5 becomes 16384; exactly 1.0 becomes 32768, one past the top, and counts as
                // clipped when undithered.
                out[i] = Round(static_cast<double>(ReadFloat<float>(in + 4 * i)) * 32768.0);
                break;
            case SampleEncoding::kFloat64:
                out[i] = Round(ReadFloat<double>(in + 8 * i) * 32768.0);
                break;
            case SampleEncoding::kUnsupported:
                out[i] = 0;
                break;
        }
    }
}

}  // namespace tool
