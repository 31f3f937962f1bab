// Reverb listener: EAX 1.0, I3DL2 and EAX 2.0 listener parameters reduced
// to the processor's parameter block.
#include "ReverbListener.h"

#include "EngineAlloc.h"
#include "ReverbProcessor.h"

#include <cmath>
#include <cstring>

namespace {

template <typename T>
T Clamp(T v, T lo, T hi)
{
    // NaN compares false both ways and ends at the low bound.
    if (!(v >= lo))
        return lo;
    return v > hi ? hi : v;
}

ULONG ClampEnvironment(ULONG index) { return index < kReverbEnvironmentCount ? index : kReverbEnvironmentCount - 1; }

float DecayHFLimit(float air, ULONG flags) { return (flags & 0x20) ? 20.0f * std::pow(10.0f, air / 10.0f) : 20.0f; }

// The size derived from I3DL2 density and decay time.
float DensitySize(float density, float decay)
{
    return Clamp((2.0f - density * 0.01f) * (decay - 1.0f) * 5.0f, 1.0f, 60.0f);
}

}  // namespace

void* CReverbListener::operator new(std::size_t bytes) noexcept { return EngineAlloc(bytes); }
void CReverbListener::operator delete(void* p) noexcept { EngineFree(p); }

CReverbListener::CReverbListener(I3DL2_LISTENER_RECORD* savedRecord) : m_Saved(savedRecord)
{
    ResetParameterBlock();
    m_Application = kI3DL2DefaultEnvironment;
    m_PendingEnvironment = kI3DL2DefaultEnvironment;
    m_Mode = kReverbModeI3DL2;
    ResetEax2();
    m_Mode = kReverbModeI3DL2;
    m_Eax2Committed = 0;
}

CReverbListener::~CReverbListener()
{
    while (m_Sources) {
        SourceLink* link = m_Sources;
        m_Sources = link->Next;
        link->Source->DetachListener();
        EngineFree(link);
    }
}

LONG CReverbListener::AttachProcessor(CReverbProcessor* processor)
{
    m_Processor = processor;
    ResetParameterBlock();
    return 1;
}

VOID CReverbListener::ResetParameterBlock()
{
    std::memset(&m_Block, 0, sizeof(m_Block));
    m_Block.DecayHFLimit = 20.0f;
    m_Block.HFReference = 5000.0f;
    m_ProcessorDirty = kReverbDirtyAll;
}

LONG CReverbListener::AddSource(CReverbSource* source)
{
    auto* link = static_cast<SourceLink*>(EngineAlloc(sizeof(SourceLink)));
    if (!link)
        return 0;
    link->Source = source;
    link->Next = m_Sources;
    m_Sources = link;
    return 1;
}

VOID CReverbListener::RemoveSource(CReverbSource* source)
{
    for (SourceLink** at = &m_Sources; *at; at = &(*at)->Next) {
        if ((*at)->Source == source) {
            SourceLink* link = *at;
            *at = link->Next;
            EngineFree(link);
            return;
        }
    }
}

ULONG CReverbListener::SourceCount() const
{
    ULONG n = 0;
    for (const SourceLink* l = m_Sources; l; l = l->Next)
        ++n;
    return n;
}

VOID CReverbListener::PushParameters()
{
    if (m_ProcessorDirty && m_Processor)
        m_Processor->SetParameters(&m_Block, &m_ProcessorDirty);
}

VOID CReverbListener::ResetUnlessExternal()
{
    if (!m_External)
        ResetParameterBlock();
}

// ---- I3DL2 ----

VOID CReverbListener::SetEnvironmentRecord(const I3DL2_LISTENER_RECORD* record, LONG external)
{
    if (!record)
        return;
    m_PendingEnvironment = *record;
    m_External = external;
    m_EnvironmentPending = 1;
    ResetParameterBlock();
}

VOID CReverbListener::ClearPending()
{
    m_EnvironmentPending = 0;
    m_I3DL2Dirty = 0;
}

VOID CReverbListener::SetI3DL2Parameters(const I3DL2_LISTENER_RECORD* record)
{
    if (!record)
        return;
    m_Application = *record;
    m_I3DL2Dirty = 0xFFF;
    ResetUnlessExternal();
}

