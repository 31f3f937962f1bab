// The speech-clarity and brilliance stages that the output-side mixers
// run, and the SFX virtualiser that the driver context keeps, as the
// effect-node library offers them; the virtual surround engines that the
// driver context keeps, as the effect chain's library offers them.
#pragma once

#include "base/wintypes.h"
#include "ks/ksmedia.h"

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

// The SFX virtualiser (the effect-node library's CSfxVirtualizer) as the
// driver context makes and switches it; the render chain runs it.
struct ISfxVirtualizerStage {
    virtual VOID SetEnabled(LONG flag) = 0;
    // 1 speaker branch (crosstalk filter), 0 headphone branch.
    virtual VOID SetSpeakerMode(LONG mode) = 0;
    // The engine's rate and channel counts from the format: 1, or -1
    // without an engine.
    virtual LONG SetFormat(const WAVEFORMATEXTENSIBLE* format) = 0;
    virtual VOID SetSpeakerRoom(LONG room) = 0;
    virtual VOID SetHeadphoneRoom(LONG room) = 0;
    // Frees the virtualiser and its engine.
    virtual VOID Destroy() = 0;

protected:
    ~ISfxVirtualizerStage() = default;
};

// A virtual surround engine (CVirtualSurroundHeadphone or
// CVirtualSurroundSpeaker of the effect chain's library) as the driver
// context makes and switches it; the render chain runs it.
struct ISurroundEngine {
    // Every sub-object's defaults and silent histories: 1, or 0 when the
    // engine cannot run (its FFT setup could not be made).
    virtual ULONG Init() = 0;
    // Frees the engine.
    virtual VOID Destroy() = 0;

protected:
    ~ISurroundEngine() = default;
};
