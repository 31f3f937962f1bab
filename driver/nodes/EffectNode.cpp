/*
 * Runs a derived node's fixed-size ProcessBlock on audio that arrives in chunks of any length.
 * Configure settles the conversion and the buffers. Process then fills the input blocks while
 * handing out, at the same position, the output blocks of the previous round, and at each full
 * block calls ConvertIn, ProcessBlock and ConvertOut in that order. m_Fill is the shared position
 * in both sets of blocks. m_PassThrough guards this path: it is set until Configure has succeeded,
 * and while it is set Process uses none of the buffers.
 */
#include "EffectNode.h"

#include "ButterworthTables.h"

#include <cstring>

namespace {

float* ZeroedFloats(ULONG count)
{
    // A count of 0 still allocates one float, so null means only that memory ran out.
    float* block = EngineAllocArray<float>(count ? count : 1);
    if (block)
        memset(block, 0, (count ? count : 1) * sizeof(float));
    return block;
}

template <class T>
VOID DeleteAll(T* (&slots)[kNodeMaxChannels])
{
    for (T*& slot : slots) {
        delete slot;
        slot = nullptr;
    }
}

VOID FreeAll(float* (&slots)[kNodeMaxChannels])
{
    for (float*& slot : slots) {
        EngineFree(slot);
        slot = nullptr;
    }
}

ULONG Clamp(ULONG channels)
{
    return channels < 1 ? 1 : channels > kNodeMaxChannels ? kNodeMaxChannels : channels;
}

}  // namespace

CEffectNode::CEffectNode(ULONG, ULONG requestedBlock, ULONG inputs, ULONG outputs, float gain)
    : m_ExternalRate(0), m_ExternalBlock(0), m_InternalRate(0), m_InternalBlock(0), m_WindowLength(0),
      m_TransformLength(0), m_Inputs(Clamp(inputs)), m_Outputs(Clamp(outputs)), m_Gain(gain), m_SplitBand(FALSE),
      m_RequestedBlock(requestedBlock), m_LatencyCapacity(0), m_Phase(0), m_Fill(0), m_InputBlock{}, m_OutputBlock{},
      m_Direction(NodeEqualRates), m_Ratio(1), m_PassThrough(TRUE), m_HighBandFilter{}, m_Resampler{},
      m_HighBandBuffer{}, m_InternalIn{}, m_InternalOut{}, m_HighBandLine{}, m_HighBandDelay(0), m_Latency(0)
{
}

CEffectNode::~CEffectNode()
{
    FreeBuffers();
}

// Only the counts change here; Configure has to follow, since Process indexes the buffers by them.
VOID CEffectNode::SetChannels(ULONG inputs, ULONG outputs)
{
    m_Inputs = Clamp(inputs);
    m_Outputs = Clamp(outputs);
}

BOOLEAN CEffectNode::SplitActive() const
{
    return m_SplitBand && m_Direction == NodeDecimateIn && HighPassForRatio(m_Ratio) != nullptr;
}

VOID CEffectNode::Configure()
{
    // Whole blocks must map onto whole blocks: at ratio 3 an internal block of 160 gives 480
    // external samples when decimating. When interpolating, an internal block shorter than the
    // ratio gives 0 and so pass-through.
    ResampleDirection(m_ExternalRate, m_InternalRate, &m_Direction, &m_Ratio);
    if (m_Direction == NodeDecimateIn)
        m_ExternalBlock = m_Ratio * m_InternalBlock;
    else if (m_Direction == NodeInterpolateIn)
        m_ExternalBlock = m_InternalBlock / m_Ratio;
    else
        m_ExternalBlock = m_InternalBlock;
    FreeBuffers();
    m_Fill = m_Phase = 0;
    m_PassThrough = m_ExternalBlock == 0 || m_InternalBlock == 0 ||
                    (m_Direction != NodeEqualRates && !LowPassForRatio(m_Ratio));
    if (m_PassThrough)
        return;
    for (ULONG c = 0; c < m_Inputs; ++c)
        m_InputBlock[c] = ZeroedFloats(m_ExternalBlock);
    for (ULONG c = 0; c < m_Outputs; ++c)
        m_OutputBlock[c] = ZeroedFloats(m_ExternalBlock);
    if (m_Direction != NodeEqualRates) {
        // One resampler per channel serves both ConvertIn and ConvertOut, so it is sized for the
        // higher-rate block in either direction.
        const ULONG highBlock = m_ExternalBlock > m_InternalBlock ? m_ExternalBlock : m_InternalBlock;
        for (ULONG c = 0; c < m_Inputs; ++c)
            m_Resampler[c] = new CBlockResampler(m_ExternalRate, m_InternalRate, highBlock);
        if (SplitActive()) {
            const BUTTERWORTH_SECTION* high = HighPassForRatio(m_Ratio);
            // The low band passes two zero-phase filters and the high band one, so the line makes
            // up one look-ahead, plus the node's latency in external samples: a latency of 160 at
            // ratio 3 adds 480.
            m_HighBandDelay = kZeroPhaseLookAhead + m_Latency * m_Ratio;
            const ULONG capacity = m_LatencyCapacity > m_Latency ? m_LatencyCapacity : m_Latency;
            for (ULONG c = 0; c < m_Inputs; ++c) {
                m_HighBandFilter[c] = new CZeroPhaseFilter(m_ExternalBlock);
                if (m_HighBandFilter[c])
                    m_HighBandFilter[c]->SetCoefficients(high->B, kButterworthTaps, high->A, kButterworthTaps);
                m_HighBandLine[c] =
                    new CDelayLine(m_HighBandDelay, m_ExternalBlock, kZeroPhaseLookAhead + capacity * m_Ratio);
                m_HighBandBuffer[c] = ZeroedFloats(m_ExternalBlock);
            }
        }
    }
    // Internal outputs for every channel a block may write.
    const ULONG internalChannels = m_Inputs > m_Outputs ? m_Inputs : m_Outputs;
    for (ULONG c = 0; c < internalChannels; ++c) {
        m_InternalIn[c] = ZeroedFloats(m_InternalBlock);
        m_InternalOut[c] = ZeroedFloats(m_InternalBlock);
    }
    // One missing buffer is enough to stay in pass-through, which is why the conversion loops use
    // the slots without null checks.
    m_PassThrough = !Allocated();
}

