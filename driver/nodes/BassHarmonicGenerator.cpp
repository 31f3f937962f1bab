/*
 * Turns a block of mono or stereo input into scaled bass harmonics, using the coefficient set
 * picked by rate family and cut-off. The two Process calls check the block, bring it to a full
 * scale of 1 in m_Work and hand over to Core, which runs one or two generator paths at the lower
 * rate and leaves the result in m_Output. SetCutOff swaps the taps through LoadSet, then clears
 * the signal state. Filter histories, feedback values and the path 2 delay carry over between
 * calls, so the blocks of a stream must come in order.
 */
#include "BassHarmonicGenerator.h"

#include <cstring>

namespace {

constexpr ULONG kDecimation = 8;
constexpr LONG kInitialCutOff = 200;
// The same gain as SetLevel(5). Reset and SetCutOff leave m_Gain alone, so a level survives a
// cut-off change.
constexpr float kInitialGain = 0.5f;
constexpr ULONG kMaximumPath2Delay = 90;
constexpr float kOutputScale = 1.6f;

// Third-order anti-alias low-pass (1000 Hz at 44.1 kHz) ahead of the decimation.
constexpr float kAntiAliasB[4] = {0.00031507315f, 0.00094521942f, 0.00094521942f, 0.00031507315f};
constexpr float kAntiAliasA[4] = {1.0f, -2.7152853f, 2.4696743f, -0.75186843f};
// The interpolators' FIRs after zero-stuffing by 8.
constexpr float kInterpolator16[16] = {0.033763885f, 0.13049555f, 0.27713081f, 0.45386583f, 0.63683152f, 0.80131733f,
                                       0.92510855f,  0.99148655f, 0.99148655f, 0.92510855f, 0.80131733f, 0.63683152f,
                                       0.45386583f,  0.27713081f, 0.13049555f, 0.033763885f};
// The 16 taps above sum to 8.5 and these to 0.96. Zero-stuffing by 8 leaves an eighth of the level
// at DC, so the chain comes out near unity: 8.5 x 0.96 / 8 = 1.02.
constexpr float kInterpolator33[33] = {
    -0.0010442163f, -0.0012335296f, -0.0015404287f, -0.001778051f, -0.001581657f, -0.00043857898f, 0.002232664f,
    0.0069644907f,  0.014105421f,   0.02369733f,    0.035394713f,  0.048449699f,  0.061774027f,    0.0740733f,
    0.084032655f,   0.090520769f,   0.092773438f,   0.090520769f,  0.084032655f,  0.0740733f,      0.061774027f,
    0.048449699f,   0.035394713f,   0.02369733f,    0.014105421f,  0.0069644907f, 0.002232664f,    -0.00043857898f,
    -0.001581657f,  -0.001778051f,  -0.0015404287f, -0.0012335296f, -0.0010442163f};
// The fixed fourth-order low-pass (100 Hz at 5512.5 Hz) after the interpolation.
constexpr float kFixedLowPassB[5] = {9.1278762e-06f, 3.6511505e-05f, 5.4767257e-05f, 3.6511505e-05f,
                                     9.1278762e-06f};
constexpr float kFixedLowPassA[5] = {1.0f, -3.7022319f, 5.1502299f, -3.1901274f, 0.74227536f};

// The generators' feedback depth and the rational output laws (B: first, C: second).
constexpr float kDepthA = 0.3f, kDepthB = 0.7f, kDepthC = 0.3f;
constexpr float kFixedOutput = 3.0f;
struct OUTPUT_LAW {
    float P[3];  // p0, p1, p2
    float R[3];
};
constexpr OUTPUT_LAW kFirstLaw = {{0.002836626f, 0.7820628f, 4.5366135f}, {0.013403899f, 1.5598775f, 3.8500483f}};
constexpr OUTPUT_LAW kSecondLaw = {{0.00510208f, 140.19359f, 4493.822f}, {0.023552872f, 380.854f, 4325.457f}};

// Searches family 0 only and the index then serves both families, so both table rows must list the
// cut-offs in the same order. A negative hz becomes a huge ULONG and matches nothing;
// kBassCutOffCount means not found.
ULONG CutOffIndex(LONG hz)
{
    for (ULONG i = 0; i < kBassCutOffCount; ++i)
        if (g_BassGeneratorSets[0][i].CutOff == static_cast<ULONG>(hz))
            return i;
    return kBassCutOffCount;
}

// A section's taps with a[0] = 1 in front.
VOID Denominator(const float* stored, ULONG n, float* a)
{
    a[0] = 1.0f;
    // n counts a[0], so a five-tap denominator copies four stored taps.
    memcpy(a + 1, stored, (n - 1) * sizeof(float));
}

VOID Load(CIirFilter* f, const BASS_SECTION2& s)
{
    float a[3];
    Denominator(s.A, 3, a);
    f->ReplaceCoefficients(s.B, 3, a, 3);
}

VOID Load(CIirFilter* f, const BASS_SECTION4& s)
{
    float a[5];
    Denominator(s.A, 5, a);
    f->ReplaceCoefficients(s.B, 5, a, 5);
}

float Clip(float x)
{
    return x > 1.0f ? 1.0f : x < -1.0f ? -1.0f : x;
}

}  // namespace

