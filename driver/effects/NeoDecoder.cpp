/*
 * Decodes a stereo pair into up to seven channels by steering each group of frequency bands
 * separately. Process cuts the input into frames of kNeoFrame samples; DecodeFrame measures left,
 * right, sum and difference levels, turns them into a position (Y, Z), smooths it, reads matrix
 * coefficients for it from the grid and synthesises the outputs. MixLevels then shifts level
 * between front and surround. Histories, levels, marks and smoothers carry over, so frames must
 * arrive in order. Init clears them and rebuilds the tables for a mode, while SetLevel and
 * SetCenterGain change gains without clearing.
 */
#include "NeoDecoder.h"

#include "ChainStages.h"

#include <cmath>
#include <cstring>

namespace {

// The offset 4 in NeoSteering and kLoudSurround are set against levels in this scale, so a change
// here moves the steering too.
constexpr double kInputGain = 2965820.799975424;  // 2^21.5
constexpr double kOutputGain = 1.0 / 65536.0;     // 2^-16
constexpr double kRootHalf = 0.707106781;
constexpr double kBroadbandSumScale = 45.254833984;  // 32 sqrt(2)
// Takes the extra root of two out of the sum and difference levels: with L = R = a the sum level
// is 2a / 1.414 = 1.414a and the difference level is 0.
constexpr double kGroupSumScale = 1.414213562;
constexpr double kLoudSurround = 35355.0;
// A ratio of absolute levels, about 30 dB.
constexpr double kDominance = 32.0;
constexpr double kDominantAlpha = 0.005;
constexpr ULONG kLowGroups = 3;
constexpr ULONG kFourOutputs = 4;
constexpr ULONG kThreeOutputs = 3;

// Band-group sizes, low to high.
constexpr ULONG kGroupsUpTo48k[kNeoGroups] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 4, 8, 9};
// Each list adds up to 32 bands, here ten groups of 1, then 2, 4 and 16. Init turns the sizes into
// band indexes, so a changed list must not run past kNeoBands.
constexpr ULONG kGroupsFrom64k[kNeoGroups] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 4, 16};

// Weight of the new value per frame; at 0.05 a smoother needs about 20 frames to settle most of
// the way.
constexpr double kSmoother48k[4] = {0.001, 0.004, 0.0125, 0.05};

struct RATE_SCALE {
    ULONG Rate;
    double Scale;
};
// Frames follow faster at higher rates, so the weight shrinks to keep the time about equal: at 96
// kHz, 0.05 becomes 0.025.
constexpr RATE_SCALE kSmootherScale[] = {{32000, 1.5},         {44100, 1.088},       {48000, 1.0},
                                         {64000, 1.0 / 1.3333}, {88200, 1.0 / 1.8375}, {96000, 0.5},
                                         {176400, 0.25},       {192000, 0.25}};

// Grid rows by (Y, Z) in {+1, 0, -1}.
ULONG GridRow(int y, int z)
{
    // Position (1, 1) is row 0, (0, 0) row 4 and (-1, -1) row 8.
    return static_cast<ULONG>((1 - z) * 3 + (1 - y));
}

double Clamp(double v, double lo, double hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The three loudest groups of one level (ties keep the earlier group).
VOID Loudest(const NEO_GROUP* groups, ULONG level, ULONG* top)
{
    // kNeoGroups is no valid group and marks a place that is still empty.
    top[0] = top[1] = top[2] = kNeoGroups;
    for (ULONG g = 0; g < kNeoGroups; ++g) {
        const double v = groups[g].Second[level];
        for (ULONG r = 0; r < 3; ++r) {
            // Insertion into a sorted list of three. Levels 5, 9, 9 give the groups 1, 2, 0: the
            // second 9 is not greater than the first and lands behind it.
            if (top[r] == kNeoGroups || v > groups[top[r]].Second[level]) {
                for (ULONG s = 2; s > r; --s)
                    top[s] = top[s - 1];
                top[r] = g;
                break;
            }
        }
    }
}

}  // namespace