// Also fails when resampling is on and there are more outputs than inputs, because m_Resampler has
// entries only for the inputs.
BOOLEAN CEffectNode::Allocated() const
{
    for (ULONG c = 0; c < m_Inputs; ++c) {
        if (!m_InputBlock[c] || !m_InternalIn[c])
            return FALSE;
        if (m_Direction != NodeEqualRates && (!m_Resampler[c] || !m_Resampler[c]->IsUsable()))
            return FALSE;
        if (SplitActive() && (!m_HighBandFilter[c] || !m_HighBandFilter[c]->IsUsable() || !m_HighBandLine[c] ||
                              !m_HighBandLine[c]->IsUsable() || !m_HighBandBuffer[c]))
            return FALSE;
    }
    for (ULONG c = 0; c < m_Outputs; ++c)
        if (!m_OutputBlock[c] || !m_InternalOut[c])
            return FALSE;
    // An output converts through the resampler of its own channel.
    return m_Direction == NodeEqualRates || m_Outputs <= m_Inputs;
}

ULONG CEffectNode::FrameworkDelay() const
{
    if (m_PassThrough)
        return 0;
    if (m_Direction == NodeEqualRates)
        return m_ExternalBlock;
    // Both zero-phase filters run at the higher rate.
    const ULONG filters = 2 * kZeroPhaseLookAhead;
    // With an external block of 480 and 128 look-ahead samples, decimating gives 608;
    // interpolating at ratio 2 turns the 128 into 64 external samples, since the external rate is
    // then the lower one.
    return m_ExternalBlock + (m_Direction == NodeDecimateIn ? filters : filters / m_Ratio);
}

// Leaves m_PassThrough as it is, so after a call from outside, Configure has to run before the
// next Process.
VOID CEffectNode::FreeBuffers()
{
    FreeAll(m_InputBlock);
    FreeAll(m_OutputBlock);
    FreeAll(m_HighBandBuffer);
    FreeAll(m_InternalIn);
    FreeAll(m_InternalOut);
    DeleteAll(m_HighBandFilter);
    DeleteAll(m_Resampler);
    DeleteAll(m_HighBandLine);
}

VOID CEffectNode::ClearBuffers()
{
    for (ULONG c = 0; c < kNodeMaxChannels; ++c) {
        if (m_InputBlock[c])
            memset(m_InputBlock[c], 0, m_ExternalBlock * sizeof(float));
        if (m_OutputBlock[c])
            memset(m_OutputBlock[c], 0, m_ExternalBlock * sizeof(float));
        if (m_HighBandFilter[c])
            m_HighBandFilter[c]->Clear();
        if (m_HighBandLine[c])
            m_HighBandLine[c]->Clear();
        if (m_Resampler[c])
            m_Resampler[c]->Clear();
    }
    m_Fill = m_Phase = 0;
}

VOID CEffectNode::SetLatency(ULONG latency)
{
    if (latency == m_Latency)
        return;
    // Stored even when no high band runs, because a later Configure reads it.
    m_Latency = latency;
    if (!SplitActive() || m_PassThrough)
        return;
    m_HighBandDelay = kZeroPhaseLookAhead + m_Latency * m_Ratio;
    for (ULONG c = 0; c < m_Inputs; ++c) {
        if (m_HighBandLine[c] && m_HighBandLine[c]->SetDelay(m_HighBandDelay))
            continue;
        // Beyond the line's capacity a new one is allocated, with room for just this delay; if
        // that fails the node passes through until Configure runs again.
        delete m_HighBandLine[c];
        m_HighBandLine[c] = new CDelayLine(m_HighBandDelay, m_ExternalBlock);
        if (!m_HighBandLine[c] || !m_HighBandLine[c]->IsUsable())
            m_PassThrough = TRUE;
    }
}

