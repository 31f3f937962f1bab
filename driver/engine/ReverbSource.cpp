// Reverb source: per-buffer EAX 1.0, I3DL2 and EAX 2.0 parameters reduced
// to four levels (mB) and pushed into the voice's send node.
#include "EngineAlloc.h"
#include "ReverbListener.h"
#include "SourceFilterNode.h"

#include <cmath>

namespace {

constexpr EAX2_BUFFER_RECORD kEax2BufferDefault = {0, 0, 0, 0, 0.0f, 0, 0.0f, 0, 0.25f, 0.5f, 0, 1.0f, 7};

bool InRange(LONG v, LONG lo, LONG hi) { return v >= lo && v <= hi; }
bool InRange(float v, float lo, float hi) { return v >= lo && v <= hi; }  // NaN is out

float LevelGain(LONG mB) { return mB <= -10000 ? 0.0f : std::pow(10.0f, static_cast<float>(mB) / 2000.0f); }

template <typename Cache>
float CachedLevelGain(Cache* cache, LONG mB)
{
    if (!cache->Known || cache->Level != mB) {
        cache->Gain = LevelGain(mB);
        cache->Level = mB;
        cache->Known = 1;
    }
    return cache->Gain;
}

LONG Log2000(double v) { return v <= 1e-5 ? -10000 : ReverbNearest(2000.0 * std::log10(v)); }

}  // namespace

void* CReverbSource::operator new(std::size_t bytes) noexcept { return EngineAlloc(bytes); }
void CReverbSource::operator delete(void* p) noexcept { EngineFree(p); }

CReverbSource::CReverbSource(CReverbListener* listener)
{
    m_Applied = kEax2BufferDefault;
    m_Applied.dwFlags = 0;
    m_Applied.flAirAbsorptionFactor = 0.0f;
    m_Applied.flOcclusionRoomRatio = 0.0f;
    m_Pending = kEax2BufferDefault;
    if (listener && listener->AddSource(this))
        m_Listener = listener;
    m_Dirty = 0x1FFF;
}

CReverbSource::~CReverbSource()
{
    if (m_Listener)
        m_Listener->RemoveSource(this);
}

VOID CReverbSource::SetPan(LONG left, LONG right)
{
    m_Pan[0] = left;
    m_Pan[1] = right;
    m_Dirty |= 0x1000;
}

LONG CReverbSource::SetDistance(float metres)
{
    if (!(metres >= 0.0f))
        return 0;
    m_Distance = metres;
    m_Dirty |= m_Mode == kReverbModeEax2 ? 0xF : 0x5;
    return 1;
}

VOID CReverbSource::SetConeOutsideFactor(float factor)
{
    if (m_Mode != kReverbModeEax2)
        return;
    m_ConeOutsideFactor = factor;
    m_Dirty |= 0xA;
}

