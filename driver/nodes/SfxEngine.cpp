/*
 * Convolves up to five sources with a pair of ear filters per source plus a shared stereo
 * reverberation tail, working on spectra. Loading a set writes filter spectra into the front of
 * one allocation; ProcessBlock turns each block into source spectra, multiplies them with the
 * filters, transforms back and hands the pair to the crosstalk stage. Two rings carry earlier
 * spectra from block to block, so blocks must come in order, and Reset drops that past without
 * touching the filters.
 */
#include "SfxEngine.h"

#include "dsp/Fft.h"
#include "dsp/Memory.h"
#include "dsp/Vector.h"

#include <cstring>

namespace {

// 2^10 = 1024, which has to stay equal to kSfxTransform.
constexpr int kTransformOrder = 10;
constexpr float kBackWeight = 0.871f;
constexpr float kCrossBackWeight = 0.49f;

// Float offsets of the regions in the engine's one allocation.
constexpr SIZE_T kEarlyFloats = kSfxEarlyFilters * kSfxEarlyPartitions * kSfxTransform;
// 2 ears x 14 partitions x 1024 = 28672 floats, sized for the longest tail so that loading another
// set never allocates.
constexpr SIZE_T kTailFloats = kSfxTailFilters * kSfxMaxTailPartitions * kSfxTransform;
constexpr SIZE_T kSourceRingFloats = kSfxSources * kSfxEarlyPartitions * kSfxTransform;
constexpr SIZE_T kTailRingFloats = kSfxMaxTailPartitions * kSfxTransform;
constexpr SIZE_T kAccumulatorFloats = 2 * kSfxTransform;
constexpr SIZE_T kHistoryFloats = kSfxHistoryChannels * kSfxBlock;
constexpr SIZE_T kTailOffset = kEarlyFloats;
// Filter spectra fill floats 0..49151 and the audio state starts here, which lets Reset clear all
// of it with one memset.
constexpr SIZE_T kSourceRingOffset = kTailOffset + kTailFloats;
constexpr SIZE_T kTailRingOffset = kSourceRingOffset + kSourceRingFloats;
constexpr SIZE_T kAccumulatorOffset = kTailRingOffset + kTailRingFloats;
constexpr SIZE_T kHistoryOffset = kAccumulatorOffset + kAccumulatorFloats;
constexpr SIZE_T kMemoryFloats = kHistoryOffset + kHistoryFloats;
// The state that Reset clears: rings, accumulators, histories.
constexpr SIZE_T kStateFloats = kMemoryFloats - kSourceRingOffset;

// Set 24 is not listed because SelectRoom starts from it and replaces it only on a match.
constexpr LONG kKnownSetIds[] = {25, 29, 30, 31, 34, 35, 39, 40};
constexpr LONG kDefaultSetId = 24;

}  // namespace

CSfxEngine::CSfxEngine()
    : CEffectNode(kSfxRate, kSfxBlock, 6, 2, 1.0f), m_LengthClass(-1), m_FilterSetId(-1), m_EarlyPartitions(-1),
      m_TailPartitions(-1), m_Fft(nullptr), m_FftWork(nullptr), m_Memory(nullptr), m_Left(nullptr),
      m_Right(nullptr), m_SourceIndex(0), m_TailIndex(0)
{
    // The work buffer's size is asked of the finished setup, so it is allocated only after
    // success; otherwise m_FftWork stays null and IsValid reports FALSE.
    if (kx::dsp::CreateRealFft(kTransformOrder, kx::dsp::FftScale::InverseByN, &m_Fft) == kx::dsp::Status::Ok)
        m_FftWork = kx::dsp::Malloc(kx::dsp::RealFftWorkBytes(m_Fft));
    m_Memory = EngineAllocArray<float>(kMemoryFloats);
    if (m_Memory) {
        memset(m_Memory, 0, kMemoryFloats * sizeof(float));
        m_Left = m_Memory + kAccumulatorOffset;
        // The right accumulator directly follows the left one; ProcessBlock relies on this to zero
        // both with a single call.
        m_Right = m_Left + kSfxTransform;
    }
    if (IsValid())
        LoadFilterSet(1, 29);
    // The crosstalk stage starts as the pass-through, its span unset.
    m_ExternalRate = m_InternalRate = kSfxRate;
    m_InternalBlock = kSfxBlock;
    Configure();
    Reset();
}

CSfxEngine::~CSfxEngine()
{
    kx::dsp::Free(m_FftWork);
    kx::dsp::DestroyRealFft(m_Fft);
    EngineFree(m_Memory);
}

float* CSfxEngine::EarlySpectrum(ULONG filter, ULONG partition) const
{
    return m_Memory + (filter * kSfxEarlyPartitions + partition) * kSfxTransform;
}