// Compares two levels that are not negative: 0 when equal, towards 1 when p is louder, towards -1
// when q is. 996 against 96 gives 1 - 100 / 1000 = 0.9, and swapped -0.9. The 4 prevents a
// division by zero and makes silence read as 0.
double NeoSteering(double p, double q)
{
    return p >= q ? 1.0 - (q + 4.0) / (p + 4.0) : (p + 4.0) / (q + 4.0) - 1.0;
}

CNeoDecoder::CNeoDecoder(ULONG outputs, ULONG rate)
    : m_Outputs(outputs), m_Rate(rate), m_Initialised(FALSE), m_Mode(0), m_Level(kNeoNeutralLevel),
      m_EffectiveCentreGain(1.0), m_CentreGainSetting(0.0), m_LevelLow(1.0), m_LevelHigh(0.0), m_BackFactor(0.0)
{
    // A first configuration with mode 0 would otherwise leave the decoder
    // uninitialised (silent): start initialised in mode 0.
    Init(0, 0.0f);
}

ULONG CreateNeoDecoder(ULONG outputs, ULONG rate, INeoDecoderStage** decoder)
{
    if (decoder)
        *decoder = new CNeoDecoder(outputs, rate);
    return 1;
}

VOID CNeoDecoder::Init(ULONG mode, float centreGain)
{
    m_Mode = mode;
    m_CentreGainSetting = centreGain;
    m_EffectiveCentreGain = 1.0;
    // In mode 2 the fronts bypass the matrix and only the centre is scaled; with four outputs it
    // is muted.
    if (mode == 2)
        m_EffectiveCentreGain = m_Outputs == kFourOutputs ? 0.0 : centreGain;
    memset(m_Broadband, 0, sizeof(m_Broadband));
    m_BroadbandY = m_BroadbandZ = 0.0;
    memset(m_Group, 0, sizeof(m_Group));
    memset(m_LeftMarks, 0, sizeof(m_LeftMarks));
    memset(m_RightMarks, 0, sizeof(m_RightMarks));
    m_MarkIndex = 0;
    memset(m_History, 0, sizeof(m_History));
    memset(m_Synthesis, 0, sizeof(m_Synthesis));
    const ULONG* sizes = m_Rate >= 64000 ? kGroupsFrom64k : kGroupsUpTo48k;
    ULONG first = 0;
    for (ULONG g = 0; g < kNeoGroups; ++g) {
        m_GroupSize[g] = sizes[g];
        // Running sum of the sizes: at 48 kHz the last four groups start at bands 9, 11, 15 and
        // 23.
        m_GroupFirst[g] = first;
        first += sizes[g];
        NEO_GROUP& group = m_Group[g];
        group.Alpha = g_NeoAlpha[g];
        // Above 64 kHz the low groups are narrower: they take every second
        // (fourth) entry of the threshold lists, the rest the last values.
        const ULONG step = m_Rate >= 176400 ? 4 : (m_Rate >= 88200 ? 2 : 1);
        // Keeps g * step within the list: step 2 reads entries 0 to 12 for seven groups, step 4
        // reads 0, 4, 8 and 12 for four.
        const ULONG mapped = step == 4 ? 4 : (step == 2 ? 7 : kNeoGroups);
        static constexpr double kHighGroupThreshold[3] = {0.7, 0.4, 0.2};
        for (ULONG t = 0; t < 3; ++t)
            group.Threshold[t] = g < mapped ? g_NeoThreshold[t][g * step] : kHighGroupThreshold[t];
    }
    // A rate missing from the table keeps the 48 kHz weights.
    double scale = 1.0;
    for (const RATE_SCALE& r : kSmootherScale)
        if (r.Rate == m_Rate)
            scale = r.Scale;
    for (ULONG s = 0; s < 4; ++s)
        m_SmootherA[s] = kSmoother48k[s] * scale;
    // In mode 2 the fastest smoother is no quicker than the fast one.
    if (mode == 2)
        m_SmootherA[NeoFastest] = kSmoother48k[NeoFast] * scale;
    // Chooses rows by m_Mode, which therefore has to be set already.
    LoadGrid();
    BuildNeoTransformTables(&m_Transform);
    m_Initialised = TRUE;
}

