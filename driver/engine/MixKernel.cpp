/*
 * Reads a voice's source frames at a fractional step and writes or adds them to float outputs on
 * the 16-bit scale, whatever the sample width. A read first tops up the history through the fetch
 * callback, then interpolates each mapped channel, then moves the unconsumed frames to the front.
 * Held, Phase and Step in the shared state carry the position between reads, so consecutive reads
 * join without a gap. The selection functions and the step calculation only compute values and
 * never touch that state.
 */
#include "MixKernel.h"

#include "dsp/Convert.h"

#include <cstring>
#include <type_traits>

MIX_KERNEL SelectMixKernel(ULONG channels, BOOLEAN layoutSupported, ULONG bits)
{
    // Unsupported input yields MixKernelNone rather than a fallback kernel. Mono is settled before
    // the layout is looked at, so layoutSupported has no effect on it.
    if (channels == 0 || channels > kMaxVoiceChannels)
        return MixKernelNone;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return MixKernelNone;
    if (channels == 1) {
        if (bits == 8)
            return MixKernelMono8;
        return bits == 16 ? MixKernelMono16 : MixKernelMonoFloat;
    }
    // Only mono has an 8-bit kernel here, so 8-bit stereo gives MixKernelNone. SelectPairKernel
    // does accept 8 bits.
    if (bits == 8)
        return MixKernelNone;
    if (!layoutSupported)
        return bits == 16 ? MixKernelRemap16 : MixKernelRemapFloat;
    if (bits == 16) {
        if (channels == 4)
            return MixKernelFour16;
        if (channels == 6)
            return MixKernelSix16;
        // Seven channels share the eight-channel kernel.
        if (channels >= 7)
            return MixKernelEight16;
        // 2, 3 and 5 channels have no 16-bit layout kernel of their own.
        return MixKernelRemap16;
    }
    return MixKernelMultiFloat;
}

MIX_KERNEL SelectPairKernel(ULONG bits)
{
    if (bits == 8)
        return MixKernelMono8;
    if (bits == 16)
        return MixKernelMono16;
    return bits == 24 || bits == 32 ? MixKernelMonoFloat : MixKernelNone;
}

// The step is 16.16 source frames per output frame, always a multiple of 16 unless a limit
// constant is returned. With pitch 65536, client rate 44100 and internal rate 48000: 4096 * 44100
// / 48000 = 3763, times 16 = 60208.
ULONG ComputeVoiceStep(ULONG pitch, ULONG clientRate, ULONG internalRate, ULONG maximumRate)
{
    if (internalRate == 0)
        return kUnityStep;
    ULONG64 step = (static_cast<ULONG64>(pitch / 16) * clientRate / internalRate) * 16;
    // Caps the source frames read per second at maximumRate; 0 means no cap. The test multiplies
    // instead of dividing, in units of 1/4096 frame. A maximum of 96000 at an internal rate of
    // 48000 limits the step to 131072, two source frames per output frame.
    if (maximumRate != 0 && static_cast<ULONG64>(maximumRate) * 4096 < static_cast<ULONG64>(internalRate) * (step / 16))
        step = (static_cast<ULONG64>(maximumRate) * 4096 / internalRate) * 16;
    return step > kMaximumStep ? kMaximumStep : static_cast<ULONG>(step);
}

SIZE_T MixHistoryBytes(ULONG frames, ULONG channels, ULONG bits)
{
    const SIZE_T samples = static_cast<SIZE_T>(frames) * channels;
    // 24-bit samples count as 4 bytes because they are held as floats: 256 stereo frames need 2048
    // bytes, not the 1536 of the packed client data.
    return bits > 16 ? samples * 4 : samples * (bits / 8);
}

// Every format lands on the range of a 16-bit sample, -32768 up to about 32768, so kernels can be
// mixed without a gain step. An 8-bit 0 gives -32768 and 255 gives 32512; isFloat matters only at
// 32 bits.
float MixSampleToFloat(const BYTE* sample, ULONG bits, BOOLEAN isFloat)
{
    switch (bits) {
    case 8:
        return static_cast<float>((static_cast<LONG>(sample[0]) - 128) * 256);
    case 16: {
        SHORT v;
        memcpy(&v, sample, 2);
        return static_cast<float>(v);
    }
    case 24: {
        // The low three bytes of a 32-bit word, shifted into its top.
        const ULONG word = (static_cast<ULONG>(sample[0]) << 8) | (static_cast<ULONG>(sample[1]) << 16) |
                           (static_cast<ULONG>(sample[2]) << 24);
        return static_cast<float>(static_cast<LONG>(word)) * (1.0f / 65536.0f);
    }
    case 32: {
        if (isFloat) {
            float f;
            memcpy(&f, sample, 4);
            return f * 32768.0f;
        }
        LONG v;
        memcpy(&v, sample, 4);
        return static_cast<float>(v) * (1.0f / 65536.0f);
    }
    default:
        return 0.0f;
    }
}

