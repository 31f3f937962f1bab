// CVirtualBassStage: the effect chain's virtual bass step, on the block at
// the mix rate before rate conversion.
//
//   settings (mode, level, cut-off) -> the holder where they differ
//   block (device channels, engine order) -> holder in place
//   4 dry blocks, one cross-faded block, then wet; switched off: one block
//   fading from the last two samples extrapolated
//
// The holder (node library) is made at set-up with the mix rate, the rate
// of the blocks it runs on, and lives as long as the chain.
#pragma once

#include "ChainNodeInterfaces.h"
#include "SwitchedStage.h"

class CEngineParameters;

inline constexpr LONG kVirtualBassWarmUpBlocks = 4;

class CVirtualBassStage {
public:
    CVirtualBassStage() = default;
    ~CVirtualBassStage() { Free(); }
    CVirtualBassStage(const CVirtualBassStage&) = delete;
    CVirtualBassStage& operator=(const CVirtualBassStage&) = delete;

    // Set-up: the holder for the mix rate and the device channels; without
    // it the stage leaves the block alone.
    VOID Create(ULONG mixRate, ULONG channels);
    VOID Free();
    IVirtualBass* Node() const { return m_Node; }

    // One block: run while the record's switch is on, else the fade after it.
    // dry: per channel at least `frames` floats for the warm-up.
    VOID Run(CEngineParameters* settings, float* const* work, float* const* dry, ULONG frames);

private:
    VOID PushSettings(const CEngineParameters* settings);

    IVirtualBass* m_Node = nullptr;
    ULONG m_Channels = 0;
    STAGE_HOLD m_Hold = {};
};