VOID CReverbSource::ApplyLevels()
{
    const EAX2_BUFFER_RECORD& a = m_Applied;
    const double obs = a.lObstruction;
    const double obsLF = a.flObstructionLFRatio;
    const double occ = a.lOcclusion;
    const double occLF = a.flOcclusionLFRatio;
    if (m_Mode == kReverbModeI3DL2 || m_Mode == kReverbModeGlobal || m_Mode == kReverbModeEax2) {
        const bool eax2 = m_Mode == kReverbModeEax2;
        if (m_Dirty & 0x1)
            m_Direct = ReverbNearest(occ * occLF + obs * obsLF) + a.lDirect;
        if (m_Dirty & 0x2) {
            double hf = (1.0 - obsLF) * obs + (1.0 - occLF) * occ;
            if (eax2 && (m_Eax2Flags & 0x1))
                hf += a.lOutsideVolumeHF * static_cast<double>(m_ConeOutsideFactor);
            m_DirectHF = ReverbNearest(hf) + a.lDirectHF;
        }
        const double roomScale = eax2 ? a.flOcclusionRoomRatio + 1.0 : 1.0;
        if (m_Dirty & 0x4)
            m_RoomLevel = ReverbNearest(roomScale * occ * occLF) + a.lRoom;
        if (m_Dirty & 0x8) {
            double hf = roomScale * occ * (1.0 - occLF);
            if (eax2 && (m_Eax2Flags & 0x4))
                hf += a.lOutsideVolumeHF * static_cast<double>(m_ConeOutsideFactor);
            m_RoomHFLevel = ReverbNearest(hf) + a.lRoomHF;
        }
        if ((m_Dirty & 0x200) && m_Listener)
            m_HFReference = m_Listener->Block().HFReference;
        return;
    }
    if (m_Mode == kReverbModeEax1) {
        const double m = m_Mix;
        if (m_Dirty & 0x1)
            m_Direct = m > 0.5 ? Log2000((1.0 - m) * 2.0) : 0;
        if (m_Dirty & 0x4) {
            if (m >= 0.0)
                m_RoomLevel = Log2000(m);
            else
                m_RoomLevel = m_Distance < 1.0f ? 0 : ReverbNearest(2000.0 * std::log10(1.0 / (0.25 * m_Distance + 1.0)));
        }
    }
}

LONG CReverbSource::AttachNode(CSourceFilterNode* node)
{
    m_Node = node;
    m_Dirty = 0x1FFF;
    return 1;
}

VOID CReverbSource::PushToNode(LONG* refused)
{
    *refused = 0;
    CSourceFilterNode* n = m_Node;
    if (m_Dirty & 0xC4)
        n->SetRoomGain(CachedLevelGain(&m_RoomGain, m_RoomLevel + m_RoomOffset1), m_Direction);
    if (m_Dirty & 0x104)
        n->SetSecondRoomGain(CachedLevelGain(&m_SecondRoomGain, m_RoomLevel + m_RoomOffset2));
    if (m_Dirty & 0x1000)
        n->SetPan(m_Pan[0], m_Pan[1]);
    if ((m_Dirty & 0x400) && !n->SetAux1(m_Aux1)) {
        *refused = 1;
        return;
    }
    if ((m_Dirty & 0x800) && !n->SetAux2(m_Aux2)) {
        *refused = 1;
        return;
    }
    if (m_Dirty & 0x10)
        n->SetAux3(m_Aux3);
    if (m_Dirty & 0x20)
        n->SetAux4(m_Aux4);
    if (m_Dirty & 0x202)
        n->SetDirectHF(m_DirectHF, m_HFReference);
    if (m_Dirty & 0x208)
        n->SetRoomHF(m_RoomHFLevel, m_HFReference);
    m_Dirty = 0;
}

LONG CReverbSource::Apply()
{
    if (!m_Dirty)
        return 1;
    ApplyLevels();
    if (!m_Node) {
        // The levels serve the voice's gain; binding a node marks all dirty.
        m_Dirty = 0;
        return 1;
    }
    LONG refused = 0;
    PushToNode(&refused);
    return refused ? 0 : 1;
}

// ---- EAX 1.0 ----

HRESULT CReverbSource::SetEax1ReverbMix(float mix)
{
    if (!InRange(mix, -1.0f, 1.0f))
        return E_INVALIDARG;
    m_Mix = mix;
    m_Dirty |= 0x5;
    m_Mode = kReverbModeEax1;
    return S_OK;
}

HRESULT CReverbSource::SetEax1ReverbMix(const float* mix)
{
    if (!mix)
        return E_INVALIDARG;
    return SetEax1ReverbMix(*mix);
}

HRESULT CReverbSource::GetEax1ReverbMix(float* mix) const
{
    if (!mix)
        return E_INVALIDARG;
    *mix = m_Mix;
    return S_OK;
}

