/*
 * Adds brightness to the first two channels by summing a rectified, high-passed band with a
 * shelved copy and the dry signal, all brought to the same delay. Configure records the format and
 * Reset builds the filters, work buffers and delay lines for it; SetLevel derives the two gains
 * and, through SetShelf, the shelf's taps. ProcessBlock sends the first two channels through
 * ProcessChannel and the others through plain delay lines. m_Ready ties these together: it turns
 * true only at the end of a complete Reset, and until then blocks are copied through.
 */
#include "AudioBrilliantNode.h"

#include "PlanarMix.h"

#include <cmath>
#include <cstring>

namespace {

constexpr LONG kInitialLevel = 5;
constexpr float kShelfRatio = 0.25f;  // the shelf's gain at DC
constexpr float kShelfTopHz = 12000.0f;
constexpr float kShelfStepHz = 4000.0f;  // per 10 levels
constexpr ULONG kMaximumBlock = 1024;    // the zero-phase filters' block
constexpr ULONG kRateRows = 5;

// Fourth-order band-pass, 4 to 12 kHz with 1 dB ripple (-40 dB at 100 Hz),
// and first-order high-pass at 12 kHz (bilinear, K = tan(pi 12000 / rate)),
// by rate row: 32000, 44100, 48000, 96000, any other (designed for 192000).
struct BRILLIANT_ROW {
    float BandB[5];
    float BandA[5];
    float HighB[2];
    float HighA[2];
};
// The high-pass taps are b0 = 1 / (1 + K), b1 = -b0 and a1 = (K - 1) / (K + 1). At 48000 K is
// tan(pi / 4) = 1, which gives 0.5, -0.5 and 0; at 32000 K is 2.4142, which gives 0.2929 and
// 0.4142.
constexpr BRILLIANT_ROW kRows[kRateRows] = {
    {{0.3117803f, 0.0f, -0.611059f, 0.0f, 0.3117803f},
     {1.0f, 0.0f, -0.0675498f, 0.0f, 0.3177163f},
     {0.2928932f, -0.2928932f},
     {1.0f, 0.4142136f}},
    {{0.1928779f, -0.0092121f, -0.3626193f, -0.0092121f, 0.1928779f},
     {1.0f, -1.2433923f, 0.9629689f, -0.5990294f, 0.3506912f},
     {0.4652156f, -0.4652156f},
     {1.0f, 0.0695689f}},
    {{0.1696332f, -0.0115497f, -0.3125936f, -0.0115497f, 0.1696332f},
     {1.0f, -1.5188876f, 1.2976114f, -0.7910471f, 0.3696716f},
     {0.5f, -0.5f},
     {1.0f, 0.0f}},
    {{0.0589668f, -0.0261388f, -0.0653443f, -0.0261388f, 0.0589668f},
     {1.0f, -2.996115f, 3.6852694f, -2.2316375f, 0.5736681f},
     {0.7071068f, -0.7071068f},
     {1.0f, -0.4142136f}},
    {{0.0233182f, -0.0335113f, 0.020409f, -0.0335113f, 0.0233182f},
     {1.0f, -3.5919051f, 4.9516721f, -3.1103487f, 0.7528606f},
     {0.8340893f, -0.8340893f},
     {1.0f, -0.6681786f}},
};

LONG ClampLevel(LONG level)
{
    return level < 0 ? 0 : level > kBrilliantMaximumLevel ? kBrilliantMaximumLevel : level;
}

template <class T>
VOID Delete(T*& slot)
{
    delete slot;
    slot = nullptr;
}

}  // namespace

CAudioBrilliantNode::CAudioBrilliantNode(ULONG rate, ULONG block, ULONG inputs, ULONG outputs, float gain)
    : TEffectNodeFace<IAudioBrilliant>(rate, block, inputs, outputs, gain), m_ExciterGain(0.0f), m_Channel{},
      m_AlignDelay{}, m_ShelfCorner(0.0f), m_ShelfB{}, m_ShelfA{1.0f, 0.0f}, m_ShelfGain(1.0f),
      m_Level(kInitialLevel), m_Enabled(TRUE), m_Ready(FALSE)
{
    // Configure comes first because it builds the shelf filters, using the m_Level set in the
    // initialiser list. SetLevel then computes the two gains, which Reset leaves alone; they do
    // not depend on the rate, so a later Configure keeps them valid.
    Configure(rate, inputs, outputs, block);
    SetLevel(kInitialLevel);
}

CAudioBrilliantNode::~CAudioBrilliantNode()
{
    FreeObjects();
}

// Rates are matched exactly, with no nearest-rate search: 88200 gets row 4, the same as 192000.
ULONG CAudioBrilliantNode::RateRow(ULONG rate)
{
    switch (rate) {
    case 32000:
        return 0;
    case 44100:
        return 1;
    case 48000:
        return 2;
    case 96000:
        return 3;
    default:
        return 4;
    }
}

VOID CAudioBrilliantNode::RowCoefficients(ULONG row, const float** bandB, const float** bandA, const float** highB,
                                          const float** highA)
{
    const BRILLIANT_ROW& r = kRows[row < kRateRows ? row : kRateRows - 1];
    *bandB = r.BandB;
    *bandA = r.BandA;
    *highB = r.HighB;
    *highA = r.HighA;
}

