// CAudioBrilliantNode: brilliance for the first two channels of a planar
// block, run by the output-side mixers in place (IAudioBrilliant). One
// level L (0..10) drives the exciter gain g1 = 10^((2 L - 8) / 20), the
// shelf-path gain g2 = 10^(1.2 L / 20) and the shelf corner 12000 - 400 L Hz.
//
//   x --> band-pass 4..12 kHz --> |.| --> high-pass 12 kHz --> x g1 ---(+)--> out
//     --> shelf (0.25 at DC, 1 at Nyquist) x g2 --(+)--> delay 64 ----+
//     --> delay 64 ---------------------------------+
//
// Every filter is a zero-phase block filter with 64 samples of look-ahead,
// so both paths lag 128 samples; channels 2..7 are only delayed by 128 to
// stay aligned. The node works at the stream's own rate in blocks of 256
// frames; the framework adds one block, 384 samples in all. Level 0 (or
// below) is the input delayed. Below 32 kHz no filter exists and blocks
// pass through unchanged.
//
// Levels are limited to 0..10, the range the formulas are written for:
// from level 30 the shelf's corner would reach 0 Hz and put its pole on or
// outside the unit circle, and levels above 10 reach exciter gains the
// property never offers. GetLevel still answers the level as it was set.
#pragma once

#include "DelayLine.h"
#include "NodeFactory.h"
#include "NodeStageInterfaces.h"
#include "ZeroPhaseFilter.h"

inline constexpr ULONG kBrilliantOwnDelay = 128;
inline constexpr ULONG kBrilliantMinimumRate = 32000;
inline constexpr LONG kBrilliantMaximumLevel = 10;

class CAudioBrilliantNode : public TEffectNodeFace<IAudioBrilliant> {
public:
    CAudioBrilliantNode(ULONG rate, ULONG block, ULONG inputs, ULONG outputs, float gain);
    ~CAudioBrilliantNode() override;

    // Every buffer, filter and delay line there (the factory hands out no
    // node otherwise).
    BOOLEAN IsValid() const { return m_Ready && !PassesThrough(); }
    // Rebuilds everything for the rate and channels. Returns 1.
    LONG Configure(ULONG rate, ULONG inputs, ULONG outputs, ULONG block);

    // IAudioBrilliant
    LONG GetLevel() override { return m_Level; }
    VOID SetLevel(LONG level) override;

    float ExciterGain() const { return m_ExciterGain; }
    float ShelfGain() const { return m_ShelfGain; }
    // The shelf's corner in Hz, and its coefficients b0, b1 and e (denominator 1, e).
    float ShelfCornerHz() const;
    VOID ShelfCoefficients(float* b0, float* b1, float* e) const;
    // The rate row of the band-pass and high-pass tables (0..4).
    static ULONG RateRow(ULONG rate);
    // Band-pass b0..b4, a0..a4 and high-pass b0, b1, a0, a1 of a row.
    static VOID RowCoefficients(ULONG row, const float** bandB, const float** bandA, const float** highB,
                                const float** highA);

protected:
    VOID ProcessBlock(float* const* out, ULONG nOut, float* const* in, ULONG nIn, ULONG n) override;
    VOID Reset() override;

private:
    struct BRILLIANT_CHANNEL {
        float* A;
        float* B;
        CZeroPhaseFilter* BandPass;
        CZeroPhaseFilter* HighPass;
        CZeroPhaseFilter* Shelf;
        CDelayLine* ShelfDelay;
        CDelayLine* DryDelay;
    };
    VOID FreeObjects();
    BOOLEAN MakeChannel(BRILLIANT_CHANNEL* channel, ULONG row);
    VOID SetShelf(LONG level);
    VOID ProcessChannel(BRILLIANT_CHANNEL* channel, const float* x, float* out, ULONG n);

    float m_ExciterGain;  // g1
    BRILLIANT_CHANNEL m_Channel[2];
    CDelayLine* m_AlignDelay[kNodeMaxChannels];  // channels 2..7
    float m_ShelfCorner;  // radians per sample
    float m_ShelfB[2];
    float m_ShelfA[2];
    float m_ShelfGain;  // g2
    LONG m_Level;
    BOOLEAN m_Enabled;
    BOOLEAN m_Ready;
};
