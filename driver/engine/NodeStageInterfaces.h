// The speech-clarity and brilliance stages that the output-side mixers
// run, as the effect-node library offers them.
#pragma once

#include "base/wintypes.h"

struct IVoiceClarity {
    virtual LONG GetLevel() = 0;
    virtual VOID SetLevel(LONG level) = 0;
    virtual LONG GetNoiseSuppressionLevel() = 0;
    virtual VOID SetNoiseSuppressionLevel(LONG level) = 0;
    // In place over planar float channels.
    virtual VOID Process(float* const* inputs, ULONG inputCount, float* const* outputs, ULONG outputCount,
                         ULONG frames) = 0;
    virtual VOID Destroy() = 0;

protected:
    ~IVoiceClarity() = default;
};

struct IAudioBrilliant {
    virtual LONG GetLevel() = 0;
    virtual VOID SetLevel(LONG level) = 0;
    virtual VOID Process(float* const* inputs, ULONG inputCount, float* const* outputs, ULONG outputCount,
                         ULONG frames) = 0;
    virtual VOID Destroy() = 0;

protected:
    ~IAudioBrilliant() = default;
};
