// The two matrix decoders that the output stage hosts, as the effect
// library offers them (CPl2xDecoder, CNeoDecoder). Blocks are planar float
// channels in 16-bit scale; output records hold eight channel pointers in
// engine order (FL, FR, SL, SR, C, LFE, BL, BR).
#pragma once

#include "base/wintypes.h"

class CEngineParameters;

// Output layout words of the steered matrix decoder.
struct PL2X_LAYOUT {
    LONG InvertedMatrix;
    LONG ShelfFilter;
    LONG InvertRightSurround;
    LONG Autobalance;
};
static_assert(sizeof(PL2X_LAYOUT) == 16);

struct IPl2xDecoderStage {
    // Output code 6 (second node), 7 (six-channel context) or 9; the add
    // flag marks the second node; `rate` is the rate the node runs at and
    // `contextChannels` the engine's channel count. 1, or 0 when memory
    // runs out (the caller then destroys the decoder).
    virtual ULONG Init(ULONG outputCode, BOOLEAN add, ULONG rate, ULONG contextChannels) = 0;
    virtual ULONG SetEnable(LONG on) = 0;
    virtual ULONG SetMode(ULONG mode) = 0;
    virtual ULONG SetDimension(ULONG value) = 0;
    virtual ULONG SetCenterWidth(ULONG value) = 0;
    virtual ULONG SetPanorama(ULONG flag) = 0;
    virtual ULONG SetOutputLayout(const PL2X_LAYOUT* layout) = 0;
    // input: {L, R}; output: eight engine channels; any frame count.
    virtual ULONG Process(float* const* input, float* const* output, ULONG frames, BOOLEAN add) = 0;
    // Frees the decoder's buffers and the decoder.
    virtual VOID Destroy() = 0;

protected:
    ~IPl2xDecoderStage() = default;
};

struct INeoDecoderStage {
    virtual VOID SetCenterGain(float gain) = 0;
    virtual VOID SetMode(ULONG mode) = 0;
    virtual VOID SetLevel(ULONG index) = 0;
    // input: {L, R}; output: eight engine channels. Decodes in frames of
    // 32: the node's blocks are multiples of 128; frames past the last
    // whole 32 are left as they are.
    virtual VOID Process(float* const* input, float* const* output, ULONG frames) = 0;
    virtual VOID Destroy() = 0;

protected:
    ~INeoDecoderStage() = default;
};