VOID CReverbListener::ApplyI3DL2Fields(I3DL2_LISTENER_RECORD* r, ULONG dirty)
{
    if (dirty & 0x1) {
        r->lRoom = Clamp<LONG>(r->lRoom, -10000, 0);
        m_Block.Room = r->lRoom;
        m_ProcessorDirty |= 0x1;
    }
    if (dirty & 0x2) {
        r->lRoomHF = Clamp<LONG>(r->lRoomHF, -10000, 0);
        m_Block.RoomHF = r->lRoomHF;
        m_ProcessorDirty |= 0x2;
    }
    if (dirty & 0x4) {
        r->flRoomRolloffFactor = Clamp(r->flRoomRolloffFactor, 0.0f, 10.0f);
        m_Block.RoomRolloff = r->flRoomRolloffFactor;
        m_ProcessorDirty |= 0x4;
    }
    if (dirty & 0x8) {
        r->flDecayTime = Clamp(r->flDecayTime, 0.1f, 20.0f);
        m_Block.DecayTime = r->flDecayTime;
        m_Block.Size = DensitySize(Clamp(r->flDensity, 0.0f, 100.0f), r->flDecayTime);
        m_ProcessorDirty |= 0x408;
    }
    if (dirty & 0x10) {
        r->flDecayHFRatio = Clamp(r->flDecayHFRatio, 0.1f, 2.0f);
        m_Block.DecayHFRatio = r->flDecayHFRatio;
        m_ProcessorDirty |= 0x10;
    }
    if (dirty & 0x20) {
        r->lReflections = Clamp<LONG>(r->lReflections, -10000, 1000);
        m_Block.Reflections = r->lReflections;
        m_ProcessorDirty |= 0x40;
    }
    if (dirty & 0x40) {
        r->flReflectionsDelay = Clamp(r->flReflectionsDelay, 0.0f, 0.3f);
        m_Block.ReflectionsDelay = r->flReflectionsDelay;
        m_ProcessorDirty |= 0x80;
    }
    if (dirty & 0x80) {
        r->lReverb = Clamp<LONG>(r->lReverb, -10000, 2000);
        m_Block.Reverb = r->lReverb;
        m_ProcessorDirty |= 0x100;
    }
    if (dirty & 0x100) {
        r->flReverbDelay = Clamp(r->flReverbDelay, 0.0f, 0.1f);
        m_Block.ReverbDelay = r->flReverbDelay;
        m_ProcessorDirty |= 0x200;
    }
    if (dirty & 0x200) {
        r->flDiffusion = Clamp(r->flDiffusion, 0.0f, 100.0f);
        m_Block.Diffusion = r->flDiffusion * 0.01f;
        m_ProcessorDirty |= 0x800;
    }
    if (dirty & 0x400) {
        r->flDensity = Clamp(r->flDensity, 0.0f, 100.0f);
        m_Block.Size = DensitySize(r->flDensity, Clamp(r->flDecayTime, 0.1f, 20.0f));
        m_ProcessorDirty |= 0x400;
    }
    if (dirty & 0x800) {
        r->flHFReference = Clamp(r->flHFReference, 20.0f, 20000.0f);
        m_Block.HFReference = r->flHFReference;
        m_ProcessorDirty |= 0x2000;
    }
}

VOID CReverbListener::ApplyI3DL2Parameters()
{
    ApplyI3DL2Fields(&m_Application, m_I3DL2Dirty);
    m_I3DL2Dirty = 0;
    ReadEax1FromBlock();
}

VOID CReverbListener::ApplyEnvironmentRecord()
{
    ApplyI3DL2Fields(&m_PendingEnvironment, 0xFFF);
    m_ProcessorDirty = kReverbDirtyAll;
    m_EnvironmentPending = 0;
    m_Application = m_PendingEnvironment;
    if (m_Saved)
        *m_Saved = m_Application;
    ReadEax1FromBlock();
}

