// A synchronous channel's sample rate: 44 100 or 48 000 Hz, 48 000 unless the host or a script
// says otherwise. The script's SonaqSetSampleFreq and the streaming service's GetSampleRate speak
// of it in a selector: 1 is 48 000 Hz, and every other value, 48000 included, 44 100 Hz.
#pragma once

#include <cstdint>

namespace host {

class ChannelRate {
  public:
    static constexpr long kRatesHz[] = {44100, 48000};
    static constexpr int32_t kSelector48k = 1;
    static constexpr int32_t kSelector44k = 0;

    // 48 000 Hz, every channel's rate unless it is told otherwise.
    constexpr ChannelRate() = default;
    // False, and the rate untouched, for a rate no channel runs at.
    static bool FromHz(long hz, ChannelRate& rate) {
        for (long known : kRatesHz) {
            if (hz == known) {
                rate.hz_ = hz;
                return true;
            }
        }
        return false;
    }
    static constexpr ChannelRate FromSelector(int32_t selector) {
        return ChannelRate(selector == kSelector48k ? 48000 : 44100);
    }

    constexpr long Hz() const { return hz_; }
    constexpr int32_t Selector() const { return hz_ == 48000 ? kSelector48k : kSelector44k; }
    // "48 000 Hz", as the tool writes a rate.
    constexpr const char* Words() const { return hz_ == 48000 ? "48 000 Hz" : "44 100 Hz"; }

    constexpr bool operator==(ChannelRate other) const { return hz_ == other.hz_; }
    constexpr bool operator!=(ChannelRate other) const { return hz_ != other.hz_; }

  private:
    explicit constexpr ChannelRate(long hz) : hz_(hz) {}

    long hz_ = 48000;
};

}  // namespace host
