// CNeoDecoder: the frequency-steered stereo-to-5/7 decoder that the output
// stage hosts. Both inputs are split into 32 bands, grouped into 13 band
// groups; each group steers left/right (Y) and centre/surround (Z) from
// its levels, picks one of four smoothers by how hard it steers, and
// interpolates a 2-by-6 matrix from a 3-by-3 grid of vectors; synthesis
// banks turn the output bands back into audio, and a level mix slides the
// image between surround and front.
//
//   L, R --x 2^21.5--> analysis (32 bands) --> group levels --> steering (dominance test, smoothers)
//        |                                                          |
//        +-> broadband levels                     grid (Y, Z) -> 12 coefficients per group
//                                                                   v
//   bands x matrix --> synthesis x 2^-16 --> FL, FR, C, SL, SR, (BL, BR by the back split) --> level mix
//
// Frames of 32 samples; blocks of any multiple of 32 (all of a longer
// block is decoded). Output through the bank lags the input by 480 samples.
#pragma once

#include "DecoderStageInterfaces.h"
#include "EngineAlloc.h"
#include "NeoFilterBank.h"

inline constexpr ULONG kNeoFrame = 32;
inline constexpr ULONG kNeoGroups = 13;
inline constexpr ULONG kNeoCoefficients = 12;
inline constexpr ULONG kNeoHistory = 80;
inline constexpr ULONG kNeoMaximumLevel = 14;
inline constexpr ULONG kNeoNeutralLevel = 7;
inline constexpr ULONG kNeoSynthesisChannels = 7;  // FL, FR, C, SL, SR, BL, BR

// Smoothers, slowest first.
enum NEO_SMOOTHER : ULONG { NeoSlow = 0, NeoMedium = 1, NeoFast = 2, NeoFastest = 3 };

// Tables (NeoTables.cpp).
extern const double g_NeoGridFive[9][kNeoCoefficients];
extern const double g_NeoGridSevenCentreRow[3][kNeoCoefficients];  // (0, +1), (0, 0), (0, -1)
extern const double g_NeoGridModeThree[3][kNeoCoefficients];       // (+1, +1), (0, +1) five, (-1, +1)
extern const double g_NeoGridModeThreeSevenCentre[kNeoCoefficients];
extern const double g_NeoLevelTable[8][2];
extern const double g_NeoAlpha[kNeoGroups];
extern const double g_NeoThreshold[3][kNeoGroups];

// Steering of a level pair (P, Q) in [-1, 1): positive when P is louder.
double NeoSteering(double p, double q);

struct NEO_GROUP {
    double First[4];   // L, R, C, S
    double Second[4];
    double Alpha;
    double Threshold[3];
    double RawY, RawZ;
    double SmoothY[4], SmoothZ[4];
    double Y, Z;  // the chosen smoothed steering
};

class CNeoDecoder final : public INeoDecoderStage, public CEngineObject {
public:
    // 5 or 7 outputs; initialised at once with mode 0.
    CNeoDecoder(ULONG outputs, ULONG rate);

    VOID SetCenterGain(float gain) override;
    VOID SetMode(ULONG mode) override;
    VOID SetLevel(ULONG index) override;
    VOID Process(float* const* input, float* const* output, ULONG frames) override;
    VOID Destroy() override { delete this; }

    VOID Init(ULONG mode, float centreGain);

    // What tests look at.
    const NEO_GROUP& Group(ULONG g) const { return m_Group[g]; }
    ULONG GroupSize(ULONG g) const { return m_GroupSize[g]; }
    double Smoother(ULONG s) const { return m_SmootherA[s]; }
    double EffectiveCentreGain() const { return m_EffectiveCentreGain; }
    BOOLEAN Initialised() const { return m_Initialised; }
    // The 12 coefficients of the grid at (y, z).
    VOID Interpolate(double y, double z, double* c) const;

private:
    VOID DecodeFrame(float* const* input, float* const* output);
    VOID MixLevels(float* const* output, ULONG frames);
    VOID SteerPair(double p, double q, double c, double s, double* y, double* z) const;
    VOID DominanceTest(BOOLEAN* forceFastest);
    VOID ChooseSmoothers(BOOLEAN forceFastest);
    VOID LoadGrid();

    ULONG m_Outputs;
    ULONG m_Rate;
    BOOLEAN m_Initialised;
    ULONG m_Mode;
    ULONG m_Level;
    double m_EffectiveCentreGain;
    double m_CentreGainSetting;
    double m_LevelLow, m_LevelHigh, m_BackFactor;  // l, h, k
    double m_Broadband[4];                         // EL, ER, EC, ES
    double m_BroadbandY, m_BroadbandZ;
    NEO_GROUP m_Group[kNeoGroups];
    double m_SmootherA[4];
    UCHAR m_LeftMarks[kNeoHistory];
    UCHAR m_RightMarks[kNeoHistory];
    ULONG m_MarkIndex;
    ULONG m_GroupSize[kNeoGroups];
    ULONG m_GroupFirst[kNeoGroups];
    double m_Grid[9][kNeoCoefficients];
    NEO_TRANSFORM_TABLES m_Transform;
    double m_History[2][kNeoTaps];  // L, R, oldest first
    NEO_SYNTHESIS_STATE m_Synthesis[kNeoSynthesisChannels];
};

ULONG CreateNeoDecoder(ULONG outputs, ULONG rate, INeoDecoderStage** decoder);