// Builds the grid in layers, each overwriting rows of the one before. The mode 3 rows go last
// because they also replace row 1, which the seven-channel layer has just written.
VOID CNeoDecoder::LoadGrid()
{
    memcpy(m_Grid, g_NeoGridFive, sizeof(m_Grid));
    const BOOLEAN seven = m_Outputs >= 6;
    // Replaces the rows with Y = 0, which are 1, 4 and 7; six outputs use them as well.
    if (seven)
        for (int z = 1, r = 0; z >= -1; --z, ++r)
            memcpy(m_Grid[GridRow(0, z)], g_NeoGridSevenCentreRow[r], sizeof(m_Grid[0]));
    if (m_Mode == 3) {
        memcpy(m_Grid[GridRow(1, 1)], g_NeoGridModeThree[0], sizeof(m_Grid[0]));
        memcpy(m_Grid[GridRow(0, 1)], seven ? g_NeoGridModeThreeSevenCentre : g_NeoGridModeThree[1],
               sizeof(m_Grid[0]));
        memcpy(m_Grid[GridRow(-1, 1)], g_NeoGridModeThree[2], sizeof(m_Grid[0]));
    }
}

// The setting is kept in each mode and reaches a later Init through SetMode. Outside mode 2 the
// effective gain stays as it is.
VOID CNeoDecoder::SetCenterGain(float gain)
{
    m_CentreGainSetting = gain;
    if (m_Mode == 2)
        m_EffectiveCentreGain = m_Outputs == kFourOutputs ? 0.0 : gain;
}

VOID CNeoDecoder::SetMode(ULONG mode)
{
    // Init clears the filter histories, so asking for the current mode again must not interrupt
    // the sound.
    if (mode != m_Mode)
        Init(mode, static_cast<float>(m_CentreGainSetting));
}

// Indexes on both sides of neutral share one table: below it the index is the row, above it the
// distance from neutral is. MixLevels uses the two factors in opposite roles on the two sides. At
// neutral the old factors remain, but Process then skips MixLevels.
VOID CNeoDecoder::SetLevel(ULONG index)
{
    if (index > kNeoMaximumLevel)
        index = kNeoMaximumLevel;
    m_Level = index;
    if (index < kNeoNeutralLevel) {
        m_LevelLow = g_NeoLevelTable[index][0];
        m_LevelHigh = g_NeoLevelTable[index][1];
        m_BackFactor = 0.7071 * m_LevelHigh;
    } else if (index > kNeoNeutralLevel) {
        m_LevelLow = g_NeoLevelTable[index - kNeoNeutralLevel][0];
        m_LevelHigh = g_NeoLevelTable[index - kNeoNeutralLevel][1];
        m_BackFactor = m_LevelHigh;
    }
}

VOID CNeoDecoder::Process(float* const* input, float* const* output, ULONG frames)
{
    if (!input || !output || !input[0] || !input[1] || !m_Initialised)
        return;
    // All engine channels need a buffer, even with fewer outputs, because the pointers are offset
    // and handed on for each of them.
    for (ULONG c = 0; c < kChainChannels; ++c)
        if (!output[c])
            return;
    // Only whole frames are decoded; the samples of a shorter remainder are neither read nor
    // written.
    for (ULONG done = 0; done + kNeoFrame <= frames; done += kNeoFrame) {
        float* in[2] = {input[0] + done, input[1] + done};
        float* out[kChainChannels];
        for (ULONG c = 0; c < kChainChannels; ++c)
            out[c] = output[c] + done;
        DecodeFrame(in, out);
        if (m_Level != kNeoNeutralLevel)
            MixLevels(out, kNeoFrame);
    }
}