VOID CReverbSource::ResetEax1Source()
{
    m_Mix = -1.0f;
    m_Dirty |= 0x5;
    m_Mode = kReverbModeEax1;
}

// ---- I3DL2 ----

HRESULT CReverbSource::SetParameters(const I3DL2_BUFFER_RECORD* r)
{
    if (!r)
        return E_INVALIDARG;
    EAX2_BUFFER_RECORD& a = m_Applied;
    if (!InRange(r->lDirect, -10000, 1000))
        return E_INVALIDARG;
    a.lDirect = r->lDirect;
    m_Dirty |= 0x1;
    if (!InRange(r->lDirectHF, -10000, 0))
        return E_INVALIDARG;
    a.lDirectHF = r->lDirectHF;
    m_Dirty |= 0x2;
    if (!InRange(r->lRoom, -10000, 1000))
        return E_INVALIDARG;
    a.lRoom = r->lRoom;
    m_Dirty |= 0x4;
    if (!InRange(r->lRoomHF, -10000, 0))
        return E_INVALIDARG;
    a.lRoomHF = r->lRoomHF;
    m_Dirty |= 0x8;
    if (!InRange(r->flRoomRolloffFactor, 0.0f, 10.0f))
        return E_INVALIDARG;
    a.flRoomRolloffFactor = r->flRoomRolloffFactor;
    m_Dirty |= 0x4;
    if (!InRange(r->lObstruction, -10000, 0))
        return E_INVALIDARG;
    a.lObstruction = r->lObstruction;
    m_Dirty |= 0x3;
    if (!InRange(r->flObstructionLFRatio, 0.0f, 1.0f))
        return E_INVALIDARG;
    a.flObstructionLFRatio = r->flObstructionLFRatio;
    m_Dirty |= 0x3;
    if (!InRange(r->lOcclusion, -10000, 0))
        return E_INVALIDARG;
    a.lOcclusion = r->lOcclusion;
    m_Dirty |= 0xF;
    if (!InRange(r->flOcclusionLFRatio, 0.0f, 1.0f))
        return E_INVALIDARG;
    a.flOcclusionLFRatio = r->flOcclusionLFRatio;
    m_Dirty |= 0xF;
    return S_OK;
}

HRESULT CReverbSource::GetParameters(I3DL2_BUFFER_RECORD* r) const
{
    if (!r)
        return E_INVALIDARG;
    const EAX2_BUFFER_RECORD& a = m_Applied;
    *r = {a.lDirect, a.lDirectHF, a.lRoom, a.lRoomHF, a.flRoomRolloffFactor, a.lObstruction,
          a.flObstructionLFRatio, a.lOcclusion, a.flOcclusionLFRatio};
    return S_OK;
}

VOID CReverbSource::ResetParameters()
{
    ResetEax1Source();
    m_Mode = kReverbModeI3DL2;
    const I3DL2_BUFFER_RECORD defaults = {0, 0, 0, 0, 0.0f, 0, 0.0f, 0, 0.25f};
    SetParameters(&defaults);
}

// ---- EAX 2.0 ----

#define KX_EAX2_SETTER(Name, Field, Type, Lo, Hi, Bits)  \
    HRESULT CReverbSource::Name(Type v)                  \
    {                                                    \
        if (!InRange(v, static_cast<Type>(Lo), static_cast<Type>(Hi))) \
            return E_INVALIDARG;                         \
        m_Pending.Field = v;                             \
        m_PendingDirty |= (Bits);                        \
        return S_OK;                                     \
    }