VOID CReverbListener::PublishI3DL2()
{
    I3DL2_LISTENER_RECORD& r = m_Application;
    r.lRoom = m_Block.Room;
    r.lRoomHF = m_Block.RoomHF;
    r.flRoomRolloffFactor = m_Block.RoomRolloff;
    r.flDecayTime = m_Block.DecayTime;
    r.flDecayHFRatio = m_Block.DecayHFRatio;
    r.lReflections = m_Block.Reflections;
    r.flReflectionsDelay = m_Block.ReflectionsDelay;
    r.lReverb = m_Block.Reverb;
    r.flReverbDelay = m_Block.ReverbDelay;
    r.flDiffusion = m_Block.Diffusion * 100.0f;
    r.flHFReference = m_Block.HFReference;
    if (m_Saved)
        *m_Saved = r;
}

VOID CReverbListener::ResetForApplication()
{
    m_Mode = kReverbModeI3DL2;
    m_Application = kI3DL2DefaultEnvironment;
    m_I3DL2Dirty = 0xFFF;
    ResetUnlessExternal();
}

VOID CReverbListener::ResetForGlobalReverb()
{
    m_Mode = kReverbModeGlobal;
    m_Application = kI3DL2DefaultEnvironment;
    m_I3DL2Dirty = 0xFFF;
    ResetUnlessExternal();
}

VOID CReverbListener::Update()
{
    if (m_EnvironmentPending)
        ApplyEnvironmentRecord();
    if (!m_External && m_I3DL2Dirty)
        ApplyI3DL2Parameters();
    UpdateEax1();
}

// ---- EAX 1.0 ----

VOID CReverbListener::SetEax1All(ULONG environment, float volume, float decayTime, float damping)
{
    m_Eax1Environment = ClampEnvironment(environment);
    m_Eax1Volume = Clamp(volume, 0.0f, 1.0f);
    m_Eax1Decay = Clamp(decayTime, 0.1f, 20.0f);
    m_Eax1Damping = Clamp(damping, 0.0f, 2.0f);
    m_Eax1Dirty = 0xF;
    ResetUnlessExternal();
}

VOID CReverbListener::SetEax1Environment(ULONG index)
{
    // The index comes from the application: clamp before the tables are read.
    m_Eax1Environment = ClampEnvironment(index);
    m_Eax1Volume = kEax1Volumes[m_Eax1Environment];
    m_Eax1Decay = kEax1Environments[m_Eax1Environment].DecayTime;
    m_Eax1Damping = kEax1Environments[m_Eax1Environment].DecayHFRatio;
    // The environment replaces values set before it.
    m_Eax1Dirty = (m_Eax1Dirty & ~0xEu) | 0x1;
}

VOID CReverbListener::SetEax1Volume(float volume)
{
    m_Eax1Volume = Clamp(volume, 0.0f, 1.0f);
    m_Eax1Dirty |= 0x2;
}

VOID CReverbListener::SetEax1DecayTime(float decay)
{
    m_Eax1Decay = Clamp(decay, 0.1f, 20.0f);
    m_Eax1Dirty |= 0x4;
}

VOID CReverbListener::SetEax1Damping(float damping)
{
    m_Eax1Damping = Clamp(damping, 0.0f, 2.0f);
    m_Eax1Dirty |= 0x8;
}

VOID CReverbListener::ApplyEax1()
{
    if (m_Eax1Dirty & 0x1) {
        m_Eax1Environment = ClampEnvironment(m_Eax1Environment);
        m_Block = kEax1Environments[m_Eax1Environment];
        // Values given with the environment (SetEax1All) win over its row.
        if (!(m_Eax1Dirty & 0x2))
            m_Eax1Volume = std::pow(10.0f, static_cast<float>(m_Block.Room) / 2000.0f);
        if (!(m_Eax1Dirty & 0x4))
            m_Eax1Decay = m_Block.DecayTime;
        if (!(m_Eax1Dirty & 0x8))
            m_Eax1Damping = m_Block.DecayHFRatio;
        m_ProcessorDirty |= 0x1FFFF;
        m_Eax1Dirty |= 0xE;
    }
    if (m_Eax1Dirty & 0x2) {
        m_Eax1Volume = Clamp(m_Eax1Volume, 0.0f, 1.0f);
        m_Block.Room = m_Eax1Volume > 0.0f ? ReverbNearest(2000.0 * std::log10(m_Eax1Volume)) : -10000;
        if (m_Block.Room < -10000)
            m_Block.Room = -10000;
        m_ProcessorDirty |= 0x1;
    }
    if (m_Eax1Dirty & 0x4) {
        m_Block.DecayTime = Clamp(m_Eax1Decay, 0.1f, 20.0f);
        m_ProcessorDirty |= 0x8;
    }
    if (m_Eax1Dirty & 0x8) {
        m_Block.DecayHFRatio = Clamp(m_Eax1Damping, 0.0f, 2.0f);
        m_ProcessorDirty |= 0x10;
    }
    m_Eax1Dirty = 0;
}