ULONG CBassHarmonicGenerator::DelayOf(ULONG rate, LONG hz)
{
    const ULONG index = CutOffIndex(hz);
    return index < kBassCutOffCount ? g_BassGeneratorSets[rate == 32000 ? 1 : 0][index].Delay : 0;
}

ULONG CBassHarmonicGenerator::LongestDelay(ULONG rate)
{
    ULONG longest = 0;
    for (const BASS_GENERATOR_SET& s : g_BassGeneratorSets[rate == 32000 ? 1 : 0])
        longest = s.Delay > longest ? s.Delay : longest;
    return longest;
}

// Input samples are divided by m_Scale, hence 1 in place of 0. If a filter or buffer cannot be
// made, m_Valid stays FALSE and the Process calls return null.
CBassHarmonicGenerator::CBassHarmonicGenerator(ULONG rate, float scale)
    : m_Valid(FALSE), m_Rate(rate), m_Family(rate == 32000 ? 1 : 0), m_Scale(scale != 0.0f ? scale : 1.0f),
      m_Gain(kInitialGain), m_Set(nullptr), m_Path2Delay(nullptr), m_Memory(nullptr), m_Work(nullptr),
      m_Decimated(nullptr), m_Path1(nullptr), m_Path2(nullptr), m_Up1(nullptr), m_Up2(nullptr), m_Output(nullptr)
{
    // Every filter is made once with its final tap counts; the sets replace taps.
    const float unit3[3] = {1.0f, 0.0f, 0.0f}, unit5[5] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    // Only the first tap is 1 and the rest are zero-initialised: a pass-through until LoadSet
    // brings the real taps.
    const float zeros[kBassFirTaps] = {1.0f};
    BOOLEAN made = m_AntiAlias.Design(kAntiAliasB, 4, kAntiAliasA, 4);
    // Design stands left of && so that it still runs after an earlier failure.
    made = m_LowFir.Design(zeros, kBassFirTaps, nullptr, 0) && made;
    made = m_LowIir.Design(unit5, 5, unit5, 5) && made;
    for (ULONG p = 0; p < 2; ++p) {
        made = m_Generator[p].Feedback.Design(unit3, 3, unit3, 3) && made;
        made = m_Generator[p].Main.Design(unit5, 5, unit5, 5) && made;
        made = m_Path2Band[p].Design(unit5, 5, unit5, 5) && made;
        made = m_Interpolator16[p].Design(kInterpolator16, 16, nullptr, 0) && made;
        made = m_Interpolator33[p].Design(kInterpolator33, 33, nullptr, 0) && made;
        made = m_FixedLowPass[p].Design(kFixedLowPassB, 5, kFixedLowPassA, 5) && made;
    }
    made = m_PostFilter.Design(unit3, 3, unit3, 3) && made;
    m_Path2Delay = new CDelayLine(0, kBassGeneratorMaxBlock, kMaximumPath2Delay);
    const ULONG n = kBassGeneratorMaxBlock, m = n / kDecimation;
    // One allocation backs all seven work arrays: four of 1024 samples and three of 128, 4480
    // floats.
    m_Memory = EngineAllocArray<float>(4 * static_cast<SIZE_T>(n) + 3 * m);
    if (!made || !m_Memory || !m_Path2Delay || !m_Path2Delay->IsUsable())
        return;
    m_Work = m_Memory;
    m_Up1 = m_Work + n;
    m_Up2 = m_Up1 + n;
    m_Output = m_Up2 + n;
    m_Decimated = m_Output + n;
    m_Path1 = m_Decimated + m;
    m_Path2 = m_Path1 + m;
    // Must come before SetCutOff, which loads a set only into a valid object; otherwise m_Set
    // would stay null.
    m_Valid = TRUE;
    SetCutOff(kInitialCutOff);
}

CBassHarmonicGenerator::~CBassHarmonicGenerator()
{
    delete m_Path2Delay;
    EngineFree(m_Memory);
}