VOID CEffectNode::PassThrough(float* const* out, ULONG nOut, const float* const* in, ULONG nIn, ULONG frames)
{
    for (ULONG c = 0; c < nOut; ++c) {
        if (c < nIn) {
            // Identical pointers need no copy; memmove covers buffers that overlap in part.
            if (out[c] != in[c])
                memmove(out[c], in[c], frames * sizeof(float));
        } else {
            memset(out[c], 0, frames * sizeof(float));
        }
    }
}

ULONG CEffectNode::Process(float* const* out, ULONG nOut, const float* const* in, ULONG nIn, ULONG frames)
{
    if (m_PassThrough || m_ExternalBlock == 0) {
        PassThrough(out, nOut, in, nIn, frames);
        return 0;
    }
    // Phase 100 plus 1000 frames at a block of 480 completes 1100 / 480 = 2 blocks and leaves
    // phase 140.
    const ULONG blocks = (m_Phase + frames) / m_ExternalBlock;
    const float offset = m_Gain * kNodeDenormalOffset;
    const ULONG inputs = nIn < m_Inputs ? nIn : m_Inputs;
    const ULONG outputs = nOut < m_Outputs ? nOut : m_Outputs;
    ULONG done = 0;
    while (done < frames) {
        // A chunk never crosses the end of the external block, so one m_Fill serves reading and
        // writing.
        ULONG chunk = m_ExternalBlock - m_Fill;
        if (chunk > frames - done)
            chunk = frames - done;
        // Input first: in and out may be the same channels.
        for (ULONG c = 0; c < m_Inputs; ++c) {
            float* dst = m_InputBlock[c] + m_Fill;
            if (c < inputs) {
                const float* src = in[c] + done;
                for (ULONG k = 0; k < chunk; ++k)
                    dst[k] = src[k] + offset;
            } else {
                // Inputs the caller did not supply are still filled, because ConvertIn runs over
                // all m_Inputs.
                for (ULONG k = 0; k < chunk; ++k)
                    dst[k] = offset;
            }
        }
        // What leaves here was written by the last ConvertOut, which gives the delay of one
        // external block; before the first one it is the zeros from Configure or ClearBuffers.
        for (ULONG c = 0; c < nOut; ++c) {
            if (c < outputs)
                memcpy(out[c] + done, m_OutputBlock[c] + m_Fill, chunk * sizeof(float));
            else
                memset(out[c] + done, 0, chunk * sizeof(float));
        }
        m_Fill += chunk;
        done += chunk;
        if (m_Fill == m_ExternalBlock) {
            ConvertIn();
            // Sees just the channels the caller passed, though buffers exist for all configured
            // ones.
            ProcessBlock(m_InternalOut, outputs, m_InternalIn, inputs, m_InternalBlock);
            ConvertOut(outputs);
            m_Fill = 0;
        }
    }
    m_Phase = (m_Phase + frames) % m_ExternalBlock;
    return blocks;
}

VOID CEffectNode::ConvertIn()
{
    for (ULONG c = 0; c < m_Inputs; ++c) {
        if (m_Direction == NodeDecimateIn) {
            m_Resampler[c]->Decimate(m_InternalIn[c], m_InputBlock[c], m_ExternalBlock);
            if (SplitActive())
                m_HighBandFilter[c]->Filter(m_HighBandBuffer[c], m_InputBlock[c], m_ExternalBlock);
        } else if (m_Direction == NodeInterpolateIn) {
            m_Resampler[c]->Interpolate(m_InternalIn[c], m_InputBlock[c], m_ExternalBlock);
        } else {
            memcpy(m_InternalIn[c], m_InputBlock[c], m_ExternalBlock * sizeof(float));
        }
    }
}

VOID CEffectNode::ConvertOut(ULONG nOut)
{
    for (ULONG c = 0; c < nOut; ++c) {
        float* block = m_OutputBlock[c];
        if (m_Direction == NodeDecimateIn) {
            m_Resampler[c]->Interpolate(block, m_InternalOut[c], m_InternalBlock);
            if (SplitActive()) {
                // The push must come before the read: Output then starts with the samples due for
                // this block.
                m_HighBandLine[c]->Push(m_HighBandBuffer[c], m_ExternalBlock);
                const float* high = m_HighBandLine[c]->Output();
                for (ULONG k = 0; k < m_ExternalBlock; ++k)
                    block[k] += high[k];
            }
        } else if (m_Direction == NodeInterpolateIn) {
            m_Resampler[c]->Decimate(block, m_InternalOut[c], m_InternalBlock);
        } else {
            memcpy(block, m_InternalOut[c], m_ExternalBlock * sizeof(float));
        }
    }
}