// The stride is the maximum of 14 partitions, not the loaded count, so slots keep their place
// across sets: ear 1, partition 0 lies at 20480 + 14 x 1024 = 34816.
float* CSfxEngine::TailSpectrum(ULONG ear, ULONG partition) const
{
    return m_Memory + kTailOffset + (ear * kSfxMaxTailPartitions + partition) * kSfxTransform;
}

float* CSfxEngine::SourceSpectrum(ULONG source, ULONG ringSlot) const
{
    return m_Memory + kSourceRingOffset + (source * kSfxEarlyPartitions + ringSlot) * kSfxTransform;
}

float* CSfxEngine::TailRingSlot(ULONG slot) const
{
    return m_Memory + kTailRingOffset + slot * kSfxTransform;
}

float* CSfxEngine::History(ULONG channel) const
{
    return m_Memory + kHistoryOffset + channel * kSfxBlock;
}

VOID CSfxEngine::SetFormat(ULONG rate, ULONG inputs, ULONG outputs)
{
    m_ExternalRate = rate;
    m_Inputs = inputs < 1 ? 1 : inputs > kNodeMaxChannels ? kNodeMaxChannels : inputs;
    m_Outputs = outputs < 1 ? 1 : outputs > kNodeMaxChannels ? kNodeMaxChannels : outputs;
    m_InternalRate = kSfxRate;
    m_InternalBlock = kSfxBlock;
    Configure();
    Reset();
}

VOID CSfxEngine::SelectRoom(LONG room, LONG setId)
{
    const LONG lengthClass = room == 0 ? 3 : room == 2 ? 1 : 2;
    LONG id = kDefaultSetId;
    for (LONG known : kKnownSetIds)
        if (setId == known)
            id = setId;
    LoadFilterSet(lengthClass, id);
}

VOID CSfxEngine::LoadFilterSet(LONG lengthClass, LONG setId)
{
    const SFX_FILTER_SET_ROW* row = FindSfxFilterSet(lengthClass, setId);
    // A failed look-up leaves the filters already loaded in use.
    if (!row || !IsValid())
        return;
    m_LengthClass = lengthClass;
    m_FilterSetId = setId;
    // While the count is negative ProcessBlock returns early; BuildFilters sets it again once the
    // spectra are written.
    m_EarlyPartitions = m_TailPartitions = -1;
    BuildFilters(*row);
}

VOID CSfxEngine::TransformPartition(const SFX_TAPS& taps, ULONG partition, float* slot)
{
    ExpandSfxTaps({taps.Values + partition * kSfxBlock, taps.Scale}, kSfxBlock, slot);
    // The zero half leaves room for circular wrap-around: a 1024-point product with a 512-tap
    // partition has 512 valid output samples.
    memset(slot + kSfxBlock, 0, kSfxBlock * sizeof(float));
    kx::dsp::RealFftForward(m_Fft, slot, slot, m_FftWork);
}

VOID CSfxEngine::BuildFilters(const SFX_FILTER_SET_ROW& row)
{
    for (ULONG f = 0; f < kSfxEarlyFilters; ++f)
        for (ULONG p = 0; p < kSfxEarlyPartitions; ++p)
            TransformPartition(row.Early[f], p, EarlySpectrum(f, p));
    // A tail of 6144 taps gives 12 partitions. The row needs at least one, since the ring index
    // below is reduced modulo this count; an index of 13 would become 1.
    const ULONG partitions = row.TailLength / kSfxBlock;
    for (ULONG ear = 0; ear < kSfxTailFilters; ++ear)
        for (ULONG p = 0; p < partitions; ++p)
            TransformPartition(row.Tail[ear], p, TailSpectrum(ear, p));
    m_EarlyPartitions = static_cast<LONG>(kSfxEarlyPartitions);
    m_TailPartitions = static_cast<LONG>(partitions);
    // The ring keeps its spectra, in a cycle of the new length.
    m_TailIndex %= partitions;
}

VOID CSfxEngine::Reset()
{
    if (m_Memory)
        memset(m_Memory + kSourceRingOffset, 0, kStateFloats * sizeof(float));
    m_SourceIndex = m_TailIndex = 0;
    m_Crosstalk.Clear();
}