VOID CReverbListener::ReadEax1FromBlock()
{
    m_Eax1Volume = std::pow(10.0f, static_cast<float>(m_Block.Room) / 2000.0f);
    m_Eax1Decay = m_Block.DecayTime;
    m_Eax1Damping = m_Block.DecayHFRatio;
}

VOID CReverbListener::ResetEax1Listener()
{
    m_Mode = kReverbModeEax1;
    m_Eax1Environment = 0;
    m_Eax1Volume = 0.5f;
    m_Eax1Decay = 1.49f;
    m_Eax1Damping = 0.83f;
    m_Eax1Dirty |= 0x1;
}

VOID CReverbListener::UpdateEax1()
{
    if (!m_External && m_Eax1Dirty)
        ApplyEax1();
    PushParameters();
}

// ---- EAX 2.0 ----

VOID CReverbListener::TakeEax2BaseValues()
{
    m_BaseDecay = m_Eax2.flDecayTime;
    m_BaseReflections = m_Eax2.lReflections;
    m_BaseReflectionsDelay = m_Eax2.flReflectionsDelay;
    m_BaseReverb = m_Eax2.lReverb;
    m_BaseReverbDelay = m_Eax2.flReverbDelay;
    m_BaseSize = m_Eax2.flEnvironmentSize;
}

