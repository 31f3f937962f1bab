// CAdaptiveVolumeNode: programme loudness kept near a target level, on the
// effect chain's output (IAdaptiveVolume). The node works at the stream's
// rate in blocks of 256 frames; per sample it writes the frame into a ring
// of 4N frames (N = rate / 100, one 10 ms analysis block) and hands out the
// frame written 3N earlier, so the gain of each block (CLoudnessAnalysis)
// is applied to its frames before they leave: a 30 ms look-ahead.
//
//   in / 32768 --> ring[w] ........................ ring[w - 3N] --> x 32768 --> out
//            \--> mix --> every N: analysis --> gains onto ring[w - 3N .. w - 2N)
//
//   mix   2 channels 0.5 (L + R); 6: 0.5 (L + R + sqrt 2 C + BL + BR);
//         8: that + 0.5 (SL + SR); any other count: channel 0 (node order,
//         FL FR C LFE BL BR SL SR; the LFE never enters)
//
// Delay: 3N plus the framework's block of 256. Level L (0..100) sets the
// target 0.2 L - 37 dB (L 70: -23 dB). Configure rebuilds the analysis; a
// node whose analysis could not be allocated passes its input through.
#pragma once

#include "ChainNodeInterfaces.h"
#include "LoudnessAnalysis.h"
#include "NodeFactory.h"

inline constexpr ULONG kAdaptiveVolumeRingBlocks = 4;
inline constexpr ULONG kAdaptiveVolumeLookAheadBlocks = 3;

class CAdaptiveVolumeNode : public TEffectNodeFace<IAdaptiveVolume> {
public:
    CAdaptiveVolumeNode(ULONG rate, ULONG block, ULONG inputs, ULONG outputs, float gain);
    ~CAdaptiveVolumeNode() override;

    BOOLEAN IsValid() const { return !PassesThrough(); }
    // The analysis could be built (else the node passes its input through).
    BOOLEAN Analyses() const { return m_Analysis != nullptr; }

    // IAdaptiveVolume
    LONG Configure(ULONG rate, ULONG inputs, ULONG outputs, ULONG block) override;
    VOID SetLevel(float level) override;
    VOID SetMode(LONG mode) override;
    float GetLevel() override { return (m_TargetDb + 37.0f) * 5.0f; }
    LONG GetMode() override { return m_Mode; }

    float TargetDb() const { return m_TargetDb; }
    // N, and the look-ahead 3N in samples.
    ULONG AnalysisBlock() const { return m_N; }
    ULONG LookAhead() const { return kAdaptiveVolumeLookAheadBlocks * m_N; }
    const CLoudnessAnalysis* Analysis() const { return m_Analysis; }

protected:
    VOID ProcessBlock(float* const* out, ULONG nOut, float* const* in, ULONG nIn, ULONG n) override;

private:
    VOID FreeAnalysis();
    float Mix(const float* frame, ULONG channels) const;
    VOID ApplyGains(const float* gains);

    LONG m_Mode;
    float m_TargetDb;
    ULONG m_N;
    CLoudnessAnalysis* m_Analysis;
    float* m_Memory;   // the ring (4N frames of kNodeMaxChannels), the mix and the gains (N each)
    float* m_Ring;
    float* m_Mixed;
    float* m_Gains;
    ULONG m_Write;     // frame positions in the ring
    ULONG m_Read;
    ULONG m_Filled;    // mix samples of the block being collected
    ULONG m_Channels;  // channels the ring holds
};
