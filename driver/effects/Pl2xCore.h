// CPl2xCore: the steered 2-by-7 matrix of the Lt/Rt decoder, in double
// precision on sub-blocks of eight frames.
//
//   Lt, Rt -> x gL, gR -> dimension mix --+--> look-ahead ring (rate / 200 frames) --> matrix c(t) --> outputs
//                                         |                                               ^
//                                         +--> detector (lowpass, highpass) -> L, R, C, S  |
//                                               cancelled by g1..g4 -> envelopes           |
//                                               -> log2 -> lr, cs -> g1..g7 -> target ----+ (ramped per frame)
//
// The target matrix is B0 + g1 B1 + ... + g6 B6 of the active coefficient
// set, adjusted for output code, dimension and centre width; the current
// matrix glides to it over the next sub-block. Core channel order: L, C,
// R, Ls, Rs, LFE, Lb, Rb.
#pragma once

#include "base/wintypes.h"

enum PL2X_CORE_CHANNEL : ULONG {
    Pl2xL = 0,
    Pl2xC = 1,
    Pl2xR = 2,
    Pl2xLs = 3,
    Pl2xRs = 4,
    Pl2xLfe = 5,
    Pl2xLb = 6,
    Pl2xRb = 7,
};

inline constexpr ULONG kPl2xCoreChannels = 8;
inline constexpr ULONG kPl2xSubBlock = 8;
inline constexpr ULONG kPl2xCoefficients = 10;
inline constexpr ULONG kPl2xBasisVectors = 7;
inline constexpr ULONG kPl2xLookAheadRing = 2048;
inline constexpr double kPl2xInputGain = 0.707106781;
inline constexpr double kPl2xAutobalanceFloor = 0.546576867;
inline constexpr double kPl2xRestingControl = 0.06961370028;  // E(-0.24)

// Switch word bits.
inline constexpr USHORT kPl2xSwitchAutobalanceOff = 0x0001;
inline constexpr USHORT kPl2xSwitchShelf = 0x0002;
inline constexpr USHORT kPl2xSwitchInvertRightSurround = 0x0004;
inline constexpr USHORT kPl2xSwitchPanorama = 0x0008;
inline constexpr ULONG kPl2xSwitchCentreWidthShift = 4;
inline constexpr ULONG kPl2xSwitchDimensionShift = 8;
inline constexpr ULONG kPl2xSwitchInvertedShift = 12;

// Rate index of the configuration word.
inline constexpr ULONG kPl2xRate44100 = 1;
inline constexpr ULONG kPl2xRate48000 = 2;

inline constexpr USHORT Pl2xConfigWord(ULONG outputCode, ULONG mode, ULONG rateIndex)
{
    return static_cast<USHORT>((outputCode & 0xF) | ((mode & 0xF) << 5) | ((rateIndex & 0x7) << 12));
}

// The core's parameter block, filled by the wrapper for every call.
struct PL2X_CORE_PARAMS {
    double* Input[kPl2xCoreChannels];
    USHORT InputStride[kPl2xCoreChannels];
    double* Output[kPl2xCoreChannels];
    USHORT OutputStride[kPl2xCoreChannels];
    USHORT Config;
    USHORT Switches;
    ULONG SubBlocks;
    double OutputGain;
};

// y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2
struct PL2X_SECTION {
    double a1, a2, b0, b1, b2;
};
struct PL2X_SECTION_STATE {
    double x1, x2, y1, y2;
    double Run(const PL2X_SECTION& s, double x)
    {
        const double y = s.b0 * x + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};
// y = b0 x + b1 x1 - a1 y1
struct PL2X_SHELF_STATE {
    double x1, y1;
};

struct PL2X_RATE_COEFFICIENTS {
    PL2X_SECTION DetectorA;  // lowpass, DC gain 0.5
    PL2X_SECTION DetectorB;  // highpass near 1.64 kHz
    PL2X_SECTION SurroundLowpass;  // 7 kHz
    double ShelfA1, ShelfB0, ShelfB1;
    double K3, K4;  // envelope, per frame
    double K5, K6;  // control smoothing, per sub-block
    double K7;      // autobalance step, per sub-block
    ULONG AutobalanceHold;  // sub-blocks
    USHORT LookAhead;       // interleaved values
};

// Tables (Pl2xTables.cpp).
extern const PL2X_RATE_COEFFICIENTS g_Pl2xRateCoefficients[2];  // 44.1 kHz, 48 kHz
extern const double g_Pl2xBasis[4][kPl2xBasisVectors][kPl2xCoefficients];
extern const double g_Pl2xDimension[7][2];  // (cD, bD)
extern const double g_Pl2xCentreWidth[8];
extern const USHORT g_Pl2xOutputMask[16];
// E(y) = 2^(16 y) and log2(x) / 16 as the core approximates them.
double Pl2xExp2(double y);
double Pl2xLog2(double x);

class CPl2xCore {
public:
    CPl2xCore() { Reset(); }
    // Clears the initialised marker: the next Run resets every state.
    VOID Reset() { m_Marker = 0; }
    // Configure, then for each sub-block the matrix and the steering.
    VOID Run(const PL2X_CORE_PARAMS& params);
    // Dimension 14 clears the look-ahead ring and the shelf states.
    VOID ClearLookAhead();

    // What tests look at.
    const double* Coefficients() const { return m_Coefficient; }
    double Control(ULONG n) const { return n >= 1 && n <= 7 ? m_Control[n] : 0.0; }
    double LeftRight() const { return m_Lr; }
    double CentreSurround() const { return m_Cs; }
    double GainLeft() const { return m_GainL; }
    double GainRight() const { return m_GainR; }

private:
    VOID ResetState();
    VOID Configure(const PL2X_CORE_PARAMS& params);
    VOID DecodeSubBlock();
    VOID UpdateSteering();
    VOID Autobalance();

    USHORT m_Marker;
    double m_GainL, m_GainR;
    double m_Pair[2 * kPl2xSubBlock];
    double m_Ring[kPl2xLookAheadRing];
    USHORT m_ReadIndex;
    PL2X_SECTION_STATE m_Detector[4];  // left A, left B, right A, right B
    double m_Envelope[4];              // L, R, C, S
    double m_Lr, m_Cs;
    double m_Control[9];  // g1..g8 at 1..8
    double m_SideGain, m_BackGain;
    double m_Coefficient[kPl2xCoefficients];
    double m_Increment[kPl2xCoefficients];
    PL2X_SECTION_STATE m_SurroundLowpass;
    PL2X_SHELF_STATE m_Shelf[4];  // Ls, Rs, Lb, Rb

    // Per-call configuration.
    ULONG m_OutputCode;
    USHORT m_Mask;
    ULONG m_Mode;
    ULONG m_DimensionIndex;
    double m_R10;
    double m_CentreS, m_CentreW;
    ULONG m_Slots;
    BOOLEAN m_AutobalanceOff;
    ULONG m_SurroundFilter;  // 0 none, 1 shelf, 2 lowpass mono surround
    BOOLEAN m_InvertRightSurround;
    BOOLEAN m_Panorama;
    ULONG m_CentreWidth;
    ULONG m_Dimension;
    ULONG m_CoefficientSet;
    BOOLEAN m_Inverted;
    double m_OutputGain;
    const double (*m_Basis)[kPl2xCoefficients];
    const PL2X_RATE_COEFFICIENTS* m_Rate;
    ULONG m_HoldCounter;
    double* m_In[kPl2xCoreChannels];
    double* m_Out[kPl2xCoreChannels];
    USHORT m_InStride[kPl2xCoreChannels];
    USHORT m_OutStride[kPl2xCoreChannels];
};
