#include "ChainStages.h"

#include <cmath>
#include <cstring>

namespace {

BOOLEAN IsStereoOutput(ULONG config) { return config == 1 || config == 4; }

// SL += a BL + b BR, SR += a BR + b BL (engine 8 only).
VOID FoldBackIntoSide(const CHAIN_LAYOUT& layout, float* const* w, ULONG frames, float a, float b)
{
    if (layout.EngineChannels < 8)
        return;
    for (ULONG i = 0; i < frames; ++i) {
        const float bl = w[ChBackLeft][i], br = w[ChBackRight][i];
        w[ChSideLeft][i] += a * bl + b * br;
        w[ChSideRight][i] += a * br + b * bl;
    }
}

VOID Zero(float* channel, ULONG frames) { memset(channel, 0, frames * sizeof(float)); }

}  // namespace

VOID AdaptLayout(const CHAIN_LAYOUT& layout, float* const* w, ULONG frames)
{
    const ULONG config = layout.SpeakerConfig;
    const BOOLEAN eight = layout.EngineChannels >= 8;
    if (IsStereoOutput(config) && !layout.VirtualizerActive) {
        for (ULONG i = 0; i < frames; ++i) {
            const float c = (w[ChCentre][i] + w[ChLfe][i]) * kMinus3dB;
            float l = w[ChFrontLeft][i] + w[ChSideLeft][i] + c;
            float r = w[ChFrontRight][i] + w[ChSideRight][i] + c;
            if (eight) {
                l += w[ChBackLeft][i];
                r += w[ChBackRight][i];
            }
            w[ChFrontLeft][i] = l;
            w[ChFrontRight][i] = r;
        }
    } else if (config == 3 || config == 5) {
        for (ULONG i = 0; i < frames; ++i) {
            const float c = (w[ChCentre][i] + w[ChLfe][i]) * kMinus3dB;
            w[ChFrontLeft][i] += c;
            w[ChFrontRight][i] += c;
        }
        FoldBackIntoSide(layout, w, frames, 1.0f, 0.0f);
    } else if (config == 20) {
        for (ULONG i = 0; i < frames; ++i) {
            const float c = w[ChCentre][i] * kMinus3dB;
            float l = w[ChFrontLeft][i] + w[ChSideLeft][i] + c;
            float r = w[ChFrontRight][i] + w[ChSideRight][i] + c;
            if (eight) {
                l += w[ChBackLeft][i];
                r += w[ChBackRight][i];
            }
            w[ChFrontLeft][i] = l;
            w[ChFrontRight][i] = r;
        }
        Zero(w[ChSideLeft], frames);
        Zero(w[ChSideRight], frames);
        Zero(w[ChCentre], frames);
    } else if (config == 19) {
        for (ULONG i = 0; i < frames; ++i) {
            const float c = w[ChCentre][i] * kMinus3dB;
            w[ChFrontLeft][i] += c;
            w[ChFrontRight][i] += c;
        }
        Zero(w[ChCentre], frames);
        FoldBackIntoSide(layout, w, frames, 1.0f, 0.0f);
    } else if (config == 6 || layout.VirtualizerActive) {
        FoldBackIntoSide(layout, w, frames, 1.0f, 0.0f);
    }
}

VOID AdaptLayoutMixCenter(const CHAIN_LAYOUT& layout, float* const* w, ULONG frames)
{
    const ULONG config = layout.SpeakerConfig;
    const BOOLEAN eight = layout.EngineChannels >= 8;
    if (IsStereoOutput(config) && !layout.VirtualizerActive) {
        for (ULONG i = 0; i < frames; ++i) {
            const float c = (w[ChCentre][i] + w[ChLfe][i]) * kMinus3dB;
            float left = w[ChSideLeft][i], right = w[ChSideRight][i];
            if (eight) {
                left += w[ChBackLeft][i];
                right += w[ChBackRight][i];
            }
            const float fl = w[ChFrontLeft][i] + kMatrixNear * left + kMatrixFar * right + c;
            const float fr = w[ChFrontRight][i] + kMatrixNear * right + kMatrixFar * left + c;
            w[ChFrontLeft][i] = fl;
            w[ChFrontRight][i] = fr;
        }
    } else if (config == 20) {
        for (ULONG i = 0; i < frames; ++i) {
            float l = w[ChSideLeft][i] + w[ChCentre][i];
            float r = w[ChSideRight][i] + w[ChCentre][i];
            if (eight) {
                l += w[ChBackLeft][i];
                r += w[ChBackRight][i];
            }
            w[ChFrontLeft][i] += kMinus3dB * l;
            w[ChFrontRight][i] += kMinus3dB * r;
        }
        Zero(w[ChSideLeft], frames);
        Zero(w[ChSideRight], frames);
        Zero(w[ChCentre], frames);
    } else if (config == 19 || config == 3 || config == 5) {
        AdaptLayout(layout, w, frames);
    } else if (config == 6 || layout.VirtualizerActive) {
        FoldBackIntoSide(layout, w, frames, kMatrixNear, kMatrixFar);
    }
}

