// Per-voice reverb send: direct and room filters, panned room reads.
#include "SourceFilterNode.h"

#include "dsp/Vector.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kSendGuard = 1e-12f;

// Records block: direct filter, room filter, pan gains, filter states.
struct SEND_RECORDS {
    SOURCE_FILTER Direct;
    SOURCE_FILTER Room;
    float PanGains[4];
    float DirectState[2];
    float RoomState[2];
};

const float kNoDirection[3] = {0.0f, 0.0f, 0.0f};

}  // namespace

CSourceFilterNode::CSourceFilterNode() = default;

CSourceFilterNode::~CSourceFilterNode()
{
    Free();
    if (m_Attached) {
        m_Attached->Release();
        m_Attached = nullptr;
    }
}

STDMETHODIMP CSourceFilterNode::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IAudioNodeOutput)) {
        *object = static_cast<IAudioNodeOutput*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

LONG CSourceFilterNode::Init(ULONG rate, ULONG block, ULONG channels)
{
    if (rate == 0 || block == 0 || (channels != 1 && channels != 2))
        return 0;
    Free();
    auto* records = static_cast<SEND_RECORDS*>(EngineAlloc(sizeof(SEND_RECORDS)));
    float* room = EngineAllocArray<float>(block);
    if (!records || !room) {
        EngineFree(records);
        EngineFree(room);
        return 0;
    }
    std::memset(records, 0, sizeof(*records));
    std::memset(room, 0, block * sizeof(float));
    records->Direct.G = 1.0f;
    records->Direct.State = records->DirectState;
    records->Room.G = 1.0f;
    records->Room.State = records->RoomState;
    m_Records = records;
    m_RoomBuffer = room;
    m_Direct = &records->Direct;
    m_Room = &records->Room;
    m_PanGains = records->PanGains;
    m_Rate = rate;
    m_Block = block;
    m_Channels = channels;
    return 1;
}

ULONG CSourceFilterNode::Reset()
{
    Free();
    if (m_Attached)
        m_Attached->Release();
    m_Attached = nullptr;
    m_DirectionVector = nullptr;
    m_Flags = 0;
    m_RoomGain = 0.0f;
    m_Pan[0] = m_Pan[1] = 0x7FFF;
    m_Aux[0] = m_Aux[1] = 0.0f;
    return AddRef();
}

VOID CSourceFilterNode::Free()
{
    EngineFree(m_Records);
    EngineFree(m_RoomBuffer);
    m_Records = nullptr;
    m_RoomBuffer = nullptr;
    m_Direct = m_Room = nullptr;
    m_PanGains = nullptr;
    m_Flags &= ~(kSendDataReady | kSendRunning);
    m_Rate = 0;
    m_Block = 0;
}

VOID CSourceFilterNode::ApplyFilter(SOURCE_FILTER* f, const float* in, float* out, ULONG frames, ULONG stride,
                                    ULONG channel)
{
    const int n = static_cast<int>(frames);
    switch (f->Mode) {
    case 2:
        if (f->G != 1.0f) {
            if (stride == 1)
                kx::dsp::MultiplyConst(in, f->G, out, n);
            else
                for (ULONG i = 0; i < frames; ++i)
                    out[i * stride] = f->G * in[i * stride];
            break;
        }
        [[fallthrough]];  // a gain of 1 passes
    case 0:
        if (in == out)
            break;
        if (stride == 1)
            kx::dsp::Copy(in, out, n);
        else
            for (ULONG i = 0; i < frames; ++i)
                out[i * stride] = in[i * stride];
        break;
    case 1:
        if (stride == 1)
            kx::dsp::Zero(out, n);
        else
            for (ULONG i = 0; i < frames; ++i)
                out[i * stride] = 0.0f;
        break;
    default: {
        float y = f->State[channel];
        const float a = f->A;
        const float g = f->G;
        for (ULONG i = 0; i < frames; ++i) {
            y = a * y + g * in[i * stride];
            out[i * stride] = y;
        }
        f->State[channel] = y;
        break;
    }
    }
}

VOID CSourceFilterNode::SendMono(float* dry, ULONG frames)
{
    if (!m_RoomBuffer || !dry)
        return;
    if (frames > m_Block)
        frames = m_Block;
    kx::dsp::AddConst(dry, kSendGuard, dry, static_cast<int>(frames));
    ApplyFilter(m_Room, dry, m_RoomBuffer, frames, 1, 0);
    if (m_Direct->Mode != 0)
        ApplyFilter(m_Direct, dry, dry, frames, 1, 0);
}

VOID CSourceFilterNode::SendStereo(float* dry, ULONG frames)
{
    if (!m_RoomBuffer || !dry)
        return;
    if (frames > m_Block)
        frames = m_Block;
    kx::dsp::AddConst(dry, kSendGuard, dry, static_cast<int>(2 * frames));
    for (ULONG i = 0; i < frames; ++i)
        m_RoomBuffer[i] = (dry[2 * i] + dry[2 * i + 1]) * 0.5f;
    ApplyFilter(m_Room, m_RoomBuffer, m_RoomBuffer, frames, 1, 0);
    ApplyFilter(m_Direct, dry, dry, frames, 2, 0);
    ApplyFilter(m_Direct, dry + 1, dry + 1, frames, 2, 1);
}

VOID CSourceFilterNode::Send(float* dry, ULONG frames)
{
    if (m_Channels == 1)
        SendMono(dry, frames);
    else
        SendStereo(dry, frames);
    m_Flags |= kSendDataReady;
}

VOID CSourceFilterNode::ComputePan2()
{
    if (!m_PanGains)
        return;
    const float* d = m_DirectionVector ? m_DirectionVector : kNoDirection;
    const float x = -d[0];
    const float G = m_RoomGain;
    m_PanGains[0] = (x + 1.0f) * G * static_cast<float>(m_Pan[0]) / 65535.0f;
    m_PanGains[1] = (1.0f - x) * G * static_cast<float>(m_Pan[1]) / 65535.0f;
}

VOID CSourceFilterNode::ComputePan4()
{
    if (!m_PanGains)
        return;
    const float* d = m_DirectionVector ? m_DirectionVector : kNoDirection;
    const float G = m_RoomGain * 0.333f;
    m_PanGains[0] = (-0.707f * d[0] + 0.707f * d[2] + 1.0f) * G;
    m_PanGains[1] = (0.707f * d[0] + 0.707f * d[2] + 1.0f) * G;
    m_PanGains[2] = (-0.707f * d[0] - 0.707f * d[2] + 1.0f) * G;
    m_PanGains[3] = (0.707f * d[0] - 0.707f * d[2] + 1.0f) * G;
}

VOID CSourceFilterNode::PanKernel(ULONG kind, float* out, ULONG k, ULONG n, LONG accumulate)
{
    if (!out || !m_RoomBuffer || k >= 4 || n == 0)
        return;
    if (n > m_Block)
        n = m_Block;
    const float b = m_PanGains[k];
    const float* s = m_RoomBuffer;
    const int count = static_cast<int>(n);
    if (kind == 0) {
        if (accumulate)
            kx::dsp::AddProductConst(s, b, out, count);
        else
            kx::dsp::MultiplyConst(s, b, out, count);
        return;
    }
    // Fades: weight (n - i) / n (kind 1) or i / n (kind 2).
    const float step = b / static_cast<float>(n);
    const float w0 = kind == 1 ? b : 0.0f;
    const float dw = kind == 1 ? -step : step;
    if (accumulate)
        kx::dsp::AddRamp(s, w0, dw, out, count);
    else
        kx::dsp::Ramp(s, w0, dw, out, count);
}

LONG CSourceFilterNode::SetAux1(float value)
{
    m_Aux[0] = value;
    return 1;
}

LONG CSourceFilterNode::SetAux2(float value)
{
    m_Aux[1] = value;
    return 1;
}

VOID CSourceFilterNode::DesignHF(SOURCE_FILTER* f, LONG level, float hfReference, ULONG rate)
{
    if (!f || rate == 0)
        return;
    if (level == 0) {
        f->Mode = 0;
        f->G = 1.0f;
        return;
    }
    const double h = level < -9999 ? level + 10 : level;
    // The level is an amplitude; the one-pole solution below is written for
    // the squared magnitude, so it is given m^2 to meet the level at f.
    const double m = std::pow(10.0, h / 1000.0);
    const double w = 2.0 * 3.1415927 * hfReference / rate;
    const double o = std::cos(w);
    double root = (1.0 - o) * 2.0 * m - (1.0 - o * o) * m * m;
    if (root < 0.0)
        root = 0.0;
    double a = m < 1.0 ? ((1.0 - o * m) - std::sqrt(root)) / (1.0 - m) : 0.0;
    if (a < 0.0)
        a = 0.0;
    if (a > 0.999999)
        a = 0.999999;
    f->A = static_cast<float>(a);
    f->G = static_cast<float>(1.0 - a);
    f->Mode = 3;
}

VOID CSourceFilterNode::SetDirectHF(LONG level, float hfReference) { DesignHF(m_Direct, level, hfReference, m_Rate); }

VOID CSourceFilterNode::SetRoomHF(LONG level, float hfReference) { DesignHF(m_Room, level, hfReference, m_Rate); }

VOID CSourceFilterNode::SetPan(LONG left, LONG right)
{
    m_Pan[0] = left;
    m_Pan[1] = right;
    m_Flags |= kSendGainChanged | kSendPanChanged;
}

VOID CSourceFilterNode::SetRoomGain(float gain, const float* direction)
{
    m_RoomGain = gain < 1.0f ? gain : 1.0f;
    m_DirectionVector = direction;
    m_Flags |= kSendGainChanged;
}

VOID CSourceFilterNode::Start()
{
    m_Flags |= kSendRunning;
    if (m_Attached)
        m_Attached->Start();
}

VOID CSourceFilterNode::Stop()
{
    m_Flags &= ~kSendRunning;
    if (m_Attached)
        m_Attached->Stop();
}

STDMETHODIMP CSourceFilterNode::SetSink(IAudioNode* sink)
{
    if (sink) {
        sink->AddRef();
        if (m_Attached)
            m_Attached->Release();
        m_Attached = sink;
    } else if (m_Attached) {
        m_Attached->Release();
        m_Attached = nullptr;
    }
    return 0;
}

VOID CSourceFilterNode::ReadTwo(float* left, float* right, LONG* valid, ULONG frames)
{
    if (!(m_Flags & kSendDataReady) || !m_RoomBuffer)
        return;
    if (frames > m_Block)
        frames = m_Block;
    if (m_Flags & (kSendGainChanged | kSendLastFour)) {
        // Fade out with the old gains and in with the new, in one pass:
        // weight (n - i) / n x old + i / n x new.
        const float old0 = m_PanGains[0];
        const float old1 = m_PanGains[1];
        ComputePan2();
        m_Flags &= ~kSendGainChanged;
        const float inv = 1.0f / static_cast<float>(frames);
        const float d0 = (m_PanGains[0] - old0) * inv;
        const float d1 = (m_PanGains[1] - old1) * inv;
        const float* s = m_RoomBuffer;
        const int n = static_cast<int>(frames);
        if (*valid) {
            kx::dsp::AddRampPair(s, old0, d0, left, old1, d1, right, n);
        } else {
            kx::dsp::RampPair(s, old0, d0, left, old1, d1, right, n);
        }
    } else if (m_RoomGain != 0.0f) {
        PanKernel(0, left, 0, frames, *valid);
        PanKernel(0, right, 1, frames, *valid);
    } else if (!*valid) {
        std::memset(left, 0, frames * sizeof(float));
        std::memset(right, 0, frames * sizeof(float));
    }
    *valid = 1;
    m_Flags &= ~(kSendDataReady | kSendLastFour);
    m_Flags |= kSendLastTwo;
}

VOID CSourceFilterNode::ReadFour(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, ULONG frames)
{
    if (!(m_Flags & kSendDataReady) || !m_RoomBuffer)
        return;
    if (frames > m_Block)
        frames = m_Block;
    float* out[4] = {p1.Left, p1.Right, p2.Left, p2.Right};
    LONG* valid[4] = {p1.Valid, p1.Valid, p2.Valid, p2.Valid};
    if (m_Flags & (kSendGainChanged | kSendLastTwo)) {
        ULONG L = m_Rate * 128 / 44100;
        if (L > frames)
            L = frames;
        for (ULONG k = 0; k < 4; ++k)
            PanKernel(1, out[k], k, L, *valid[k]);
        ComputePan4();
        m_Flags &= ~kSendGainChanged;
        for (ULONG k = 0; k < 4; ++k)
            PanKernel(2, out[k], k, L, 1);
        if (frames > L) {
            // The rest of the block with the new gains.
            const float* s = m_RoomBuffer;
            for (ULONG k = 0; k < 4; ++k) {
                const float b = m_PanGains[k];
                for (ULONG i = L; i < frames; ++i) {
                    if (*valid[k])
                        out[k][i] += b * s[i];
                    else
                        out[k][i] = b * s[i];
                }
            }
        }
    } else if (m_RoomGain != 0.0f) {
        for (ULONG k = 0; k < 4; ++k)
            PanKernel(0, out[k], k, frames, *valid[k]);
    } else {
        for (ULONG k = 0; k < 4; ++k)
            if (!*valid[k])
                std::memset(out[k], 0, frames * sizeof(float));
    }
    *p1.Valid = 1;
    *p2.Valid = 1;
    m_Flags &= ~(kSendDataReady | kSendLastTwo);
    m_Flags |= kSendLastFour;
}

STDMETHODIMP CSourceFilterNode::ReadStereo(float* left, float* right)
{
    if (!left || !right)
        return STATUS_INVALID_PARAMETER;
    LONG valid = 0;
    ReadTwo(left, right, &valid, m_Block);
    return 0;
}

STDMETHODIMP_(LONG) CSourceFilterNode::ReadPair(const AUDIO_PAIR& pair, ULONG frames, ULONG skip)
{
    if (skip || !(m_Flags & kSendRunning) || !pair.Left || !pair.Right || !pair.Valid)
        return 0;
    ReadTwo(pair.Left, pair.Right, pair.Valid, frames);
    return 0;
}

STDMETHODIMP_(LONG) CSourceFilterNode::ReadTwoPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, ULONG frames, ULONG skip)
{
    if (skip || !(m_Flags & kSendRunning) || !p1.Left || !p1.Right || !p1.Valid || !p2.Left || !p2.Right ||
        !p2.Valid)
        return 0;
    ReadFour(p1, p2, frames);
    return 0;
}