LONG CAudioBrilliantNode::Configure(ULONG rate, ULONG inputs, ULONG outputs, ULONG block)
{
    SetChannels(inputs, outputs);
    m_RequestedBlock = block;
    m_ExternalRate = m_InternalRate = rate;
    m_InternalBlock = block;
    // Without rate conversion the framework does not use the split band.
    m_SplitBand = rate == 96000 || rate == 192000;
    CEffectNode::Configure();
    Reset();
    return 1;
}

VOID CAudioBrilliantNode::FreeObjects()
{
    for (BRILLIANT_CHANNEL& c : m_Channel) {
        EngineFree(c.A);
        EngineFree(c.B);
        c.A = c.B = nullptr;
        Delete(c.BandPass);
        Delete(c.HighPass);
        Delete(c.Shelf);
        Delete(c.ShelfDelay);
        Delete(c.DryDelay);
    }
    for (CDelayLine*& line : m_AlignDelay)
        Delete(line);
}

// Builds one channel's objects straight into *c, so after a FALSE return whatever was made is
// still owned by m_Channel and goes with the next FreeObjects. The first group is checked for null
// before LookAhead is called on it.
BOOLEAN CAudioBrilliantNode::MakeChannel(BRILLIANT_CHANNEL* c, ULONG row)
{
    const ULONG n = m_InternalBlock;
    const BRILLIANT_ROW& r = kRows[row];
    c->A = EngineAllocArray<float>(n);
    c->B = EngineAllocArray<float>(n);
    c->BandPass = new CZeroPhaseFilter(kMaximumBlock);
    c->HighPass = new CZeroPhaseFilter(kMaximumBlock);
    c->Shelf = new CZeroPhaseFilter(kMaximumBlock);
    if (!c->A || !c->B || !c->BandPass || !c->HighPass || !c->Shelf)
        return FALSE;
    // Shelf-path delay: the shelf's look-ahead; dry delay: band-pass plus
    // high-pass minus shelf look-ahead.
    const ULONG shelfDelay = c->Shelf->LookAhead();
    c->ShelfDelay = new CDelayLine(shelfDelay, n);
    // With a look-ahead of 64 in each filter this is 64 + 64 - 64 = 64, so the dry signal meets
    // the shelf's output. ShelfDelay then adds 64 to their sum, which brings it level with the
    // exciter's 128.
    c->DryDelay = new CDelayLine(c->BandPass->LookAhead() + c->HighPass->LookAhead() - shelfDelay, n);
    if (!c->ShelfDelay || !c->ShelfDelay->IsUsable() || !c->DryDelay || !c->DryDelay->IsUsable())
        return FALSE;
    const BOOLEAN band = c->BandPass->SetCoefficients(r.BandB, 5, r.BandA, 5);
    const BOOLEAN high = c->HighPass->SetCoefficients(r.HighB, 2, r.HighA, 2);
    // The shelf's taps follow the level (SetShelf).
    const float unit[2] = {1.0f, 0.0f};
    const BOOLEAN shelf = c->Shelf->SetCoefficients(unit, 2, unit, 2);
    return band && high && shelf;
}

// Frees and rebuilds everything for the current rate, block and channel count. An early return
// leaves m_Ready false, so a partly built set is never run. Below the minimum rate nothing is
// built, yet m_Ready still becomes true: the node counts as valid there and ProcessBlock passes
// audio through by its own rate test.
VOID CAudioBrilliantNode::Reset()
{
    FreeObjects();
    m_Ready = FALSE;
    if (m_InternalRate >= kBrilliantMinimumRate) {
        if (m_InternalBlock == 0 || m_InternalBlock > kMaximumBlock || PassesThrough())
            return;
        const ULONG row = RateRow(m_InternalRate);
        const ULONG processed = m_Inputs == 1 ? 1 : 2;
        for (ULONG c = 0; c < processed; ++c)
            if (!MakeChannel(&m_Channel[c], row))
                return;
        for (ULONG c = 2; c < m_Inputs; ++c) {
            m_AlignDelay[c] = new CDelayLine(kBrilliantOwnDelay, m_InternalBlock);
            if (!m_AlignDelay[c] || !m_AlignDelay[c]->IsUsable())
                return;
        }
        // The constant has to equal the band-pass plus high-pass look-ahead used in MakeChannel,
        // since the align delays and the reported latency both rest on it.
        SetLatency(kBrilliantOwnDelay);
        // New shelf filters hold identity taps until this call gives them those of the level.
        SetShelf(m_Level);
    }
    ClearBuffers();
    for (BRILLIANT_CHANNEL& c : m_Channel) {
        for (CZeroPhaseFilter* f : {c.BandPass, c.HighPass, c.Shelf})
            if (f)
                f->Clear();
        for (CDelayLine* line : {c.ShelfDelay, c.DryDelay})
            if (line)
                line->Clear();
    }
    for (CDelayLine* line : m_AlignDelay)
        if (line)
            line->Clear();
    m_Ready = TRUE;
}