// Each field is range-checked as it is stored (clamped: listener values are
// never refused).
VOID CReverbListener::SetRoom(const LONG* v)
{
    if (!v)
        return;
    m_Eax2.lRoom = Clamp<LONG>(*v, -10000, 0);
    m_Eax2Pending |= kEax2Room;
}
VOID CReverbListener::SetRoomHF(const LONG* v)
{
    if (!v)
        return;
    m_Eax2.lRoomHF = Clamp<LONG>(*v, -10000, 0);
    m_Eax2Pending |= kEax2RoomHF;
}
VOID CReverbListener::SetRoomRolloffFactor(const float* v)
{
    if (!v)
        return;
    m_Eax2.flRoomRolloffFactor = Clamp(*v, 0.0f, 10.0f);
    m_Eax2Pending |= kEax2RoomRolloff;
}
VOID CReverbListener::SetDecayTime(const float* v)
{
    if (!v)
        return;
    m_Eax2.flDecayTime = Clamp(*v, 0.1f, 20.0f);
    m_Eax2Pending |= kEax2DecayTime;
    TakeEax2BaseValues();
}
VOID CReverbListener::SetDecayHFRatio(const float* v)
{
    if (!v)
        return;
    m_Eax2.flDecayHFRatio = Clamp(*v, 0.1f, 2.0f);
    m_Eax2Pending |= kEax2DecayHFRatio;
}
VOID CReverbListener::SetReflections(const LONG* v)
{
    if (!v)
        return;
    m_Eax2.lReflections = Clamp<LONG>(*v, -10000, 1000);
    m_Eax2Pending |= kEax2Reflections;
    TakeEax2BaseValues();
}
VOID CReverbListener::SetReflectionsDelay(const float* v)
{
    if (!v)
        return;
    m_Eax2.flReflectionsDelay = Clamp(*v, 0.0f, 0.3f);
    m_Eax2Pending |= kEax2ReflectionsDelay;
    TakeEax2BaseValues();
}
VOID CReverbListener::SetReverb(const LONG* v)
{
    if (!v)
        return;
    m_Eax2.lReverb = Clamp<LONG>(*v, -10000, 2000);
    m_Eax2Pending |= kEax2Reverb;
    TakeEax2BaseValues();
}
VOID CReverbListener::SetReverbDelay(const float* v)
{
    if (!v)
        return;
    m_Eax2.flReverbDelay = Clamp(*v, 0.0f, 0.1f);
    m_Eax2Pending |= kEax2ReverbDelay;
    TakeEax2BaseValues();
}
VOID CReverbListener::SetEnvironment(const ULONG* index)
{
    if (!index)
        return;
    // Clamped before the row is read.
    const ULONG env = ClampEnvironment(*index);
    const REVERB_PARAMETER_BLOCK& row = kEax2Environments[env];
    m_Eax2.dwEnvironment = env;
    m_Eax2.lRoom = row.Room;
    m_Eax2.lRoomHF = row.RoomHF;
    m_Eax2.flRoomRolloffFactor = row.RoomRolloff;
    m_Eax2.flDecayTime = row.DecayTime;
    m_Eax2.flDecayHFRatio = row.DecayHFRatio;
    m_Eax2.lReflections = row.Reflections;
    m_Eax2.flReflectionsDelay = row.ReflectionsDelay;
    m_Eax2.lReverb = row.Reverb;
    m_Eax2.flReverbDelay = row.ReverbDelay;
    m_Eax2.flEnvironmentSize = row.Size;
    m_Eax2.flEnvironmentDiffusion = row.Diffusion;
    m_Eax2.flAirAbsorptionHF = row.AirAbsorptionHF;
    m_Eax2.dwFlags = row.Flags;
    m_Eax2Pending |= kEax2Environment;
    TakeEax2BaseValues();
}
VOID CReverbListener::SetEnvironmentSize(const float* size)
{
    if (!size)
        return;
    m_Eax2.flEnvironmentSize = *size;
    if (m_Eax2.dwFlags & 0x1F)
        ApplyEnvironmentSize();
    else
        m_Eax2.flEnvironmentSize = std::isfinite(*size) ? Clamp(*size, 1.0f, 100.0f) : 7.5f;
    m_Eax2Pending |= kEax2EnvironmentSize;
}
VOID CReverbListener::SetEnvironmentDiffusion(const float* v)
{
    if (!v)
        return;
    m_Eax2.flEnvironmentDiffusion = Clamp(*v, 0.0f, 1.0f);
    m_Eax2Pending |= kEax2Diffusion;
}
VOID CReverbListener::SetAirAbsorptionHF(const float* v)
{
    if (!v)
        return;
    m_Eax2.flAirAbsorptionHF = Clamp(*v, -100.0f, 0.0f);
    m_Eax2Pending |= kEax2AirAbsorption;
}
VOID CReverbListener::SetFlags(const ULONG* v)
{
    if (!v)
        return;
    m_Eax2.dwFlags = *v;
    m_Eax2Pending |= kEax2Flags;
}

VOID CReverbListener::SetAllParameters(const EAX2_LISTENER_RECORD* record)
{
    if (!record)
        return;
    EAX2_LISTENER_RECORD r = *record;
    r.lRoom = Clamp<LONG>(r.lRoom, -10000, 0);
    r.lRoomHF = Clamp<LONG>(r.lRoomHF, -10000, 0);
    r.flRoomRolloffFactor = Clamp(r.flRoomRolloffFactor, 0.0f, 10.0f);
    r.flDecayTime = Clamp(r.flDecayTime, 0.1f, 20.0f);
    r.flDecayHFRatio = Clamp(r.flDecayHFRatio, 0.1f, 2.0f);
    r.lReflections = Clamp<LONG>(r.lReflections, -10000, 1000);
    r.flReflectionsDelay = Clamp(r.flReflectionsDelay, 0.0f, 0.3f);
    r.lReverb = Clamp<LONG>(r.lReverb, -10000, 2000);
    r.flReverbDelay = Clamp(r.flReverbDelay, 0.0f, 0.1f);
    r.dwEnvironment = ClampEnvironment(r.dwEnvironment);
    r.flEnvironmentSize = std::isfinite(r.flEnvironmentSize) ? Clamp(r.flEnvironmentSize, 1.0f, 100.0f) : 7.5f;
    r.flEnvironmentDiffusion = Clamp(r.flEnvironmentDiffusion, 0.0f, 1.0f);
    r.flAirAbsorptionHF = Clamp(r.flAirAbsorptionHF, -100.0f, 0.0f);
    m_Eax2 = r;
    m_Eax2Pending |= 0x3FFF;
    TakeEax2BaseValues();
    ResetUnlessExternal();
}