VOID MatrixDownmix(const CHAIN_LAYOUT& layout, float* const* w, ULONG frames)
{
    const ULONG config = layout.SpeakerConfig;
    if (IsStereoOutput(config) && !layout.VirtualizerActive) {
        for (ULONG i = 0; i < frames; ++i) {
            const float fl = w[ChFrontLeft][i], fr = w[ChFrontRight][i], sl = w[ChSideLeft][i],
                        sr = w[ChSideRight][i], c = w[ChCentre][i], bl = w[ChBackLeft][i], br = w[ChBackRight][i];
            w[ChFrontLeft][i] =
                0.376f * fl - 0.1388583f * sl - 0.07811776f * sr + 0.265832f * c - 0.15922329f * bl - 0.13608114f * br;
            w[ChFrontRight][i] =
                0.376f * fr + 0.07811776f * sl + 0.1388583f * sr + 0.265832f * c + 0.13608114f * bl + 0.15922329f * br;
        }
    } else if (config == 3 || config == 5) {
        for (ULONG i = 0; i < frames; ++i) {
            const float c = w[ChCentre][i], sl = w[ChSideLeft][i], sr = w[ChSideRight][i], bl = w[ChBackLeft][i],
                        br = w[ChBackRight][i];
            w[ChFrontLeft][i] = 0.586f * w[ChFrontLeft][i] + 0.414302f * c;
            w[ChFrontRight][i] = 0.586f * w[ChFrontRight][i] + 0.414302f * c;
            w[ChSideLeft][i] = 0.248464f * sl + 0.21641214f * bl + 0.12174736f * br;
            w[ChSideRight][i] = 0.248464f * sr + 0.12174736f * bl + 0.21641214f * br;
            w[ChLfe][i] = 0.586f * w[ChLfe][i];
        }
    } else if (config == 6 || layout.VirtualizerActive) {
        for (ULONG i = 0; i < frames; ++i) {
            const float sl = w[ChSideLeft][i], sr = w[ChSideRight][i], bl = w[ChBackLeft][i], br = w[ChBackRight][i];
            w[ChSideLeft][i] = 0.424f * sl + 0.369304f * bl + 0.20776f * br;
            w[ChSideRight][i] = 0.424f * sr + 0.20776f * bl + 0.369304f * br;
        }
    }
}

VOID DownmixToStereo(const CHAIN_LAYOUT& layout, float* const* w, ULONG frames)
{
    const ULONG config = layout.SpeakerConfig;
    if (config != 1 && config != 4 && config != 20)
        return;
    const BOOLEAN eight = layout.EngineChannels >= 8;
    if (layout.VirtualizerActive) {
        FoldBackIntoSide(layout, w, frames, 0.871f, 0.49f);
        return;
    }
    for (ULONG i = 0; i < frames; ++i) {
        const float c = 0.707107f * w[ChCentre][i] + w[ChLfe][i];
        float l = w[ChFrontLeft][i] + w[ChSideLeft][i] + c;
        float r = w[ChFrontRight][i] + w[ChSideRight][i] + c;
        if (eight) {
            l += 0.871f * w[ChBackLeft][i] + 0.49f * w[ChBackRight][i];
            r += 0.871f * w[ChBackRight][i] + 0.49f * w[ChBackLeft][i];
        }
        w[ChFrontLeft][i] = 0.5f * l;
        w[ChFrontRight][i] = 0.5f * r;
    }
}

VOID BuildOutputRouting(const ULONG* map, ULONG deviceChannels, ULONG engineChannels, ULONG* routing)
{
    if (deviceChannels >= 8) {
        for (ULONG k = 0; k < kChainChannels; ++k)
            routing[k] = map[k] < kChainChannels ? map[k] : k;
        return;
    }
    const ULONG scan = engineChannels < kChainChannels ? engineChannels : kChainChannels;
    ULONG next = 0;
    for (ULONG d = 0; d < deviceChannels; ++d) {
        while (next < scan && map[next] >= deviceChannels)
            ++next;
        // A map with too few usable entries keeps the identity for the rest.
        routing[d] = next < scan ? map[next++] : d;
    }
    for (ULONG d = deviceChannels; d < kChainChannels; ++d)
        routing[d] = d;
}

