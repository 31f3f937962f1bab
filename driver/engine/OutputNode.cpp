// Reverb render node: blocks of the send through the processor, wet
// channels out.
#include "OutputNode.h"

#include "EngineParameters.h"
#include "MixerNode.h"
#include "ReverbProcessor.h"
#include "dsp/Vector.h"

#include <cmath>
#include <cstring>

COutputNode::COutputNode() = default;

COutputNode::~COutputNode()
{
    if (m_Processor)
        m_Processor->Free();
    if (m_Attached)
        m_Attached->Release();
    EngineFree(m_Buffers);
}

STDMETHODIMP COutputNode::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IAudioNode)) {
        *object = static_cast<IAudioNode*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT COutputNode::Init(CEngineParameters* params, CMixerNode* mainMixer, CReverbProcessor* processor,
                          IAudioNodeOutput* source, ULONG rate, LONG external)
{
    m_Params = params;
    if (params)
        params->m_ReverbLevelsChanged = 1;
    m_FrontGain = m_RearGain = 1.0f;
    m_Source = source;
    m_External = external;
    m_Processor = processor;
    m_Running = 0;
    m_Tail = 0;
    m_Block = static_cast<ULONG>(static_cast<ULONG64>(rate) * 128 / 44100);
    if (!processor || !source || m_Block < 2)
        return E_INVALIDARG;
    if (!external) {
        if (!mainMixer)
            return E_INVALIDARG;
        HRESULT result = mainMixer->ConnectInput(static_cast<IAudioNodeOutput*>(this), rate, 1, 1);
        if (FAILED(result))
            return result;
    }
    m_InputFill = 0;
    // Readers pull one mixer frame at a time: up to a bus's capacity at this
    // rate, which may exceed the block (256 against 139 frames at 48 kHz).
    m_MaxRead = rate <= 44100 ? static_cast<ULONG>(static_cast<ULONG64>(rate) * 128 / 44100)
                              : static_cast<ULONG>(static_cast<ULONG64>(rate) * 256 / 48000);
    if (m_MaxRead < m_Block)
        m_MaxRead = m_Block;
    m_Capacity = 3 * m_MaxRead;
    m_Buffers = EngineAllocArray<float>(6 * static_cast<SIZE_T>(m_Capacity));
    if (!m_Buffers)
        return E_OUTOFMEMORY;
    std::memset(m_Buffers, 0, 6 * static_cast<SIZE_T>(m_Capacity) * sizeof(float));
    m_InLeft = m_Buffers;
    m_InRight = m_Buffers + m_Capacity;
    for (ULONG i = 0; i < 4; ++i)
        m_Wet[i] = m_Buffers + (2 + i) * m_Capacity;
    m_WetFill = m_Block / 2;
    if (processor->Init(rate, 1, m_Block) != 0)
        return E_FAIL;
    return source->SetSink(static_cast<IAudioNode*>(this));
}

VOID COutputNode::DetachProcessor()
{
    if (m_Processor)
        m_Processor->Free();
    m_Processor = nullptr;
}

STDMETHODIMP COutputNode::Start()
{
    m_Running = 1;
    if (!m_External && m_Attached)
        m_Attached->Start();
    return S_OK;
}

STDMETHODIMP COutputNode::Stop()
{
    m_Running = 0;
    if (!m_External && m_Attached)
        m_Attached->Stop();
    return S_OK;
}

STDMETHODIMP COutputNode::SetSink(IAudioNode* node)
{
    if (node) {
        node->AddRef();
        if (m_Attached)
            m_Attached->Release();
        m_Attached = node;
    } else if (m_Attached) {
        m_Attached->Release();
        m_Attached = nullptr;
    }
    return 0;
}

bool COutputNode::Collect(ULONG count)
{
    // Reads of up to a mixer frame: the buffers hold three of the longest,
    // so a read of another length than the block never overfills them;
    // longer reads are refused.
    if (count == 0 || count > m_MaxRead || !m_Buffers)
        return false;
    if (m_InputFill + count > m_Capacity)
        return false;
    m_Source->ReadStereo(m_InLeft + m_InputFill, m_InRight + m_InputFill);
    m_InputFill += count;
    while (m_InputFill >= m_Block && m_WetFill + m_Block <= m_Capacity) {
        m_Tail = CReverbProcessor::ProcessBlock(m_Processor, m_InLeft, m_InRight, m_Running, m_Wet[0] + m_WetFill,
                                                m_Wet[1] + m_WetFill, m_Wet[2] + m_WetFill, m_Wet[3] + m_WetFill, 0);
        const ULONG rest = m_InputFill - m_Block;
        if (rest) {
            std::memmove(m_InLeft, m_InLeft + m_Block, rest * sizeof(float));
            std::memmove(m_InRight, m_InRight + m_Block, rest * sizeof(float));
        }
        m_InputFill -= m_Block;
        m_WetFill += m_Block;
    }
    // Short of wet frames (reads shorter than the block): the missing frames
    // are silence and the wet path lags that much more from now on.
    if (m_WetFill < count) {
        for (ULONG k = 0; k < 4; ++k)
            std::memset(m_Wet[k] + m_WetFill, 0, (count - m_WetFill) * sizeof(float));
        m_WetFill = count;
    }
    return true;
}

VOID COutputNode::Consume(ULONG count)
{
    const ULONG keep = m_WetFill - count;
    for (ULONG k = 0; k < 4; ++k)
        if (keep)
            std::memmove(m_Wet[k], m_Wet[k] + count, keep * sizeof(float));
    m_WetFill = keep;
}

STDMETHODIMP_(LONG) COutputNode::ReadTwoPairs(const AUDIO_PAIR& front, const AUDIO_PAIR& rear, ULONG count, ULONG skip)
{
    if (!rear.Left || !rear.Right || !rear.Valid)
        return 0;
    return ReadWet(front, &rear, count, skip);
}

STDMETHODIMP_(LONG) COutputNode::ReadPair(const AUDIO_PAIR& front, ULONG count, ULONG skip)
{
    // A stereo reader takes the front pair; the rear channels are dropped.
    return ReadWet(front, nullptr, count, skip);
}

LONG COutputNode::ReadWet(const AUDIO_PAIR& front, const AUDIO_PAIR* rear, ULONG count, ULONG skip)
{
    if (skip)
        return 0;
    if (!front.Left || !front.Right || !front.Valid)
        return 0;
    if (m_External)
        return 0;
    if (count == 0 || count > m_MaxRead)
        return 0;
    if (rear && *front.Valid && !*rear->Valid) {
        std::memset(rear->Left, 0, count * sizeof(float));
        std::memset(rear->Right, 0, count * sizeof(float));
    }
    if (!Collect(count))
        return 0;
    if (m_Params && m_Params->m_ReverbLevelsChanged) {
        m_FrontGain = std::pow(10.0f, static_cast<float>(m_Params->m_ReverbFrontLevel) / 65536.0f / 20.0f);
        m_RearGain = std::pow(10.0f, static_cast<float>(m_Params->m_ReverbRearLevel) / 65536.0f / 20.0f);
        m_Params->m_ReverbLevelsChanged = 0;
    }
    const int n = static_cast<int>(count);
    if (m_FrontGain != 1.0f) {
        kx::dsp::MultiplyConst(m_Wet[0], m_FrontGain, m_Wet[0], n);
        kx::dsp::MultiplyConst(m_Wet[1], m_FrontGain, m_Wet[1], n);
    }
    if (rear && m_RearGain != 1.0f) {
        kx::dsp::MultiplyConst(m_Wet[2], m_RearGain, m_Wet[2], n);
        kx::dsp::MultiplyConst(m_Wet[3], m_RearGain, m_Wet[3], n);
    }
    float* out[4] = {front.Left, front.Right, rear ? rear->Left : nullptr, rear ? rear->Right : nullptr};
    const ULONG channels = rear ? 4 : 2;
    if (*front.Valid) {
        for (ULONG k = 0; k < channels; ++k)
            kx::dsp::Add(out[k], m_Wet[k], out[k], n);
    } else {
        for (ULONG k = 0; k < channels; ++k)
            std::memcpy(out[k], m_Wet[k], count * sizeof(float));
    }
    Consume(count);
    if (m_Tail) {
        *front.Valid = 1;
        if (rear)
            *rear->Valid = 1;
    }
    return 0;
}

LONG COutputNode::ReadExternal(LONG* frontL, LONG* frontR, LONG* rearL, LONG* rearR, ULONG count)
{
    if (!m_External || !frontL || !frontR || !rearL || !rearR || !Collect(count))
        return 0;
    LONG* out[4] = {frontL, frontR, rearL, rearR};
    for (ULONG k = 0; k < 4; ++k)
        for (ULONG i = 0; i < count; ++i) {
            const float v = m_Wet[k][i];
            out[k][i] = v >= 2147483520.0f ? 0x7FFFFF80 : v <= -2147483648.0f ? static_cast<LONG>(0x80000000u)
                                                                                : static_cast<LONG>(v);
        }
    Consume(count);
    return 0;
}

STDMETHODIMP_(LONG)
COutputNode::ReadThreePairs(const AUDIO_PAIR& p1, const AUDIO_PAIR&, const AUDIO_PAIR& p3, ULONG frames, ULONG pass)
{
    return ReadTwoPairs(p1, p3, frames, pass);
}

STDMETHODIMP_(LONG)
COutputNode::ReadFourPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR&, const AUDIO_PAIR& p3, const AUDIO_PAIR&,
                           ULONG frames, ULONG pass)
{
    return ReadTwoPairs(p1, p3, frames, pass);
}