VOID CNeoDecoder::SteerPair(double p, double q, double c, double s, double* y, double* z) const
{
    // Y compares left with right, Z the sum with the difference, so a negative Z means surround.
    double Y = NeoSteering(p, q), Z = NeoSteering(c, s);
    if (Z < 0) {
        // The loud curve pushes Z away from about -0.44: -0.2 becomes -0.14 and -0.5 becomes
        // -0.56. It can overshoot, and the limits below keep Interpolate's weights and the root of
        // 1 - |Y| in DecodeFrame from going negative.
        if (s > kLoudSurround) {
            Z *= 2 * Z * Z + 0.6111;
            Y *= 7 * Y * Y + 0.25;
        } else {
            // Fades the curve in with the surround level. For a quiet s both factors are near 1;
            // at 35355, m is 1 and they equal the loud formulas, so there is no step between the
            // branches.
            const double m = 8e-10 * s * s;
            Z *= (2 * Z * Z - 0.3889) * m + 1;
            Y *= (7 * Y * Y - 0.75) * m + 1;
        }
    }
    *y = Clamp(Y, -1.0, 1.0);
    *z = Z < -1.0 ? -1.0 : Z;
}

// Bilinear mix of the grid centre, its neighbours in the directions of y and z, and the corner
// between them. The weights add up to 1: y = -0.5, z = 0.2 gives 0.4, 0.4, 0.1 and 0.1. Both
// coordinates must lie within -1 and 1.
VOID CNeoDecoder::Interpolate(double y, double z, double* c) const
{
    const int sy = y >= 0 ? 1 : -1, sz = z >= 0 ? 1 : -1;
    const double ay = std::fabs(y), az = std::fabs(z);
    const double* v00 = m_Grid[GridRow(0, 0)];
    const double* vy0 = m_Grid[GridRow(sy, 0)];
    const double* v0z = m_Grid[GridRow(0, sz)];
    const double* vyz = m_Grid[GridRow(sy, sz)];
    for (ULONG n = 0; n < kNeoCoefficients; ++n)
        c[n] = (1 - ay) * (1 - az) * v00[n] + ay * (1 - az) * vy0[n] + (1 - ay) * az * v0z[n] + ay * az * vyz[n];
}

// Looks for groups that stand far above the others and adjusts raw steering and alphas
// accordingly. It must run after the raw steering of the frame is known and before ChooseSmoothers
// uses it. New alphas take effect in the next frame, since this frame's levels are already
// smoothed.
VOID CNeoDecoder::DominanceTest(BOOLEAN* forceFastest)
{
    ULONG left[3], right[3];
    Loudest(m_Group, 0, left);
    Loudest(m_Group, 1, right);
    const double loudestL = m_Group[left[0]].Second[0], loudestR = m_Group[right[0]].Second[1];
    const BOOLEAN leftPass = loudestL > kDominance * m_Group[left[1]].Second[0];
    const BOOLEAN rightPass = loudestR > kDominance * m_Group[right[1]].Second[1];
    BOOLEAN leftMark = leftPass, rightMark = rightPass;
    // A channel more than 32 times quieter than the other gets no mark, however clear its own
    // loudest group is.
    if (loudestR > kDominance * loudestL)
        leftMark = FALSE;
    if (loudestL > kDominance * loudestR)
        rightMark = FALSE;
    m_LeftMarks[m_MarkIndex] = leftMark;
    m_RightMarks[m_MarkIndex] = rightMark;
    m_MarkIndex = (m_MarkIndex + 1) % kNeoHistory;
    const BOOLEAN groupZeroDominates = (left[0] == 0 && leftPass) || (right[0] == 0 && rightPass);
    // Unless it dominates a channel, group 0 follows group 1, including the smoother state, so
    // both continue from the same values.
    if (m_Rate <= 96000 && !groupZeroDominates) {
        NEO_GROUP& g0 = m_Group[0];
        const NEO_GROUP& g1 = m_Group[1];
        g0.RawY = g1.RawY;
        g0.RawZ = g1.RawZ;
        memcpy(g0.SmoothY, g1.SmoothY, sizeof(g0.SmoothY));
        memcpy(g0.SmoothZ, g1.SmoothZ, sizeof(g0.SmoothZ));
        g0.Y = g1.Y;
        g0.Z = g1.Z;
    }
    // Needs a mark for both channels in every place of the ring; a single frame without one ends
    // the state.
    BOOLEAN allMarked = TRUE;
    for (ULONG i = 0; i < kNeoHistory && allMarked; ++i)
        allMarked = m_LeftMarks[i] && m_RightMarks[i];
    const BOOLEAN lowLeft = left[0] < kLowGroups && left[1] < kLowGroups;
    const BOOLEAN lowRight = right[0] < kLowGroups && right[1] < kLowGroups;
    *forceFastest = FALSE;
    // Dominance that has lasted slows the level smoothing of all groups. The early return keeps
    // these alphas from being reset below.
    if (allMarked) {
        for (NEO_GROUP& g : m_Group)
            g.Alpha = kDominantAlpha;
        if (lowLeft || lowRight) {
            for (ULONG r = 0; r < 2; ++r) {
                m_Group[left[r]].RawY = m_BroadbandY;
                m_Group[left[r]].RawZ = m_BroadbandZ;
            }
            *forceFastest = TRUE;
        }
        return;
    }
    for (ULONG g = 0; g < kNeoGroups; ++g)
        m_Group[g].Alpha = g_NeoAlpha[g];
    const BOOLEAN samePair =
        (left[0] == right[0] && left[1] == right[1]) || (left[0] == right[1] && left[1] == right[0]);
    // When both channels have the same two loudest groups, all low ones, the second takes the
    // steering of the first and they move together.
    if (lowLeft && lowRight && samePair) {
        m_Group[left[1]].RawY = m_Group[left[0]].RawY;
        m_Group[left[1]].RawZ = m_Group[left[0]].RawZ;
    }
}