namespace {

ULONG HeldSampleBytes(ULONG bits) { return bits > 16 ? 4 : bits / 8; }

// Fetches `count` frames behind the held ones, zero-fills what the source
// could not give, and brings wide samples to floats in place.
VOID FetchFrames(MIX_KERNEL_STATE* s, ULONG count)
{
    const ULONG sampleBytes = HeldSampleBytes(s->Bits);
    // The new frames start right after the held ones. The caller must have checked that Held +
    // count fits the capacity; Prepare does so through NeededFrames.
    BYTE* base = static_cast<BYTE*>(s->History) + static_cast<SIZE_T>(s->Held) * s->Channels * sampleBytes;
    const ULONG clientSampleBytes = s->Bits / 8;
    const SIZE_T clientFrameBytes = static_cast<SIZE_T>(clientSampleBytes) * s->Channels;
    ULONG got = s->Fetch ? s->Fetch(s->FetchContext, base, count) : 0;
    // Keeps count - got below from wrapping if the callback reports more than was asked.
    if (got > count)
        got = count;
    // Unsigned 8-bit silence is 0x80, not 0. With no callback the whole request becomes silence.
    // The fill uses packed client sizes because widening happens afterwards.
    if (got < count)
        memset(base + got * clientFrameBytes, s->Bits == 8 ? 0x80 : 0, (count - got) * clientFrameBytes);
    if (s->Bits <= 16)
        return;
    // Packed client samples sit at the front of the slot; going backwards
    // never overwrites a sample before it is read.
    const SIZE_T samples = static_cast<SIZE_T>(count) * s->Channels;
    float* out = reinterpret_cast<float*>(base);
    for (SIZE_T i = samples; i-- > 0;)
        out[i] = MixSampleToFloat(base + i * clientSampleBytes, s->Bits, s->Float);
}

// Interpolating sample access by held kind.
template <typename T>
struct HeldKind;

template <>
struct HeldKind<BYTE> {
    static float Plain(BYTE x) { return static_cast<float>((static_cast<LONG>(x) - 128) * 256); }
    static float Lerp(BYTE x0, BYTE x1, ULONG f)
    {
        const LONG64 a = (static_cast<LONG>(x0) - 128) * 256, b = (static_cast<LONG>(x1) - 128) * 256;
        // Weights sum to 65536 and the division truncates towards zero. For x0 = 128, x1 = 130, f
        // = 32768: a = 0, b = 512, result 256.
        return static_cast<float>((static_cast<LONG64>(f) * b + (65536 - static_cast<LONG64>(f)) * a) / 65536);
    }
};

template <>
struct HeldKind<SHORT> {
    // Interpolation goes through dsp::InterpolateInt16ToFloat.
    static float Plain(SHORT x) { return static_cast<float>(x); }
};

template <>
struct HeldKind<float> {
    static float Plain(float x) { return x; }
    static float Lerp(float x0, float x1, ULONG f)
    {
        // f stays at or below 65535, so the unsigned 65536 - f cannot wrap.
        return (static_cast<float>(f) * x1 + static_cast<float>(65536 - f) * x0) * (1.0f / 65536.0f);
    }
};

template <typename T>
VOID Deliver(MIX_KERNEL_STATE* s, float* const* outputs, const LONG* map, ULONG outputCount, ULONG frames, BOOLEAN add,
             ULONG* consumed)
{
    const T* x = static_cast<const T*>(s->History);
    const ULONG c = s->Channels;
    // At unity step with no fraction each output frame is exactly one source frame, so no
    // interpolation is needed and Phase stays 0.
    if (s->Phase == 0 && s->Step == kUnityStep) {
        for (ULONG o = 0; o < outputCount; ++o) {
            const LONG ch = map[o];
            // An output with no valid source channel or a null buffer is skipped, not cleared: its
            // old contents remain even when add is false.
            if (ch < 0 || static_cast<ULONG>(ch) >= c || !outputs[o])
                continue;
            float* out = outputs[o];
            for (ULONG i = 0; i < frames; ++i) {
                const float v = HeldKind<T>::Plain(x[static_cast<SIZE_T>(i) * c + ch]);
                out[i] = add ? out[i] + v : v;
            }
        }
        *consumed = frames;
        return;
    }
    for (ULONG o = 0; o < outputCount; ++o) {
        const LONG ch = map[o];
        if (ch < 0 || static_cast<ULONG>(ch) >= c || !outputs[o])
            continue;
        float* out = outputs[o];
        if constexpr (std::is_same_v<T, SHORT>) {
            // The same exact integer interpolation, eight frames a step.
            kx::dsp::InterpolateInt16ToFloat(reinterpret_cast<const int16_t*>(x) + ch, static_cast<int>(c),
                                             s->Phase, s->Step, out, static_cast<int>(frames), add);
        } else {
            // Each output restarts from the same Phase, which is why s->Phase is written back only
            // after the loop over outputs. The 64-bit position cannot wrap during a long read.
            ULONG64 p = s->Phase;
            for (ULONG i = 0; i < frames; ++i) {
                const SIZE_T k = static_cast<SIZE_T>(p >> 16);
                const float v =
                    HeldKind<T>::Lerp(x[k * c + ch], x[(k + 1) * c + ch], static_cast<ULONG>(p & 0xFFFF));
                out[i] = add ? out[i] + v : v;
                p += s->Step;
            }
        }
    }
    // Whole frames are consumed and the fraction is kept. Phase 0x8000, step 0x18000 and 4 frames
    // give 425984: 6 frames consumed, Phase 0x8000 again.
    const ULONG64 p = s->Phase + static_cast<ULONG64>(s->Step) * frames;
    *consumed = static_cast<ULONG>(p >> 16);
    s->Phase = static_cast<ULONG>(p & 0xFFFF);
}

// Frames a read of `frames` needs held; 0 when it cannot fit.
ULONG NeededFrames(const MIX_KERNEL_STATE* s, ULONG frames)
{
    // The frames the read will consume, plus lookahead because interpolation at frame k also reads
    // frame k + 1.
    const ULONG64 needed = ((static_cast<ULONG64>(s->Step) * frames + (s->Phase & 0xFFFF)) >> 16) + kKernelLookahead;
    return needed > s->Capacity ? 0 : static_cast<ULONG>(needed);
}

VOID DropConsumed(MIX_KERNEL_STATE* s, ULONG consumed)
{
    if (consumed > s->Held)
        consumed = s->Held;
    s->Held -= consumed;
    const SIZE_T frameBytes = static_cast<SIZE_T>(s->Channels) * HeldSampleBytes(s->Bits);
    BYTE* base = static_cast<BYTE*>(s->History);
    // The kept frames move to index 0, where the remaining Phase expects them. The ranges can
    // overlap, hence memmove.
    memmove(base, base + consumed * frameBytes, s->Held * frameBytes);
}

// Checks run before any fetch, so a refused read takes nothing from the source.
BOOLEAN Prepare(MIX_KERNEL_STATE* s, ULONG frames)
{
    if (!s->History || s->Channels == 0 || s->Channels > kMaxVoiceChannels)
        return FALSE;
    if (s->Bits != 8 && s->Bits != 16 && s->Bits != 24 && s->Bits != 32)
        return FALSE;
    // Whole frames in an incoming Phase are discarded, not skipped over in the source.
    s->Phase &= 0xFFFF;
    const ULONG needed = NeededFrames(s, frames);
    if (needed == 0)
        return FALSE;
    // Frames left from an earlier read are used first. Held becomes the full need even after a
    // short fetch, since FetchFrames filled the rest with silence.
    if (s->Held < needed) {
        FetchFrames(s, needed - s->Held);
        s->Held = needed;
    }
    return TRUE;
}

}  // namespace