// The state is reset even when hz is rejected and the set stays. The result tells only whether hz
// is in the table.
BOOLEAN CBassHarmonicGenerator::SetCutOff(LONG hz)
{
    const ULONG index = CutOffIndex(hz);
    const BOOLEAN taken = index < kBassCutOffCount;
    if (taken && m_Valid) {
        m_Set = &g_BassGeneratorSets[m_Family][index];
        LoadSet();
    }
    Reset();
    return taken;
}

// Loads every section, including those the set does not use; Core decides from FirLowBand and
// HasPostFilter which of them run.
VOID CBassHarmonicGenerator::LoadSet()
{
    const BASS_GENERATOR_SET& s = *m_Set;
    m_LowFir.ReplaceCoefficients(s.LowFir, kBassFirTaps, nullptr, 0);
    Load(&m_LowIir, s.LowBand);
    Load(&m_Generator[0].Feedback, s.Path1.Feedback);
    Load(&m_Generator[0].Main, s.Path1.Main);
    Load(&m_Generator[1].Feedback, s.Path2.Feedback);
    Load(&m_Generator[1].Main, s.Path2.Main);
    Load(&m_Path2Band[0], s.Path2Band[0]);
    Load(&m_Path2Band[1], s.Path2Band[1]);
    Load(&m_PostFilter, s.PostFilter);
    m_Path2Delay->SetDelay(s.Path2Delay);
}

VOID CBassHarmonicGenerator::Reset()
{
    if (!m_Valid)
        return;
    // A filter added to the class has to join this list, or its old history would ring into the
    // signal after a cut-off change. The generators' own filters follow in the next loop.
    for (CIirFilter* f : {&m_AntiAlias, &m_LowFir, &m_LowIir, &m_Path2Band[0], &m_Path2Band[1], &m_Interpolator16[0],
                          &m_Interpolator16[1], &m_Interpolator33[0], &m_Interpolator33[1], &m_PostFilter,
                          &m_FixedLowPass[0], &m_FixedLowPass[1]})
        f->Clear();
    for (GENERATOR& g : m_Generator) {
        g.Feedback.Clear();
        g.Main.Clear();
        g.FeedbackOut = 0.0f;
        g.PreviousGain = 1.0f;
        g.Started = FALSE;
    }
    m_Path2Delay->Clear();
}

// Runs one sample at a time because each input depends on the feedback output of the sample
// before. Multiplying the signal by that output is what creates new frequencies; the main section
// then shapes them.
VOID CBassHarmonicGenerator::Generate(GENERATOR* g, GENERATOR_KIND kind, float* x, ULONG m)
{
    const float depth = kind == FixedGain ? kDepthA : kind == FirstLaw ? kDepthB : kDepthC;
    const OUTPUT_LAW& law = kind == SecondLaw ? kSecondLaw : kFirstLaw;
    for (ULONG i = 0; i < m; ++i) {
        // Generator A feeds back with 1 on its first sample, its fixed 3 after.
        const float previousGain = kind == FixedGain ? (g->Started ? kFixedOutput : 1.0f) : g->PreviousGain;
        // After Reset FeedbackOut is 0, so the first sample enters unmodulated.
        float u = x[i] * (1.0f + depth * g->FeedbackOut * previousGain);
        float v = 0.0f, s = 0.0f;
        g->Feedback.Filter(&v, &u, 1);
        g->Main.Filter(&s, &u, 1);
        g->FeedbackOut = v;
        g->Started = TRUE;
        float gain = kFixedOutput;
        if (kind != FixedGain) {
            const float w = s * s, w2 = w * w;
            const float q = law.P[2] * w2 + law.P[1] * w + law.P[0];
            // The laws lift quiet signals and leave loud ones nearly alone. In the first law s = 0
            // gives r = 0.0134 / 0.00284 = 4.73, and s = 1 gives 5.423 / 5.322 = 1.02.
            const float r = q != 0.0f ? (law.R[2] * w2 + law.R[1] * w + law.R[0]) / q : 1.0f;
            // A tenth of the previous gain is kept to soften jumps. From the reset value 1, r =
            // 4.73 gives 0.9 x 4.73 + 0.1 = 4.36.
            gain = 0.9f * r + 0.1f * g->PreviousGain;
            g->PreviousGain = gain;
        }
        x[i] = s * gain;
    }
}

// out needs room for 8 m samples and must not overlap x, since it is zeroed before x is read.
VOID CBassHarmonicGenerator::Interpolate(CIirFilter* first, CIirFilter* second, const float* x, float* out, ULONG m)
{
    const ULONG n = m * kDecimation;
    memset(out, 0, n * sizeof(float));
    for (ULONG i = 0; i < m; ++i)
        out[i * kDecimation] = x[i];
    first->Filter(out, out, n);
    second->Filter(out, out, n);
}