ULONG SampleBytes(ULONG format)
{
    return format == SampleFormatPcm16 ? 2 : format == SampleFormatPcm24 ? 3 : 4;
}

namespace {

LONG To24(float x)
{
    const float y = 256.0f * x;
    if (!(y < 8388607.0f))
        return y >= 8388607.0f ? 8388607 : 0;  // NaN writes silence
    if (y <= -8388608.0f)
        return -8388608;
    return static_cast<LONG>(y);
}

VOID Store32(UCHAR* d, ULONG v)
{
    d[0] = static_cast<UCHAR>(v);
    d[1] = static_cast<UCHAR>(v >> 8);
    d[2] = static_cast<UCHAR>(v >> 16);
    d[3] = static_cast<UCHAR>(v >> 24);
}

}  // namespace

namespace {

template <ULONG Format>
inline VOID Convert(float x, UCHAR* d)
{
    if constexpr (Format == SampleFormatPcm16) {
        SHORT v;
        if (x >= 32767.0f)
            v = 32767;
        else if (x <= -32768.0f)
            v = -32768;
        else if (x == x)
            v = static_cast<SHORT>(std::lround(x));
        else
            v = 0;
        d[0] = static_cast<UCHAR>(v);
        d[1] = static_cast<UCHAR>(static_cast<USHORT>(v) >> 8);
    } else if constexpr (Format == SampleFormatPcm24) {
        const ULONG v = static_cast<ULONG>(To24(x));
        d[0] = static_cast<UCHAR>(v);
        d[1] = static_cast<UCHAR>(v >> 8);
        d[2] = static_cast<UCHAR>(v >> 16);
    } else if constexpr (Format == SampleFormatPcm24In32High) {
        Store32(d, static_cast<ULONG>(To24(x)) << 8);
    } else if constexpr (Format == SampleFormatPcm24In32Low) {
        Store32(d, static_cast<ULONG>(To24(x)));
    } else if constexpr (Format == SampleFormatFloat) {
        float f;
        if (x >= 32768.0f)
            f = 1.0f;
        else if (x <= -32768.0f)
            f = -1.0f;
        else
            f = x == x ? x / 32768.0f : 0.0f;
        ULONG bits;
        memcpy(&bits, &f, sizeof(bits));
        Store32(d, bits);
    } else {
        // A code without a conversion is written as silence rather than
        // leaving what the ring held before.
        memset(d, 0, 4);
    }
}

template <ULONG Format>
VOID WriteFrames(const ULONG* routing, ULONG deviceChannels, float* const* output, ULONG first, ULONG count,
                 UCHAR* d)
{
    constexpr ULONG bytes = Format == SampleFormatPcm16 ? 2 : Format == SampleFormatPcm24 ? 3 : 4;
    for (ULONG i = first; i < first + count; ++i)
        for (ULONG c = 0; c < deviceChannels; ++c, d += bytes)
            Convert<Format>(output[routing[c]][i], d);
}

}  // namespace

VOID ConvertSample(ULONG format, float x, UCHAR* d)
{
    switch (format) {
    case SampleFormatPcm16:
        return Convert<SampleFormatPcm16>(x, d);
    case SampleFormatPcm24:
        return Convert<SampleFormatPcm24>(x, d);
    case SampleFormatPcm24In32High:
        return Convert<SampleFormatPcm24In32High>(x, d);
    case SampleFormatPcm24In32Low:
        return Convert<SampleFormatPcm24In32Low>(x, d);
    case SampleFormatFloat:
        return Convert<SampleFormatFloat>(x, d);
    default:
        return Convert<SampleFormatReserved>(x, d);
    }
}

VOID WriteOutput(ULONG format, const ULONG* routing, ULONG deviceChannels, float* const* output, ULONG first,
                 ULONG count, UCHAR* destination)
{
    switch (format) {
    case SampleFormatPcm16:
        return WriteFrames<SampleFormatPcm16>(routing, deviceChannels, output, first, count, destination);
    case SampleFormatPcm24:
        return WriteFrames<SampleFormatPcm24>(routing, deviceChannels, output, first, count, destination);
    case SampleFormatPcm24In32High:
        return WriteFrames<SampleFormatPcm24In32High>(routing, deviceChannels, output, first, count, destination);
    case SampleFormatPcm24In32Low:
        return WriteFrames<SampleFormatPcm24In32Low>(routing, deviceChannels, output, first, count, destination);
    case SampleFormatFloat:
        return WriteFrames<SampleFormatFloat>(routing, deviceChannels, output, first, count, destination);
    default:
        return WriteFrames<SampleFormatReserved>(routing, deviceChannels, output, first, count, destination);
    }
}