VOID CReverbListener::CommitDeferredSettings()
{
    m_Eax2Committed |= m_Eax2Pending;
    m_Eax2Pending = 0;
}

VOID CReverbListener::ApplyEnvironmentSize()
{
    float size = m_Eax2.flEnvironmentSize;
    if (!std::isfinite(size))
        size = 7.5f;
    size = Clamp(size, 1.0f, 100.0f);
    m_Eax2.flEnvironmentSize = size;
    // The base size divides and is taken the log of: keep it in range too.
    float base = m_BaseSize;
    if (!std::isfinite(base))
        base = 7.5f;
    base = Clamp(base, 1.0f, 100.0f);
    m_BaseSize = base;
    const float ratio = size / base;
    const LONG mB = ReverbNearest(2000.0 * std::log10(static_cast<double>(base) / size));
    const ULONG flags = m_Eax2.dwFlags;
    if (flags & 0x1) {
        m_Eax2.flDecayTime = Clamp(ratio * m_BaseDecay, 0.1f, 20.0f);
        m_Eax2Pending |= kEax2DecayTime;
    }
    if (flags & 0x2) {
        m_Eax2.lReflections = Clamp<LONG>(mB + m_BaseReflections, -10000, 1000);
        m_Eax2Pending |= kEax2Reflections;
    }
    if (flags & 0x4) {
        m_Eax2.flReflectionsDelay = Clamp(ratio * m_BaseReflectionsDelay, 0.0f, 0.3f);
        m_Eax2Pending |= kEax2ReflectionsDelay;
    }
    if (flags & 0x8) {
        m_Eax2.lReverb = Clamp<LONG>(mB + m_BaseReverb, -10000, 2000);
        m_Eax2Pending |= kEax2Reverb;
    }
    if (flags & 0x10) {
        m_Eax2.flReverbDelay = Clamp(ratio * m_BaseReverbDelay, 0.0f, 0.1f);
        m_Eax2Pending |= kEax2ReverbDelay;
    }
}