const float* CBassHarmonicGenerator::Core(ULONG n, float conditioning)
{
    const BASS_GENERATOR_SET& s = *m_Set;
    const ULONG m = n / kDecimation;
    for (ULONG i = 0; i < n; ++i)
        m_Work[i] *= conditioning;
    // All n samples pass the filter, although seven of eight are then dropped, because its
    // recursion needs every one.
    m_AntiAlias.Filter(m_Work, m_Work, n);
    // Picks samples 0, 8, 16 and so on. As n is a multiple of 8, the spacing also holds across
    // block borders.
    for (ULONG i = 0; i < m; ++i)
        m_Decimated[i] = m_Work[i * kDecimation];
    // One flag chooses the FIR low band, the first output law and the second path together.
    const BOOLEAN twoPaths = s.FirLowBand;
    if (twoPaths)
        m_LowFir.Filter(m_Path1, m_Decimated, m);
    else
        m_LowIir.Filter(m_Path1, m_Decimated, m);
    Generate(&m_Generator[0], twoPaths ? FirstLaw : FixedGain, m_Path1, m);
    Interpolate(&m_Interpolator16[0], &m_Interpolator33[0], m_Path1, m_Up1, m);
    if (s.HasPostFilter)
        m_PostFilter.Filter(m_Up1, m_Up1, n);
    if (!twoPaths) {
        for (ULONG i = 0; i < n; ++i)
            m_Output[i] = Clip(2.0f * m_Up1[i]);
    } else {
        // Path 2 starts again from m_Decimated, which is why path 1's low band wrote to its own
        // buffer.
        m_Path2Band[0].Filter(m_Path2, m_Decimated, m);
        m_Path2Band[1].Filter(m_Path2, m_Path2, m);
        Generate(&m_Generator[1], SecondLaw, m_Path2, m);
        Interpolate(&m_Interpolator16[1], &m_Interpolator33[1], m_Path2, m_Up2, m);
        if (s.HasPostFilter) {
            // These taps are run at the node's rate, so the corner scales with it: 100 Hz at
            // 5512.5 Hz becomes 800 Hz at 44100 Hz and about 580 Hz at 32000 Hz.
            m_FixedLowPass[0].Filter(m_Up1, m_Up1, n);
            m_FixedLowPass[1].Filter(m_Up2, m_Up2, n);
        }
        m_Path2Delay->Push(m_Up2, n);
        const float* delayed = m_Path2Delay->Output();
        // 32 kHz: 4 at 300 Hz, else 3; every other rate 2.4.
        const float e = m_Family == 1 ? (s.CutOff == 300 ? 4.0f : 3.0f) : 2.4f;
        // Clipping comes before the output scaling, so a sample's magnitude is held to 1.6 x scale
        // x gain, which is 0.8 x scale at the initial gain.
        for (ULONG i = 0; i < n; ++i)
            m_Output[i] = Clip((0.9f * m_Up1[i] + delayed[i]) * e);
    }
    const float out = kOutputScale * m_Scale * m_Gain;
    for (ULONG i = 0; i < n; ++i)
        m_Output[i] *= out;
    // The caller gets the object's own buffer, and the next processed block overwrites it.
    return m_Output;
}

const float* CBassHarmonicGenerator::ProcessMono(const float* in, ULONG n)
{
    // A refused block touches no filter, so the state stays as it was.
    if (!m_Valid || !m_Set || n > kBassGeneratorMaxBlock || n % kDecimation)
        return nullptr;
    for (ULONG i = 0; i < n; ++i)
        m_Work[i] = in[i] / m_Scale;
    // Mono: / 1.5 at 100 Hz, / 1.6 at 150 Hz, x 0.5 otherwise.
    const float c = m_Set->CutOff == 100 ? 1.0f / 1.5f : m_Set->CutOff == 150 ? 1.0f / 1.6f : 0.5f;
    return Core(n, c);
}

// The factors are half of the mono ones because the channels are summed: identical left and right
// give the same result as ProcessMono on one of them.
const float* CBassHarmonicGenerator::ProcessStereo(const float* left, const float* right, ULONG n)
{
    if (!m_Valid || !m_Set || n > kBassGeneratorMaxBlock || n % kDecimation)
        return nullptr;
    for (ULONG i = 0; i < n; ++i)
        m_Work[i] = (left[i] + right[i]) / m_Scale;
    // Stereo (L + R): / 3 at 100 Hz, / 3.2 at 150 Hz, x 0.25 otherwise.
    const float c = m_Set->CutOff == 100 ? 1.0f / 3.0f : m_Set->CutOff == 150 ? 1.0f / 3.2f : 0.25f;
    return Core(n, c);
}
