// Fixed stages of the effect chain: folding the engine's block into the
// device layout, the output routing and the device-format write.
//
// Blocks are planar float channels in engine order (FL, FR, SL, SR, C,
// LFE, BL, BR) in 16-bit scale, processed in place.
#pragma once

#include "base/wintypes.h"

enum ENGINE_CHANNEL : ULONG {
    ChFrontLeft = 0,
    ChFrontRight = 1,
    ChSideLeft = 2,
    ChSideRight = 3,
    ChCentre = 4,
    ChLfe = 5,
    ChBackLeft = 6,
    ChBackRight = 7,
};

inline constexpr ULONG kChainChannels = 8;

// Fold constants: -3 dB, and the two weights of the matrix fold.
inline constexpr float kMinus3dB = 0.70795f;
inline constexpr float kMatrixNear = 0.87096f;
inline constexpr float kMatrixFar = 0.48978f;

// Device sample format codes.
enum DEVICE_SAMPLE_FORMAT : ULONG {
    SampleFormatPcm16 = 0,
    SampleFormatPcm24 = 1,
    SampleFormatPcm24In32High = 2,  // 24-bit value left-justified in 32 bits
    SampleFormatPcm24In32Low = 3,   // 24-bit value sign-extended to 32 bits
    SampleFormatReserved = 4,       // 32-bit container, written as silence
    SampleFormatFloat = 5,
};

// What the fold stages need to know of the chain.
struct CHAIN_LAYOUT {
    ULONG SpeakerConfig;  // 1, 3 to 7, 19 or 20
    ULONG EngineChannels; // 6 or 8
    BOOLEAN VirtualizerActive;
};

VOID AdaptLayout(const CHAIN_LAYOUT& layout, float* const* work, ULONG frames);
VOID AdaptLayoutMixCenter(const CHAIN_LAYOUT& layout, float* const* work, ULONG frames);
VOID MatrixDownmix(const CHAIN_LAYOUT& layout, float* const* work, ULONG frames);
VOID DownmixToStereo(const CHAIN_LAYOUT& layout, float* const* work, ULONG frames);

// Routing: for each device channel the engine channel that feeds it. `map`
// holds kChainChannels entries (engine channel per stream channel); entries
// that name no channel of the layout are skipped.
VOID BuildOutputRouting(const ULONG* map, ULONG deviceChannels, ULONG engineChannels, ULONG* routing);

// Bytes of one sample of a format code.
ULONG SampleBytes(ULONG format);

// Writes frames [first, first + count) of the routed output channels
// interleaved into `destination` in the device format.
VOID WriteOutput(ULONG format, const ULONG* routing, ULONG deviceChannels, float* const* output, ULONG first,
                 ULONG count, UCHAR* destination);

// One sample in the device format, as WriteOutput writes it.
VOID ConvertSample(ULONG format, float x, UCHAR* destination);