KX_EAX2_SETTER(SetDirect, lDirect, LONG, -10000, 1000, 0x1)
KX_EAX2_SETTER(SetDirectHF, lDirectHF, LONG, -10000, 0, 0x2)
KX_EAX2_SETTER(SetRoom, lRoom, LONG, -10000, 1000, 0x4)
KX_EAX2_SETTER(SetRoomHF, lRoomHF, LONG, -10000, 0, 0x8)
KX_EAX2_SETTER(SetRoomRolloffFactor, flRoomRolloffFactor, float, 0, 10, 0x4)
KX_EAX2_SETTER(SetObstruction, lObstruction, LONG, -10000, 0, 0x3)
KX_EAX2_SETTER(SetObstructionLFRatio, flObstructionLFRatio, float, 0, 1, 0x3)
KX_EAX2_SETTER(SetOcclusion, lOcclusion, LONG, -10000, 0, 0xF)
KX_EAX2_SETTER(SetOcclusionLFRatio, flOcclusionLFRatio, float, 0, 1, 0xF)
KX_EAX2_SETTER(SetOcclusionRoomRatio, flOcclusionRoomRatio, float, 0, 10, 0xC)
KX_EAX2_SETTER(SetOutsideVolumeHF, lOutsideVolumeHF, LONG, -10000, 0, 0xA)
KX_EAX2_SETTER(SetAirAbsorptionFactor, flAirAbsorptionFactor, float, 0, 10, 0xA)
#undef KX_EAX2_SETTER

HRESULT CReverbSource::SetFlags(ULONG v)
{
    m_Pending.dwFlags = v;
    m_PendingDirty |= 0xE;
    return S_OK;
}

HRESULT CReverbSource::SetAllEax2(const EAX2_BUFFER_RECORD* r)
{
    if (!r)
        return E_INVALIDARG;
    HRESULT h;
    if (FAILED(h = SetDirect(r->lDirect)) || FAILED(h = SetDirectHF(r->lDirectHF)) || FAILED(h = SetRoom(r->lRoom)) ||
        FAILED(h = SetRoomHF(r->lRoomHF)) || FAILED(h = SetRoomRolloffFactor(r->flRoomRolloffFactor)) ||
        FAILED(h = SetObstruction(r->lObstruction)) || FAILED(h = SetObstructionLFRatio(r->flObstructionLFRatio)) ||
        FAILED(h = SetOcclusion(r->lOcclusion)) || FAILED(h = SetOcclusionLFRatio(r->flOcclusionLFRatio)) ||
        FAILED(h = SetOcclusionRoomRatio(r->flOcclusionRoomRatio)) ||
        FAILED(h = SetOutsideVolumeHF(r->lOutsideVolumeHF)) ||
        FAILED(h = SetAirAbsorptionFactor(r->flAirAbsorptionFactor)) || FAILED(h = SetFlags(r->dwFlags)))
        return h;
    return S_OK;
}

HRESULT CReverbSource::GetAllEax2(EAX2_BUFFER_RECORD* r) const
{
    if (!r)
        return E_INVALIDARG;
    *r = m_Pending;
    return S_OK;
}

VOID CReverbSource::CommitEax2()
{
    m_Applied = m_Pending;
    m_Eax2Flags = m_Pending.dwFlags;
    m_Dirty |= m_PendingDirty;
    m_PendingDirty = 0;
}

HRESULT CReverbSource::SetDirectionVector(const float* v)
{
    if (!v)
        return E_INVALIDARG;
    float x = v[0], y = v[1], z = v[2];
    // The rounded root of a square sum exceeds 1 exactly when the sum
    // exceeds 1 + 2^-23 (the root of that rounds to 1): only a vector
    // longer than 1 pays for the root.
    const float squares = x * x + y * y + z * z;
    if (squares > 1.0f + 0x1p-23f) {
        const float length = std::sqrt(squares);
        x /= length;
        y /= length;
        z /= length;
    }
    m_Direction[0] = x;
    m_Direction[1] = y;
    m_Direction[2] = z;
    m_Dirty |= 0x80;
    return S_OK;
}

VOID CReverbSource::ResetEax2Source()
{
    m_Mode = kReverbModeEax2;
    m_ConeOutsideFactor = 0.0f;
    SetAllEax2(&kEax2BufferDefault);
    CommitEax2();
}