// First-order shelf with its pole set by e. (b0 + b1) / (1 + e) comes to k = 0.25 at DC and (b0 -
// b1) / (1 - e) to 1 at Nyquist, whatever the corner. Level 5 at 48000 has a corner of 10000 Hz: w
// = 1.309, t = 0.767, e = -0.132, b0 = 0.674, b1 = -0.457.
VOID CAudioBrilliantNode::SetShelf(LONG level)
{
    const float L = static_cast<float>(ClampLevel(level));
    const double rate = m_InternalRate ? m_InternalRate : 1;
    const double w = (kShelfTopHz - L / 10.0f * kShelfStepHz) * 2.0 * M_PI / rate;
    const double t = std::tan(w / 2.0);
    const double e = (t - 1.0) / (t + 1.0);
    const double k = kShelfRatio;
    m_ShelfCorner = static_cast<float>(w);
    m_ShelfB[0] = static_cast<float>((1.0 - e + k * e + k) / 2.0);
    m_ShelfB[1] = static_cast<float>((e - 1.0 + k * e + k) / 2.0);
    m_ShelfA[0] = 1.0f;
    m_ShelfA[1] = static_cast<float>(e);
    for (BRILLIANT_CHANNEL& c : m_Channel)
        if (c.Shelf) {
            c.Shelf->ReplaceCoefficients(m_ShelfB, 2, m_ShelfA, 2);
            // Drops the filter state that was built up with the previous taps.
            c.Shelf->Clear();
        }
}

float CAudioBrilliantNode::ShelfCornerHz() const
{
    return static_cast<float>(m_ShelfCorner * m_InternalRate / (2.0 * M_PI));
}

VOID CAudioBrilliantNode::ShelfCoefficients(float* b0, float* b1, float* e) const
{
    *b0 = m_ShelfB[0];
    *b1 = m_ShelfB[1];
    *e = m_ShelfA[1];
}

// Keeps the level as given for GetLevel but computes with the clamped one, so 15 sounds like 10.
// Level 5 gives an exciter gain of 10^0.1 = 1.26 and a shelf gain of 10^0.3 = 2.0. At 0 or below
// the shelf gain and taps keep their last values, because ProcessChannel leaves the shelf out
// while m_Enabled is false.
VOID CAudioBrilliantNode::SetLevel(LONG level)
{
    m_Level = level;
    m_Enabled = level > 0;
    if (!m_Enabled) {
        m_ExciterGain = 0.0f;
        return;
    }
    const float L = static_cast<float>(ClampLevel(level));
    m_ExciterGain = static_cast<float>(std::pow(10.0, (2.0 * L - 8.0) / 20.0));
    m_ShelfGain = static_cast<float>(std::pow(10.0, 1.2 * L / 20.0));
    SetShelf(level);
}

VOID CAudioBrilliantNode::ProcessChannel(BRILLIANT_CHANNEL* c, const float* x, float* out, ULONG n)
{
    // Exciter: rectified band, high-passed.
    c->BandPass->Filter(c->A, x, n);
    // Rectifying creates the new harmonics: a 7 kHz tone turns into DC, 14 kHz and higher even
    // multiples. The high-pass that follows removes the DC and favours the upper part.
    for (ULONG i = 0; i < n; ++i)
        c->A[i] = fabsf(c->A[i]);
    c->HighPass->Filter(c->A, c->A, n);
    // Shelf path beside the dry signal, both 64 late, then 64 more.
    c->Shelf->Filter(c->B, x, n);
    c->DryDelay->Push(x, n);
    const float* dry = c->DryDelay->Output();
    if (m_Enabled)
        for (ULONG i = 0; i < n; ++i)
            c->B[i] = c->B[i] * m_ShelfGain + dry[i];
    else
        memcpy(c->B, dry, n * sizeof(float));
    c->ShelfDelay->Push(c->B, n);
    const float* shelved = c->ShelfDelay->Output();
    // out is written only here, after both filters and the dry delay have taken x; running in
    // place relies on this order.
    for (ULONG i = 0; i < n; ++i)
        out[i] = m_ExciterGain * c->A[i] + shelved[i];
}

VOID CAudioBrilliantNode::ProcessBlock(float* const* out, ULONG nOut, float* const* in, ULONG nIn, ULONG n)
{
    // The work buffers and delay lines are sized for m_InternalBlock, so a longer block cannot be
    // processed.
    if (!m_Ready || m_InternalRate < kBrilliantMinimumRate || n > m_InternalBlock) {
        PlanarCopyChannels(out, nOut, in, nIn, n);
        return;
    }
    const ULONG processed = nIn == 1 ? 1 : 2;
    for (ULONG c = 0; c < processed && c < nOut; ++c)
        ProcessChannel(&m_Channel[c], in[c], out[c], n);
    for (ULONG c = 2; c < nOut; ++c) {
        if (c < nIn && m_AlignDelay[c]) {
            m_AlignDelay[c]->Push(in[c], n);
            memcpy(out[c], m_AlignDelay[c]->Output(), n * sizeof(float));
        } else {
            memset(out[c], 0, n * sizeof(float));
        }
    }
}
