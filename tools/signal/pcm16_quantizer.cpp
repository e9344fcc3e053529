#include "signal/pcm16_quantizer.h"

#include <emmintrin.h>

namespace tool {
namespace {

// xorshift32 in each lane: cheap, and plenty for noise one LSB high.
inline __m128i NextRandom(__m128i state) {
    state = _mm_xor_si128(state, _mm_slli_epi32(state, 13));
    state = _mm_xor_si128(state, _mm_srli_epi32(state, 17));
    return _mm_xor_si128(state, _mm_slli_epi32(state, 5));
}

// Uniform in [0, 1): the top 23 bits as the mantissa of a float in [1, 2), less one.
inline __m128 Uniform(__m128i random) {
    __m128i bits = _mm_or_si128(_mm_srli_epi32(random, 9), _mm_set1_epi32(0x3F800000));
    return _mm_sub_ps(_mm_castsi128_ps(bits), _mm_set1_ps(1.0f));
}

}  // namespace

Pcm16Quantizer::Pcm16Quantizer(bool dither, uint32_t stream) : dither_(dither) {
    for (uint32_t i = 0; i < 8; ++i) random_[i] = 0x9E3779B9u * (8 * stream + i + 1);
}

void Pcm16Quantizer::Quantize(const float* in, size_t count, int16_t* out) {
    __m128i first = _mm_load_si128(reinterpret_cast<const __m128i*>(random_));
    __m128i second = _mm_load_si128(reinterpret_cast<const __m128i*>(random_ + 4));
    const __m128 scale = _mm_set1_ps(32768.0f);
    // Far enough beyond full scale to round outside it, near enough to convert to int32.
    const __m128 highest = _mm_set1_ps(40000.0f);
    const __m128 lowest = _mm_set1_ps(-40000.0f);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128i top = _mm_set1_epi32(32767);
    const __m128i bottom = _mm_set1_epi32(-32768);
    for (size_t i = 0; i < count; i += 4) {
        size_t lanes = count - i < 4 ? count - i : 4;
        __m128 value;
        if (lanes == 4) {
            value = _mm_loadu_ps(in + i);
        } else {
            alignas(16) float block[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < lanes; ++k) block[k] = in[i + k];
            value = _mm_load_ps(block);
        }
        value = _mm_mul_ps(value, scale);
        if (dither_) {
            first = NextRandom(first);
            second = NextRandom(second);
            value = _mm_add_ps(value, _mm_sub_ps(_mm_add_ps(Uniform(first), Uniform(second)), one));
        }
        // A NaN compares unordered with itself: it becomes silence, and counts as clipped.
        __m128 number = _mm_cmpord_ps(value, value);
        value = _mm_and_ps(value, number);
        value = _mm_min_ps(_mm_max_ps(value, lowest), highest);
        // To nearest, halves up: the floor of value + 0.5, which truncation gives but one too
        // high where it rounded a negative number towards zero.
        value = _mm_add_ps(value, half);
        __m128i whole = _mm_cvttps_epi32(value);
        __m128 above = _mm_cmpgt_ps(_mm_cvtepi32_ps(whole), value);
        whole = _mm_add_epi32(whole, _mm_castps_si128(above));
        __m128i outside = _mm_or_si128(_mm_cmpgt_epi32(whole, top), _mm_cmplt_epi32(whole, bottom));
        outside =
            _mm_or_si128(outside, _mm_xor_si128(_mm_castps_si128(number), _mm_set1_epi32(-1)));
        int clippedLanes = _mm_movemask_ps(_mm_castsi128_ps(outside)) & ((1 << lanes) - 1);
        // Bits set in four lanes' mask, without the library call a popcount is on i386.
        static const uint8_t kLanes[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
        clipped_ += kLanes[clippedLanes];
        // Packing saturates to 16 bits: the clamp.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(whole, whole));
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(random_), first);
    _mm_store_si128(reinterpret_cast<__m128i*>(random_ + 4), second);
}

}  // namespace tool
