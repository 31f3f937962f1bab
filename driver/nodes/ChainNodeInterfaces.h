// The effect chain's nodes as the node library offers them: adaptive
// volume (on the output after rate conversion) and virtual bass (on the
// mix-rate block). The chain makes them through CreateAdaptiveVolumeNode
// and CreateVirtualBassNode (NodeFactory.h) and frees them with Destroy.
#pragma once

#include "base/wintypes.h"

struct IAdaptiveVolume {
    // Rebuilds the node and its analysis for the rate and channels; 1.
    virtual LONG Configure(ULONG rate, ULONG inputs, ULONG outputs, ULONG block) = 0;
    // 0..100 (clamped): target loudness 0.2 level - 37 dB.
    virtual VOID SetLevel(float level) = 0;
    // 0 gentle curve, 1 strong curve.
    virtual VOID SetMode(LONG mode) = 0;
    virtual float GetLevel() = 0;
    virtual LONG GetMode() = 0;
    // In place over planar float channels in node order (FL FR C LFE BL BR SL SR).
    virtual VOID Process(float* const* inputs, ULONG inputCount, float* const* outputs, ULONG outputCount,
                         ULONG frames) = 0;
    virtual VOID Destroy() = 0;

protected:
    ~IAdaptiveVolume() = default;
};

struct IVirtualBass {
    // Configures both nodes; 1.
    virtual LONG Configure(ULONG rate, ULONG inputs, ULONG outputs, ULONG block) = 0;
    // 0 filter bank, 1 spectral block; other modes process nothing.
    virtual VOID SetMode(LONG mode) = 0;
    virtual VOID SetLevel(LONG level) = 0;
    // 100, 150, 200, 300 or 400 Hz (the nodes keep their cut-off for any other).
    virtual VOID SetCutOffFrequency(LONG hz) = 0;
    virtual VOID SetLevelFine(float level) = 0;
    // Mix gain of the bass on a front pair of 4, 6 or 8 channels (0 means 1).
    virtual VOID SetGain(float gain) = 0;
    virtual LONG GetMode() = 0;
    virtual LONG GetLevel() = 0;
    virtual LONG GetCutOffFrequency() = 0;
    virtual float GetLevelFine() = 0;
    // In place or not; the blocks completed by the mode's node, or the mode
    // itself when no node runs for it (the outputs are then left as they are).
    virtual LONG Process(float* const* inputs, ULONG inputCount, float* const* outputs, ULONG outputCount,
                         ULONG frames) = 0;
    virtual VOID Destroy() = 0;

protected:
    ~IVirtualBass() = default;
};
