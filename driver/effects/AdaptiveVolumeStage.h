// CAdaptiveVolumeStage: the effect chain's adaptive volume step, on the
// output buffers after rate conversion, in place of the smart volume.
//
//   settings (level, mode) -> the node where they differ
//   output (device channels) -> node in place, handed in node order
//   12 blocks of the smart volume's output (the dry copy), one cross-faded
//   block, then wet; switched off: the smart volume again, the first block
//   fading from the last two samples extrapolated
//
// The node (node library) is made at set-up with the output rate and the
// device channels. Its analysis mixes channels by node order (FL FR C LFE
// BL BR SL SR); the chain's output is in engine order (FL FR SL SR C LFE BL
// BR), so the stage hands the node its channel pointers reordered, the
// surround pair of a six-channel device taking the node's back pair.
#pragma once

#include "ChainNodeInterfaces.h"
#include "SwitchedStage.h"

class CEngineParameters;

inline constexpr LONG kAdaptiveVolumeWarmUpBlocks = 12;

class CAdaptiveVolumeStage {
public:
    CAdaptiveVolumeStage() = default;
    ~CAdaptiveVolumeStage() { Free(); }
    CAdaptiveVolumeStage(const CAdaptiveVolumeStage&) = delete;
    CAdaptiveVolumeStage& operator=(const CAdaptiveVolumeStage&) = delete;

    VOID Create(ULONG outputRate, ULONG channels);
    VOID Free();
    IAdaptiveVolume* Node() const { return m_Node; }

    // The record's switch is on and the node exists: the stage replaces the smart volume.
    BOOLEAN Runs(const CEngineParameters* settings) const;
    // Still warming up: the caller puts the smart volume's output of this
    // block into `dry` before Run.
    BOOLEAN WantsDry(const CEngineParameters* settings) const;
    VOID Run(CEngineParameters* settings, float* const* output, float* const* dry, ULONG frames);
    // After a switch-off: one block fading from the held values.
    VOID FadeOut(float* const* output, ULONG frames) { m_Hold.FadeOut(output, m_Channels, frames); }

private:
    VOID PushSettings(const CEngineParameters* settings);

    IAdaptiveVolume* m_Node = nullptr;
    ULONG m_Channels = 0;
    STAGE_HOLD m_Hold = {};
};