VOID CReverbListener::ApplyEax2()
{
    const ULONG bits = m_Eax2Committed;
    EAX2_LISTENER_RECORD& r = m_Eax2;
    if (bits & kEax2Environment) {
        r.dwEnvironment = ClampEnvironment(r.dwEnvironment);
        m_Block = kEax2Environments[r.dwEnvironment];
        m_ProcessorDirty |= 0x1FFFF;
    }
    if (bits & kEax2Room) {
        r.lRoom = Clamp<LONG>(r.lRoom, -10000, 0);
        m_Block.Room = r.lRoom;
        m_ProcessorDirty |= 0x1;
    }
    if (bits & kEax2RoomHF) {
        r.lRoomHF = Clamp<LONG>(r.lRoomHF, -10000, 0);
        m_Block.RoomHF = r.lRoomHF;
        m_ProcessorDirty |= 0x2;
    }
    if (bits & kEax2RoomRolloff) {
        r.flRoomRolloffFactor = Clamp(r.flRoomRolloffFactor, 0.0f, 10.0f);
        m_Block.RoomRolloff = r.flRoomRolloffFactor;
        m_ProcessorDirty |= 0x4;
    }
    if (bits & kEax2DecayTime) {
        r.flDecayTime = Clamp(r.flDecayTime, 0.1f, 20.0f);
        m_Block.DecayTime = r.flDecayTime;
        m_ProcessorDirty |= 0x8;
    }
    if (bits & kEax2DecayHFRatio) {
        r.flDecayHFRatio = Clamp(r.flDecayHFRatio, 0.1f, 2.0f);
        m_Block.DecayHFRatio = r.flDecayHFRatio;
        m_ProcessorDirty |= 0x10;
    }
    if (bits & kEax2Reflections) {
        r.lReflections = Clamp<LONG>(r.lReflections, -10000, 1000);
        m_Block.Reflections = r.lReflections;
        m_ProcessorDirty |= 0x40;
    }
    if (bits & kEax2ReflectionsDelay) {
        r.flReflectionsDelay = Clamp(r.flReflectionsDelay, 0.0f, 0.3f);
        m_Block.ReflectionsDelay = r.flReflectionsDelay;
        m_ProcessorDirty |= 0x80;
    }
    if (bits & kEax2Reverb) {
        r.lReverb = Clamp<LONG>(r.lReverb, -10000, 2000);
        m_Block.Reverb = r.lReverb;
        m_ProcessorDirty |= 0x100;
    }
    if (bits & kEax2ReverbDelay) {
        r.flReverbDelay = Clamp(r.flReverbDelay, 0.0f, 0.1f);
        m_Block.ReverbDelay = r.flReverbDelay;
        m_ProcessorDirty |= 0x200;
    }
    if (bits & kEax2EnvironmentSize) {
        r.flEnvironmentSize = std::isfinite(r.flEnvironmentSize) ? Clamp(r.flEnvironmentSize, 1.0f, 100.0f) : 7.5f;
        m_Block.Size = r.flEnvironmentSize;
        m_ProcessorDirty |= 0x400;
    }
    if (bits & kEax2Diffusion) {
        r.flEnvironmentDiffusion = Clamp(r.flEnvironmentDiffusion, 0.0f, 1.0f);
        m_Block.Diffusion = r.flEnvironmentDiffusion;
        m_ProcessorDirty |= 0x800;
    }
    if (bits & kEax2AirAbsorption) {
        r.flAirAbsorptionHF = Clamp(r.flAirAbsorptionHF, -100.0f, 0.0f);
        m_Block.AirAbsorptionHF = r.flAirAbsorptionHF;
        m_Block.DecayHFLimit = DecayHFLimit(r.flAirAbsorptionHF, r.dwFlags);
        m_ProcessorDirty |= 0x1020;
    }
    if (bits & kEax2Flags) {
        m_Block.Flags = r.dwFlags;
        m_Block.DecayHFLimit = DecayHFLimit(r.flAirAbsorptionHF, r.dwFlags);
        m_ProcessorDirty |= 0x10020;
    }
    m_Eax2Committed = 0;
    PublishI3DL2();
    ReadEax1FromBlock();
}

VOID CReverbListener::ResetEax2()
{
    m_Mode = kReverbModeEax2;
    m_Eax2 = {-1000, -100, 0.0f, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 0, 7.5f, 1.0f, -5.0f, 0x3F};
    TakeEax2BaseValues();
    m_Eax2Committed |= m_Eax2Pending | kEax2Environment;
    m_Eax2Pending = 0;
}

VOID CReverbListener::ApplyDeferred()
{
    if (!m_External && m_Eax2Committed)
        ApplyEax2();
    Update();
}

// ---- application state ----

VOID CReverbListener::SaveApplication(REVERB_APPLICATION_STATE* state) const
{
    state->Eax2 = m_Eax2;
    state->I3DL2 = m_Application;
    state->Eax1Environment = m_Eax1Environment;
    state->Eax1Volume = m_Eax1Volume;
    state->Eax1DecayTime = m_Eax1Decay;
    state->Eax1Damping = m_Eax1Damping;
}

VOID CReverbListener::RestoreApplication(const REVERB_APPLICATION_STATE& state, ULONG mode)
{
    switch (mode) {
    case kReverbModeEax1:
        SetEax1All(state.Eax1Environment, state.Eax1Volume, state.Eax1DecayTime, state.Eax1Damping);
        Update();
        break;
    case kReverbModeI3DL2:
        SetI3DL2Parameters(&state.I3DL2);
        Update();
        break;
    case kReverbModeEax2:
        SetAllParameters(&state.Eax2);
        CommitDeferredSettings();
        ApplyDeferred();
        break;
    default:
        break;
    }
}