BOOLEAN MixKernelRead(MIX_KERNEL_STATE* s, float* const* outputs, const LONG* map, ULONG outputCount, ULONG frames,
                      BOOLEAN add)
{
    // Prepare comes last so that bad pointers fail before anything is fetched. On FALSE no output
    // has been written.
    if (!s || !outputs || !map || !Prepare(s, frames))
        return FALSE;
    ULONG consumed = 0;
    if (s->Bits == 8)
        Deliver<BYTE>(s, outputs, map, outputCount, frames, add, &consumed);
    else if (s->Bits == 16)
        Deliver<SHORT>(s, outputs, map, outputCount, frames, add, &consumed);
    else
        Deliver<float>(s, outputs, map, outputCount, frames, add, &consumed);
    DropConsumed(s, consumed);
    return TRUE;
}

// Requires a two-channel state and overwrites its outputs. The optional mid is the mean of both
// sides: 1000 and 3000 give 2000.
BOOLEAN MixKernelReadPair(MIX_KERNEL_STATE* s, float* mid, float* left, float* right, ULONG frames)
{
    if (!s || s->Channels != 2 || !left || !right)
        return FALSE;
    float* outputs[2] = {left, right};
    static constexpr LONG kPairMap[2] = {0, 1};
    if (!MixKernelRead(s, outputs, kPairMap, 2, frames, FALSE))
        return FALSE;
    if (mid)
        for (ULONG i = 0; i < frames; ++i)
            mid[i] = (left[i] + right[i]) * 0.5f;
    return TRUE;
}