// Runs four smoothers of different speed side by side and takes one by how hard the raw steering
// pulls. With thresholds 0.7, 0.4 and 0.2, a raw Y of 0.5 and Z of -0.3 pick the fast one.
VOID CNeoDecoder::ChooseSmoothers(BOOLEAN forceFastest)
{
    for (NEO_GROUP& g : m_Group) {
        for (ULONG s = 0; s < 4; ++s) {
            const double a = m_SmootherA[s];
            g.SmoothY[s] = a * g.RawY + (1 - a) * g.SmoothY[s];
            g.SmoothZ[s] = a * g.RawZ + (1 - a) * g.SmoothZ[s];
            // Three outputs have no surround, so steering towards it is cut off at 0.
            if (m_Outputs == kThreeOutputs && g.SmoothZ[s] < 0)
                g.SmoothZ[s] = 0;
        }
        const double hardest = std::fabs(g.RawY) > std::fabs(g.RawZ) ? std::fabs(g.RawY) : std::fabs(g.RawZ);
        ULONG chosen = NeoSlow;
        if (forceFastest || hardest >= g.Threshold[0])
            chosen = NeoFastest;
        else if (hardest >= g.Threshold[1])
            chosen = NeoFast;
        else if (hardest >= g.Threshold[2])
            chosen = NeoMedium;
        g.Y = g.SmoothY[chosen];
        g.Z = g.SmoothZ[chosen];
        // All four restart from the chosen value, so a different choice in the next frame causes
        // no jump.
        for (ULONG s = 0; s < 4; ++s) {
            g.SmoothY[s] = g.Y;
            g.SmoothZ[s] = g.Z;
        }
    }
}

