// CLoudnessAnalysis: the analysis and gain control of the adaptive volume
// node (its routine cb_STE2LER), one 10 ms block of the analysis mix at a
// time. Per block t it K-weights the block, measures four band energies
// (below 1 kHz, 1..2, 2..4, above 4 kHz) and their low-energy ratio over
// the last second, the block loudness with a peak-hold, the short-term
// (400 ms) and long-term (3 s) loudness, and then decides the gain of the
// block two behind (c = t - 2, the look-ahead):
//
//   slopes       of the short- and long-term loudness at c over c-2..c+2
//   gated        loudness over the look-back window (absolute gate -70 dB on
//                the short-term loudness, relative gate 8 dB below)
//   transient    entered when the peak-hold stands 15 dB (12 with a rising
//                short-term slope) above the gated loudness; it shortens
//                the window and lets the gain fall fast
//   quiet run    a run of short-term loudness below the gated loudness
//                shortens the window too
//   wanted gain  curve(gated loudness) + target + 23 - a, -23..+30 dB
//   ramp         6 dB/s (3 dB/s back to unity on steady material), or the
//                transient's 0.25 dB per block up and 1..6 dB per block down
//
// Compression curves, measured loudness a to wanted loudness w (dB):
//
//   a            mode 0 (gentle)              mode 1 (strong)
//   < -70        a + 20                       a + 20
//   -70..-46     (a + 70) 0.625 - 50          a + 20
//   -46..-23     (a + 46) 12/23 - 35          (a + 46) 3/23 - 26
//   -23..0       (a + 23) 12/23 - 23          (a + 23) 3/23 - 23
//   >= 0         a - 11                       a - 20
//
// The block histories hold 1002 blocks; all memory comes at construction
// from the signal-processing allocator (a failed allocation leaves the
// analysis invalid and its node passes its input through).
#pragma once

#include "IirFilter.h"
#include "LoudnessFilters.h"

inline constexpr ULONG kLoudnessHistory = 1002;
inline constexpr ULONG kLoudnessBands = 4;

enum LOUDNESS_TRACK : ULONG {
    TrackBand0 = 0,  // band energies 0..3
    TrackBlockEnergy = kLoudnessBands,
    TrackBlockLoudness,
    TrackPeakHold,
    TrackShortEnergy,
    TrackShortLoudness,
    TrackLongLoudness,
    TrackShortSlope,
    TrackLongSlope,
    TrackSlopePeak,
    TrackGatedLoudness,
    TrackCombinedRatio,
    LoudnessTrackCount,
};

class CLoudnessAnalysis : public CEngineObject {
public:
    // blockLength: N, the samples of one 10 ms block at `rate`.
    CLoudnessAnalysis(ULONG rate, ULONG blockLength);
    ~CLoudnessAnalysis();
    CLoudnessAnalysis(const CLoudnessAnalysis&) = delete;
    CLoudnessAnalysis& operator=(const CLoudnessAnalysis&) = delete;

    BOOLEAN IsValid() const { return m_Memory != nullptr; }
    VOID SetTargetDb(float target) { m_TargetDb = target; }
    VOID SetMode(LONG mode) { m_Mode = mode; }

    // One block of N analysis-mix samples (the newest); fills `gains` with N
    // factors for the frames of the block two behind.
    VOID AnalyseBlock(const float* mix, float* gains);

    // The wanted gain of a measured loudness a under a mode and target.
    static float CurveGainDb(float loudnessDb, LONG mode, float targetDb);

    float CurrentGainDb() const { return m_GainDb; }
    float WantedGainDb() const { return m_WantedDb; }
    BOOLEAN InTransient() const { return m_TransientCount > 0; }
    // The track value of block t blocks back from the newest.
    float Track(LOUDNESS_TRACK track, ULONG back = 0) const;
    ULONG WindowLength() const { return m_Blocks >= 3 ? static_cast<ULONG>(m_Blocks - 2 - m_WindowStart) : 0; }

private:
    float* Row(LOUDNESS_TRACK track) const { return m_Memory + static_cast<SIZE_T>(track) * kLoudnessHistory; }
    float& At(LOUDNESS_TRACK track, LONG64 block) const;
    // Mean of a track over the blocks (from, to], as many as exist.
    float MeanOf(LOUDNESS_TRACK track, LONG64 to, ULONG count) const;
    float MaxOf(LOUDNESS_TRACK track, LONG64 from, LONG64 to) const;
    VOID MeasureBlock(const float* mix);
    float BandRatio(ULONG band) const;
    float GatedLoudness(LONG64 current) const;
    VOID FollowTransient(LONG64 c, float excess);
    VOID ShortenWindow(LONG64 c, float gated);
    float WantedGain(LONG64 c, float gated) const;
    VOID MoveGain(float wantedDb, float* gains);
    // Ramps from the current factor to `target` with a table's rate; the
    // table only where the target is out of reach within the block.
    VOID RampTowards(float target, const float* up, const float* down, float* gains);
    VOID RampInDb(float fromDb, float toDb, float* gains);

    ULONG m_Rate;
    ULONG m_N;
    LONG m_Mode;
    float m_TargetDb;
    CIirFilter m_Filter[LoudnessFilterCount];
    float* m_Memory;      // the tracks, kLoudnessHistory blocks each
    float* m_Work;        // N: the K-weighted block
    float* m_Band;        // N: a band
    float* m_Split;       // N: a high-passed band before its low-pass
    float* m_RampUp6;     // N each: 10^(j rate / fs / 20), j = 1..N
    float* m_RampDown6;
    float* m_RampUp3;
    float* m_RampDown3;
    LONG64 m_Blocks;      // blocks analysed
    LONG64 m_WindowStart; // first block of the look-back window
    ULONG m_LowRatioCount;
    ULONG m_NonRisingCount;
    float m_NonRisingMinimum;  // the short-term loudness's minimum since the count began
    ULONG m_TransientCount;
    float m_TransientReference;
    BOOLEAN m_SignReset;
    float m_QuietSum;
    ULONG m_QuietCount;
    LONG64 m_QuietestBlock;
    float m_QuietestDb;
    float m_Gain;    // linear
    float m_GainDb;  // of the last block
    float m_WantedDb;
};
