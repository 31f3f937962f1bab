#include "Pl2xCore.h"

#include <cmath>
#include <cstring>

namespace {

constexpr USHORT kInitialisedMarker = 2097;
constexpr ULONG kRestingDimension = 7;
constexpr ULONG kPassDimensionIndex = 3;
constexpr double kEnvelopeFloor = 1.5556349182e-5;
constexpr double kLogScale = 0.795683;
constexpr double kControlLimit = 0.999969;
constexpr double kExpandKnee = 0.240714;
constexpr double kCentreRoot = 0.707106781;
constexpr double kBackFromDifference = 0.51582216507231;
constexpr double kBackFromSurround = 0.74989420933246;
constexpr double kSurroundWithBacks = 0.81752303794365;
constexpr double kCentreLimit = kPl2xRestingControl;
constexpr double kCentreBoostKnee = 0.20884110084;
constexpr double kAutobalanceCentre = 0.87515;
constexpr double kAutobalanceLr = 0.00084;
constexpr double kModeFourGain = 0.79;

constexpr ULONG kCodeFrontsAndCentre = 3;
constexpr ULONG kCodeFourWithoutCentre = 6;
constexpr ULONG kCodeFive = 7;

BOOLEAN MaskHas(USHORT mask, ULONG channel)
{
    return (mask >> (15 - channel)) & 1 ? TRUE : FALSE;
}

double Expand(double v)
{
    if (std::fabs(v) < kExpandKnee)
        return 2.871432 * v;
    return v > 0 ? 0.406707 * v + 0.593293 : 0.406707 * v - 0.593293;
}

double Clamp(double v, double lo, double hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

double Rear(double a)
{
    return (Pl2xExp2(-0.15415 - 0.3083 * a) - 0.1798371156511683) * 1.21927;
}

}  // namespace

VOID CPl2xCore::ResetState()
{
    memset(m_Control, 0, sizeof(m_Control));
    m_SideGain = m_BackGain = 0.0;
    memset(m_Coefficient, 0, sizeof(m_Coefficient));
    memset(m_Increment, 0, sizeof(m_Increment));
    memset(m_Envelope, 0, sizeof(m_Envelope));
    m_Lr = m_Cs = 0.0;
    memset(m_Detector, 0, sizeof(m_Detector));
    memset(&m_SurroundLowpass, 0, sizeof(m_SurroundLowpass));
    memset(m_Shelf, 0, sizeof(m_Shelf));
    memset(m_Ring, 0, sizeof(m_Ring));
    memset(m_Pair, 0, sizeof(m_Pair));
    m_ReadIndex = 0;
    m_GainL = m_GainR = kPl2xInputGain;
    m_HoldCounter = 0;
    // Switches that some modes keep from the previous call start at zero.
    m_AutobalanceOff = FALSE;
    m_SurroundFilter = 0;
    m_CoefficientSet = 0;
}

VOID CPl2xCore::ClearLookAhead()
{
    memset(m_Ring, 0, sizeof(m_Ring));
    memset(m_Shelf, 0, sizeof(m_Shelf));
}

VOID CPl2xCore::Configure(const PL2X_CORE_PARAMS& p)
{
    if (m_Marker != kInitialisedMarker) {
        m_Marker = kInitialisedMarker;
        ResetState();
    }
    for (ULONG c = 0; c < kPl2xCoreChannels; ++c) {
        m_In[c] = p.Input[c];
        m_Out[c] = p.Output[c];
        m_InStride[c] = p.InputStride[c];
        m_OutStride[c] = p.OutputStride[c];
    }
    m_OutputCode = p.Config & 0xF;
    m_Mode = (p.Config >> 5) & 0xF;
    const ULONG rateIndex = (p.Config >> 12) & 0x7;
    const BOOLEAN layoutAutobalanceOff = (p.Switches & kPl2xSwitchAutobalanceOff) ? TRUE : FALSE;
    const BOOLEAN layoutShelf = (p.Switches & kPl2xSwitchShelf) ? TRUE : FALSE;
    const BOOLEAN layoutInvertRs = (p.Switches & kPl2xSwitchInvertRightSurround) ? TRUE : FALSE;
    const BOOLEAN wordPanorama = (p.Switches & kPl2xSwitchPanorama) ? TRUE : FALSE;
    const ULONG wordCentreWidth = (p.Switches >> kPl2xSwitchCentreWidthShift) & 0xF;
    const ULONG wordDimension = (p.Switches >> kPl2xSwitchDimensionShift) & 0xF;
    const BOOLEAN layoutInverted = ((p.Switches >> kPl2xSwitchInvertedShift) & 0xF) ? TRUE : FALSE;

    m_InvertRightSurround = FALSE;
    m_Panorama = FALSE;
    m_CentreWidth = 0;
    m_Inverted = FALSE;
    m_Dimension = kRestingDimension;
    m_DimensionIndex = kPassDimensionIndex;
    m_OutputGain = p.OutputGain;
    switch (m_Mode) {
    case 0:
        m_AutobalanceOff = FALSE;
        m_SurroundFilter = 2;
        m_CoefficientSet = 0;
        break;
    case 1:
        m_AutobalanceOff = FALSE;
        m_SurroundFilter = 0;
        m_CoefficientSet = 1;
        break;
    case 2:
    case 7:
        m_AutobalanceOff = m_Mode == 2 ? TRUE : layoutAutobalanceOff;
        m_SurroundFilter = layoutShelf ? 1 : 0;
        m_InvertRightSurround = layoutInvertRs;
        m_Panorama = wordPanorama;
        m_CentreWidth = wordCentreWidth > 7 ? 7 : wordCentreWidth;
        m_Dimension = wordDimension;
        m_CoefficientSet = 1;
        m_Inverted = layoutInverted;
        break;
    case 3:
        m_AutobalanceOff = layoutAutobalanceOff;
        m_SurroundFilter = 0;
        m_InvertRightSurround = layoutInvertRs;
        m_CoefficientSet = 1;
        m_Inverted = layoutInverted;
        break;
    case 4:
        m_AutobalanceOff = TRUE;
        m_SurroundFilter = 1;
        m_CoefficientSet = 1;
        m_OutputGain *= kModeFourGain;
        break;
    case 5:
    case 9:
        m_AutobalanceOff = TRUE;
        m_SurroundFilter = 0;
        m_CoefficientSet = 1;
        m_OutputCode = m_Mode == 5 ? kCodeFrontsAndCentre : kCodeFourWithoutCentre;
        break;
    case 6:
        break;
    case 8:
        m_Inverted = TRUE;
        m_OutputCode = kCodeFrontsAndCentre;
        break;
    default:  // 10 (the setter limits the mode to 10)
        m_Inverted = TRUE;
        m_OutputCode = kCodeFive;
        break;
    }
    if (m_Inverted) {
        m_CoefficientSet = 3;
        m_Panorama = FALSE;
        m_Dimension = kRestingDimension;
    }
    const ULONG m = m_Dimension;
    if (m > 3 && m < 11) {
        m_DimensionIndex = m - 4;
    } else if (m >= 11) {
        m_DimensionIndex = 17 - m;
        m_R10 = (m - 10) * 0.25;
    } else {
        m_SurroundFilter = 0;
        m_DimensionIndex = 3 - m;
        m_R10 = m * 0.25;
    }
    if (m_DimensionIndex > 6)
        m_DimensionIndex = 6;
    m_CentreS = g_Pl2xCentreWidth[m_CentreWidth];
    m_CentreW = g_Pl2xCentreWidth[7 - m_CentreWidth];
    m_Mask = g_Pl2xOutputMask[m_OutputCode];
    m_Slots = m_OutputCode == 8 ? 7 : (m_OutputCode == 9 ? 8 : 6);
    if (m_AutobalanceOff)
        m_GainL = m_GainR = kPl2xInputGain;
    if (m_SurroundFilter != 1)
        memset(m_Shelf, 0, sizeof(m_Shelf));
    if (m_SurroundFilter != 2)
        memset(&m_SurroundLowpass, 0, sizeof(m_SurroundLowpass));
    if (m_Panorama)
        m_CoefficientSet = 2;
    m_Basis = g_Pl2xBasis[m_CoefficientSet];
    m_Rate = &g_Pl2xRateCoefficients[rateIndex == kPl2xRate44100 ? 0 : 1];
}

VOID CPl2xCore::Run(const PL2X_CORE_PARAMS& params)
{
    Configure(params);
    for (ULONG b = 0; b < params.SubBlocks; ++b) {
        DecodeSubBlock();
        UpdateSteering();
    }
}

VOID CPl2xCore::DecodeSubBlock()
{
    const PL2X_RATE_COEFFICIENTS& k = *m_Rate;
    const double cD = g_Pl2xDimension[m_DimensionIndex][0], bD = g_Pl2xDimension[m_DimensionIndex][1];
    const double keep[4] = {1.0 - m_Control[1], 1.0 - m_Control[2], 1.0 - m_Control[3], 1.0 - m_Control[4]};
    for (ULONG i = 0; i < kPl2xSubBlock; ++i) {
        double l = m_GainL * *m_In[Pl2xL];
        double r = m_GainR * *m_In[Pl2xR];
        m_In[Pl2xL] += m_InStride[Pl2xL];
        m_In[Pl2xR] += m_InStride[Pl2xR];
        if (m_DimensionIndex != kPassDimensionIndex) {
            const double mixedL = cD * l + bD * r;
            r = bD * l + cD * r;
            l = mixedL;
        }
        m_Pair[2 * i] = l;
        m_Pair[2 * i + 1] = r;
        const double fl = m_Detector[1].Run(k.DetectorB, m_Detector[0].Run(k.DetectorA, l));
        const double fr = m_Detector[3].Run(k.DetectorB, m_Detector[2].Run(k.DetectorA, r));
        const double cancelled[4] = {fl * keep[0], fr * keep[1], (fl + fr) * 0.5 * keep[2], (fr - fl) * 0.5 * keep[3]};
        for (ULONG e = 0; e < 4; ++e)
            m_Envelope[e] = k.K4 * m_Envelope[e] + k.K3 * std::fabs(cancelled[e]);
    }
    // The main path runs rate / 200 frames behind the detector.
    for (ULONG v = 0; v < 2 * kPl2xSubBlock; ++v) {
        m_Ring[(m_ReadIndex + k.LookAhead) % kPl2xLookAheadRing] = m_Pair[v];
        m_Pair[v] = m_Ring[m_ReadIndex];
        m_ReadIndex = static_cast<USHORT>((m_ReadIndex + 1) % kPl2xLookAheadRing);
    }
    double o[kPl2xSubBlock][kPl2xCoreChannels];
    const double* c = m_Coefficient;
    for (ULONG i = 0; i < kPl2xSubBlock; ++i) {
        const double l = m_Pair[2 * i], r = m_Pair[2 * i + 1];
        double* y = o[i];
        y[Pl2xL] = 2.0 * (c[0] * l + c[1] * r);
        y[Pl2xC] = 2.0 * (c[2] * l + c[3] * r);
        y[Pl2xR] = 2.0 * (c[4] * l + c[5] * r);
        y[Pl2xLs] = 2.0 * (c[6] * l + c[7] * r);
        y[Pl2xRs] = 2.0 * (c[8] * l + c[9] * r);
        y[Pl2xLb] = y[Pl2xRb] = 0.0;
        if (m_Slots == 7)
            y[Pl2xLb] = kBackFromDifference * (y[Pl2xLs] - y[Pl2xRs]);
        if (m_InvertRightSurround)
            y[Pl2xRs] = -y[Pl2xRs];
        if (m_Slots == 8) {
            y[Pl2xLb] = kBackFromSurround * y[Pl2xLs];
            y[Pl2xRb] = kBackFromSurround * y[Pl2xRs];
            y[Pl2xLs] *= kSurroundWithBacks;
            y[Pl2xRs] *= kSurroundWithBacks;
        }
        if (m_Slots != 6 && m_Control[7] > 0.0) {
            y[Pl2xLs] *= m_SideGain;
            y[Pl2xRs] *= m_SideGain;
            y[Pl2xLb] *= m_BackGain;
            y[Pl2xRb] *= m_BackGain;
        }
        y[Pl2xLfe] = 0.0;
        for (ULONG n = 0; n < kPl2xCoefficients; ++n)
            m_Coefficient[n] += m_Increment[n];
    }
    if (m_SurroundFilter == 2) {
        for (ULONG i = 0; i < kPl2xSubBlock; ++i) {
            o[i][Pl2xLs] = m_SurroundLowpass.Run(k.SurroundLowpass, o[i][Pl2xLs]);
            o[i][Pl2xRs] = o[i][Pl2xLs];
            o[i][Pl2xLb] = 0.0;
            if (m_Slots == 8)
                o[i][Pl2xRb] = 0.0;
        }
    } else if (m_SurroundFilter == 1 && !m_Panorama) {
        static constexpr ULONG kShelved[4] = {Pl2xLs, Pl2xRs, Pl2xLb, Pl2xRb};
        for (ULONG s = 0; s < 4; ++s) {
            PL2X_SHELF_STATE& st = m_Shelf[s];
            for (ULONG i = 0; i < kPl2xSubBlock; ++i) {
                const double x = o[i][kShelved[s]];
                const double y = k.ShelfB0 * x + k.ShelfB1 * st.x1 - k.ShelfA1 * st.y1;
                st.x1 = x;
                st.y1 = y;
                o[i][kShelved[s]] = y;
            }
        }
    }
    for (ULONG ch = 0; ch < kPl2xCoreChannels; ++ch) {
        if (!MaskHas(m_Mask, ch))
            continue;
        for (ULONG i = 0; i < kPl2xSubBlock; ++i) {
            *m_Out[ch] = m_OutputGain * o[i][ch];
            m_Out[ch] += m_OutStride[ch];
        }
    }
}

VOID CPl2xCore::UpdateSteering()
{
    const PL2X_RATE_COEFFICIENTS& k = *m_Rate;
    double lg[4];
    for (ULONG e = 0; e < 4; ++e)
        lg[e] = Pl2xLog2(m_Envelope[e] + kEnvelopeFloor) * kLogScale;
    const double dLr = Expand(Clamp(128.0 * (lg[0] - lg[1]), -1.0, kControlLimit));
    const double dCs = Expand(Clamp(128.0 * (lg[2] - lg[3]), -1.0, kControlLimit));
    m_Lr = k.K6 * m_Lr + k.K5 * dLr;
    m_Cs = k.K6 * m_Cs + k.K5 * dCs;
    const double lr = m_Lr, cs = m_Cs;
    double* g = m_Control;
    g[1] = Pl2xExp2(0.2375 * lr - 0.24);
    g[2] = Pl2xExp2(-0.2375 * lr - 0.24);
    g[3] = Pl2xExp2(0.2375 * cs - 0.24);
    g[4] = Pl2xExp2(-0.2375 * cs - 0.24);
    g[7] = 0.0;
    if (cs < 0 && m_Mode != 0) {
        const double v = -cs - 0.75 * std::fabs(lr);
        g[7] = v > 0 ? v : 0.0;
    }
    m_SideGain = 1.0 - 0.87511008700272 * g[7] + 0.27321725755621 * g[7] * g[7];
    m_BackGain = 1.0 + 0.22914840541369 * g[7] + 0.02977700638048 * g[7] * g[7];
    const double v = m_Inverted ? -0.79 * cs : 0.79 * cs;
    const double a5 = 0.7255 * (v > -lr ? v : -lr), a6 = 0.7255 * (v > lr ? v : lr);
    g[5] = Rear(a5 < 0 ? a5 : 0.0);
    g[6] = Rear(a6 < 0 ? a6 : 0.0);
    if (m_Panorama)
        g[5] = g[6] = 0.0;
    if (m_Mode == 4)
        for (ULONG n = 1; n <= 6; ++n)
            g[n] = 0.0;
    const double unscaled3 = g[3], unscaled4 = g[4];
    const ULONG dim = m_Dimension;
    const double r10 = m_R10;
    if (dim <= 3) {
        g[3] *= r10 * r10;
        g[4] *= r10 * r10;
        g[5] *= r10;
        g[6] *= r10;
    } else if (dim >= 11) {
        g[4] *= 1.0 - r10;
        g[5] *= 1.0 - r10;
        g[6] *= 1.0 - r10;
    }
    const BOOLEAN frontsOnly = m_OutputCode == kCodeFrontsAndCentre;
    double q = 0.0;
    if (frontsOnly) {
        double& limited = m_Inverted ? g[3] : g[4];
        q = limited;
        if (limited > kCentreLimit)
            limited = kCentreLimit;
        g[5] = g[6] = 0.0;
    }
    double t[kPl2xCoefficients];
    for (ULONG n = 0; n < kPl2xCoefficients; ++n) {
        double sum = m_Basis[0][n];
        for (ULONG b = 1; b < kPl2xBasisVectors; ++b)
            sum += g[b] * m_Basis[b][n];
        t[n] = sum;
    }
    if (frontsOnly && q - kCentreBoostKnee > 0) {
        t[0] += 0.185 * (q - kCentreBoostKnee);
        t[5] += 0.185 * (q - kCentreBoostKnee);
    }
    if (!MaskHas(m_Mask, Pl2xC)) {
        const double sign = m_Inverted ? -kCentreRoot : kCentreRoot;
        t[0] += sign * t[2];
        t[1] += sign * t[3];
        t[4] += sign * t[2];
        t[5] += sign * t[3];
        t[2] = t[3] = 0.0;
    }
    if (m_CentreWidth != 0 || dim <= 3 || dim >= 11) {
        const double s = m_CentreS, w = m_CentreW;
        if (m_Inverted && m_OutputCode == kCodeFourWithoutCentre) {
            t[0] += s * t[6];
            t[1] += s * t[7];
            t[4] += s * t[8];
            t[5] += s * t[9];
            for (ULONG n = 6; n < 10; ++n)
                t[n] *= w;
        } else {
            if (dim <= 3) {
                t[6] += 0.941559724 * t[0] - 0.871668312 * t[2];
                t[7] *= r10;
                t[8] *= r10;
                t[9] += 0.941559724 * t[5] - 0.871668312 * t[3];
            }
            const double h = (g[3] - kCentreLimit) * 0.271240572 * s;
            t[0] += h;
            t[1] += h;
            t[4] += h;
            t[5] += h;
            t[2] *= w;
            t[3] *= w;
            if (dim <= 3) {
                t[0] *= r10 * r10;
                t[5] *= r10 * r10;
                t[1] *= r10;
                t[4] *= r10;
                t[2] *= (2.0 - r10) * r10;
                t[3] *= (2.0 - r10) * r10;
            } else if (dim >= 11) {
                t[0] += r10 * t[6] / 3.0;
                t[1] += r10 * t[7] / 3.0;
                t[4] += r10 * t[8] / 3.0;
                t[5] += r10 * t[9] / 3.0;
                for (ULONG n = 6; n < 10; ++n)
                    t[n] *= 1.0 - r10 * r10;
            }
        }
    }
    if (frontsOnly)
        for (ULONG n = 6; n < 10; ++n)
            t[n] = 0.0;
    for (ULONG n = 0; n < kPl2xCoefficients; ++n)
        m_Increment[n] = (t[n] - m_Coefficient[n]) * 0.125;
    // The detector of the next sub-block cancels with the unscaled values.
    g[3] = unscaled3;
    g[4] = unscaled4;
    if (!m_AutobalanceOff)
        Autobalance();
}

VOID CPl2xCore::Autobalance()
{
    const PL2X_RATE_COEFFICIENTS& k = *m_Rate;
    if (m_Cs >= kAutobalanceCentre) {
        m_HoldCounter = k.AutobalanceHold;
        if (m_Lr > kAutobalanceLr && m_GainL > kPl2xAutobalanceFloor) {
            m_GainL -= k.K7;
            m_GainR += k.K7;
        } else if (m_Lr < -kAutobalanceLr && m_GainR > kPl2xAutobalanceFloor) {
            m_GainR -= k.K7;
            m_GainL += k.K7;
        }
        return;
    }
    if (m_HoldCounter) {
        --m_HoldCounter;
        return;
    }
    // Walk back towards each other; the last step meets in the middle.
    const double gap = m_GainL - m_GainR;
    if (std::fabs(gap) <= 2.0 * k.K7) {
        m_GainL = m_GainR = 0.5 * (m_GainL + m_GainR);
    } else if (gap > 0) {
        m_GainL -= k.K7;
        m_GainR += k.K7;
    } else {
        m_GainR -= k.K7;
        m_GainL += k.K7;
    }
}