VOID CNeoDecoder::DecodeFrame(float* const* input, float* const* output)
{
    // 1. Input into the analysis histories.
    for (ULONG ch = 0; ch < 2; ++ch) {
        // The newest frame sits at the end of the history. Both inputs are copied before an output
        // is written.
        memmove(m_History[ch], m_History[ch] + kNeoFrame, (kNeoTaps - kNeoFrame) * sizeof(double));
        for (ULONG i = 0; i < kNeoFrame; ++i)
            m_History[ch][kNeoTaps - kNeoFrame + i] = input[ch][i] * kInputGain;
    }
    // 2. Broadband levels and steering.
    double sums[4] = {};
    const double* l = m_History[0] + kNeoTaps - kNeoFrame;
    const double* r = m_History[1] + kNeoTaps - kNeoFrame;
    for (ULONG i = 0; i < kNeoFrame; ++i) {
        sums[0] += std::fabs(l[i]);
        sums[1] += std::fabs(r[i]);
        sums[2] += std::fabs(l[i] + r[i]);
        sums[3] += std::fabs(l[i] - r[i]);
    }
    static constexpr double kScale[4] = {kNeoFrame, kNeoFrame, kBroadbandSumScale, kBroadbandSumScale};
    // Slow average: each frame contributes a tenth. The resulting broadband steering is used in
    // DominanceTest.
    for (ULONG e = 0; e < 4; ++e)
        m_Broadband[e] = 0.9 * m_Broadband[e] + 0.1 * sums[e] / kScale[e];
    SteerPair(m_Broadband[0], m_Broadband[1], m_Broadband[2], m_Broadband[3], &m_BroadbandY, &m_BroadbandZ);
    // 4. Bands.
    double bandL[kNeoBands], bandR[kNeoBands];
    NeoAnalyze(m_Transform, m_History[0], bandL);
    NeoAnalyze(m_Transform, m_History[1], bandR);
    // 5, 6. Group levels and steering.
    for (ULONG g = 0; g < kNeoGroups; ++g) {
        NEO_GROUP& group = m_Group[g];
        double level[4] = {};
        for (ULONG b = m_GroupFirst[g]; b < m_GroupFirst[g] + m_GroupSize[g]; ++b) {
            level[0] += std::fabs(bandL[b]);
            level[1] += std::fabs(bandR[b]);
            level[2] += std::fabs(bandL[b] + bandR[b]);
            level[3] += std::fabs(bandL[b] - bandR[b]);
        }
        const double n = m_GroupSize[g];
        // Dividing by the number of bands makes groups of different size comparable.
        const double divisor[4] = {n, n, kGroupSumScale * n, kGroupSumScale * n};
        for (ULONG e = 0; e < 4; ++e) {
            // Two smoothers in a row, the second fed with the fresh result of the first. A level
            // rising from 0 to 100 gives First 25, then 43.75.
            group.First[e] = 0.75 * group.First[e] + 0.25 * level[e] / divisor[e];
            group.Second[e] = group.Alpha * group.First[e] + (1 - group.Alpha) * group.Second[e];
        }
        SteerPair(group.Second[0], group.Second[1], group.Second[2], group.Second[3], &group.RawY, &group.RawZ);
    }
    // 7, 8. Dominance and smoothing.
    BOOLEAN forceFastest = FALSE;
    DominanceTest(&forceFastest);
    ChooseSmoothers(forceFastest);
    // 9, 10. Output bands.
    const BOOLEAN seven = m_Outputs == 7;
    double bands[kNeoSynthesisChannels][kNeoBands] = {};
    enum { kFl, kFr, kC, kSl, kSr, kBl, kBr };
    for (ULONG g = 0; g < kNeoGroups; ++g) {
        const NEO_GROUP& group = m_Group[g];
        double c[kNeoCoefficients];
        Interpolate(group.Y, group.Z, c);
        const double rootY = std::sqrt(std::fabs(group.Y));
        const double across = std::sqrt(1.0 - std::fabs(group.Y));
        for (ULONG b = m_GroupFirst[g]; b < m_GroupFirst[g] + m_GroupSize[g]; ++b) {
            const double L = bandL[b], R = bandR[b];
            // Mode 2 passes left and right through; the extracted centre is taken out of them
            // after synthesis.
            if (m_Mode == 2) {
                bands[kFl][b] = L;
                bands[kFr][b] = R;
            } else {
                bands[kFl][b] = c[0] * L + c[1] * R;
                bands[kFr][b] = c[4] * L + c[5] * R;
            }
            bands[kC][b] = c[2] * L + c[3] * R;
            bands[kSl][b] = c[6] * L + c[7] * R;
            bands[kSr][b] = c[10] * L + c[11] * R;
            const double back = c[8] * L + c[9] * R;
            if (seven) {
                const double u = kRootHalf * back;
                // The side that Y points to gets the larger share: Y = 0 gives both u, Y = 0.25
                // gives 1.5u and 0.87u, and Y = 1 gives 2u and nothing.
                bands[group.Y >= 0 ? kBl : kBr][b] = u * (1 + rootY);
                bands[group.Y >= 0 ? kBr : kBl][b] = u * across;
            }
        }
    }
    // 11. Synthesis.
    static constexpr ULONG kEngineChannel[kNeoSynthesisChannels] = {ChFrontLeft, ChFrontRight, ChCentre, ChSideLeft,
                                                                    ChSideRight, ChBackLeft,  ChBackRight};
    // Counts from the start of the enum order above, so 3 covers both fronts and the centre. Four
    // and five outputs both synthesise 5; later channels are not written here.
    const ULONG synthesised = m_Outputs == kThreeOutputs ? 3 : (m_Outputs > 5 ? (m_Outputs == 7 ? 7 : 6) : 5);
    float centre[kNeoFrame];
    // The centre goes into a local buffer first, because its unscaled samples are also mixed into
    // the fronts below.
    NeoSynthesize(m_Transform, bands[kC], &m_Synthesis[kC], kOutputGain, centre);
    for (ULONG s = 0; s < synthesised; ++s)
        if (s != kC)
            NeoSynthesize(m_Transform, bands[s], &m_Synthesis[s], kOutputGain, output[kEngineChannel[s]]);
    float* fl = output[ChFrontLeft];
    float* fr = output[ChFrontRight];
    float* c = output[ChCentre];
    const float centreGain = static_cast<float>(m_EffectiveCentreGain);
    // With four outputs mode 1 folds the centre into both fronts. Otherwise mode 2 subtracts what
    // the centre output received: a setting of 0.5 gives the centre 0.5 and each front about -0.35
    // of it.
    const float frontShare = static_cast<float>(
        m_Mode == 1 && m_Outputs == kFourOutputs ? kRootHalf
                                                 : (m_Mode == 2 && m_Outputs != kFourOutputs ? -m_CentreGainSetting * kRootHalf : 0.0));
    for (ULONG i = 0; i < kNeoFrame; ++i) {
        c[i] = centreGain * centre[i];
        fl[i] += frontShare * centre[i];
        fr[i] += frontShare * centre[i];
    }
}