VOID CSfxEngine::ProcessBlock(float* const* out, ULONG nOut, float* const* in, ULONG nIn, ULONG block)
{
    // On a refused call the outputs are not written.
    if (!IsValid() || nOut < 2 || nIn < 2 || block != kSfxBlock || m_TailPartitions < 0)
        return;
    const int n = static_cast<int>(kSfxTransform);
    // Three to five inputs are handled as stereo, using channels 0 and 1 alone.
    const BOOLEAN surround = nIn >= 6;
    const ULONG sources = surround ? kSfxSources : 2;
    const ULONG tailPartitions = static_cast<ULONG>(m_TailPartitions);
    const ULONG I = m_SourceIndex, J = m_TailIndex;

    // 1. The tail's input: the sources two blocks old (still in ring slot I).
    float* tailInput = TailRingSlot(J);
    // This must run before step 3 overwrites slot I. The tail filters begin at tap 1024, exactly
    // two blocks late, so these old spectra supply that delay without a further buffer.
    kx::dsp::Copy(SourceSpectrum(0, I), tailInput, n);
    for (ULONG s = 1; s < sources; ++s)
        kx::dsp::Add(tailInput, SourceSpectrum(s, I), tailInput, n);

    // 2. Eight inputs: the side pair folds into the back pair.
    if (nIn >= 8)
        for (ULONG k = 0; k < kSfxBlock; ++k) {
            // Both back samples are read first because each feeds both results. The fold changes
            // the input buffers, so the histories saved below hold folded samples and the next
            // frame's two halves match.
            const float bl = in[4][k], br = in[5][k];
            in[4][k] = kBackWeight * bl + kCrossBackWeight * br + in[6][k];
            in[5][k] = kCrossBackWeight * bl + kBackWeight * br + in[7][k];
        }

    // 3. Frames [previous block, this block]; the histories keep this block.
    static constexpr ULONG kSourceChannel[kSfxSources] = {0, 1, 2, 4, 5};
    // LFE, channel 3, is no source of its own; with six or more inputs it is added to both front
    // frames.
    for (ULONG s = 0; s < sources; ++s) {
        // The ring slot itself serves as the time-domain frame and is transformed in place,
        // becoming the newest spectrum.
        float* frame = SourceSpectrum(s, I);
        const ULONG c = kSourceChannel[s];
        memcpy(frame, History(c), kSfxBlock * sizeof(float));
        memcpy(frame + kSfxBlock, in[c], kSfxBlock * sizeof(float));
        if (surround && s < 2) {
            kx::dsp::Add(frame, History(3), frame, static_cast<int>(kSfxBlock));
            kx::dsp::Add(frame + kSfxBlock, in[3], frame + kSfxBlock, static_cast<int>(kSfxBlock));
        }
        kx::dsp::RealFftForward(m_Fft, frame, frame, m_FftWork);
    }
    // Saved only after all frames are built, because both front sources still need the previous
    // LFE block.
    const ULONG kept = surround ? kSfxHistoryChannels : 2;
    for (ULONG c = 0; c < kept; ++c)
        memcpy(History(c), in[c], kSfxBlock * sizeof(float));

    // 4. Early partitions: this frame with partition 0, the previous with 1.
    kx::dsp::Zero(m_Left, 2 * n);
    for (ULONG p = 0; p < kSfxEarlyPartitions; ++p) {
        // With I = 1, partition 0 meets slot 1 (this frame) and partition 1 meets slot 0 (the
        // previous one).
        const ULONG slot = (I + p) % kSfxEarlyPartitions;
        for (ULONG s = 0; s < sources; ++s) {
            kx::dsp::PackedMultiplyAccumulate(SourceSpectrum(s, slot), EarlySpectrum(2 * s, p), m_Left, n);
            kx::dsp::PackedMultiplyAccumulate(SourceSpectrum(s, slot), EarlySpectrum(2 * s + 1, p), m_Right, n);
        }
    }
    // 5. Tail partitions over the tail ring.
    for (ULONG p = 0; p < tailPartitions; ++p) {
        // Partition p starts at tap 1024 + 512 p, so it needs the tail input written p blocks ago,
        // which sits p slots above J.
        const float* y = TailRingSlot((J + p) % tailPartitions);
        kx::dsp::PackedMultiplyAccumulate(y, TailSpectrum(0, p), m_Left, n);
        kx::dsp::PackedMultiplyAccumulate(y, TailSpectrum(1, p), m_Right, n);
    }
    // 6. Overlap-save: the second half is this block.
    kx::dsp::RealFftInverse(m_Fft, m_Left, m_Left, m_FftWork);
    kx::dsp::RealFftInverse(m_Fft, m_Right, m_Right, m_FftWork);
    // The first 512 samples of each result contain wrapped-around convolution output and are
    // dropped.
    kx::dsp::MultiplyConst(m_Left + kSfxBlock, 2.0f, out[0], static_cast<int>(kSfxBlock));
    kx::dsp::MultiplyConst(m_Right + kSfxBlock, 2.0f, out[1], static_cast<int>(kSfxBlock));
    // 7. Both rings run downwards.
    m_SourceIndex = (kSfxEarlyPartitions + I - 1) % kSfxEarlyPartitions;
    // The count is added before subtracting so that the unsigned index cannot fall below zero:
    // with 14 partitions, J = 0 goes to 13.
    m_TailIndex = (tailPartitions + J - 1) % tailPartitions;
    // 8. Crosstalk stage.
    m_Crosstalk.Process(out[0], out[1], kSfxBlock);
}