VOID CNeoDecoder::MixLevels(float* const* out, ULONG frames)
{
    const float l = static_cast<float>(m_LevelLow), h = static_cast<float>(m_LevelHigh),
                k = static_cast<float>(m_BackFactor);
    const BOOLEAN seven = m_Outputs == 7;
    float *fl = out[ChFrontLeft], *fr = out[ChFrontRight], *sl = out[ChSideLeft], *sr = out[ChSideRight],
          *c = out[ChCentre], *bl = out[ChBackLeft], *br = out[ChBackRight];
    for (ULONG i = 0; i < frames; ++i) {
        // Below neutral, front moves to the surround. The additions come before the scaling
        // because they need the unscaled fronts: l = 0.8, h = 0.6 and a front of 1 add 0.6 to the
        // side and leave 0.8.
        if (m_Level < kNeoNeutralLevel) {
            sl[i] += h * fl[i];
            sr[i] += h * fr[i];
            if (seven) {
                bl[i] += k * c[i];
                br[i] += k * c[i];
            }
            fl[i] *= l;
            fr[i] *= l;
            c[i] *= l;
        } else {
            // Above neutral, the sides and backs feed the fronts and centre before they are
            // reduced themselves.
            fl[i] += l * sl[i];
            fr[i] += l * sr[i];
            if (seven) {
                c[i] += l * (bl[i] + br[i]);
                bl[i] *= k;
                br[i] *= k;
            }
            sl[i] *= h;
            sr[i] *= h;
        }
    }
}
