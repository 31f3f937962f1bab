// CReverbListener and CReverbSource: the environmental reverb's room and
// per-buffer parameters in the EAX 1.0, EAX 2.0 and I3DL2 models, reduced
// to the processor's parameter block and to a source's four levels (mB).
//
// Listener values are clamped, never refused; environment indices are
// clamped to 0..25 before a table is read. Source values out of range are
// refused with E_INVALIDARG.
#pragma once

#include "ReverbEnvironment.h"
#include "ReverbParameters.h"

#include <cstddef>

class CReverbProcessor;
class CReverbSource;
class CSourceFilterNode;

inline constexpr ULONG kReverbEnvironmentCount = 26;

// Listener modes (also the sources').
inline constexpr ULONG kReverbModeNone = 0;
inline constexpr ULONG kReverbModeEax1 = 1;
inline constexpr ULONG kReverbModeI3DL2 = 2;
inline constexpr ULONG kReverbModeGlobal = 4;
inline constexpr ULONG kReverbModeEax2 = 8;

// EAX 2.0 listener record (56 bytes).
struct EAX2_LISTENER_RECORD {
    LONG lRoom;
    LONG lRoomHF;
    float flRoomRolloffFactor;
    float flDecayTime;
    float flDecayHFRatio;
    LONG lReflections;
    float flReflectionsDelay;
    LONG lReverb;
    float flReverbDelay;
    ULONG dwEnvironment;
    float flEnvironmentSize;
    float flEnvironmentDiffusion;
    float flAirAbsorptionHF;
    ULONG dwFlags;
};
static_assert(sizeof(EAX2_LISTENER_RECORD) == 56);

// EAX 2.0 buffer record (52 bytes).
struct EAX2_BUFFER_RECORD {
    LONG lDirect;
    LONG lDirectHF;
    LONG lRoom;
    LONG lRoomHF;
    float flRoomRolloffFactor;
    LONG lObstruction;
    float flObstructionLFRatio;
    LONG lOcclusion;
    float flOcclusionLFRatio;
    float flOcclusionRoomRatio;
    LONG lOutsideVolumeHF;
    float flAirAbsorptionFactor;
    ULONG dwFlags;
};
static_assert(sizeof(EAX2_BUFFER_RECORD) == 52);

// I3DL2 buffer record (36 bytes).
struct I3DL2_BUFFER_RECORD {
    LONG lDirect;
    LONG lDirectHF;
    LONG lRoom;
    LONG lRoomHF;
    float flRoomRolloffFactor;
    LONG lObstruction;
    float flObstructionLFRatio;
    LONG lOcclusion;
    float flOcclusionLFRatio;
};
static_assert(sizeof(I3DL2_BUFFER_RECORD) == 36);

// Preset tables, environments 0..25 (Generic .. Psychotic).
extern const REVERB_PARAMETER_BLOCK kEax1Environments[kReverbEnvironmentCount];
extern const float kEax1Volumes[kReverbEnvironmentCount];
extern const REVERB_PARAMETER_BLOCK kEax2Environments[kReverbEnvironmentCount];

// EAX 2.0 listener field bits (bit n = field n of the record).
enum : ULONG {
    kEax2Room = 0x1,
    kEax2RoomHF = 0x2,
    kEax2RoomRolloff = 0x4,
    kEax2DecayTime = 0x8,
    kEax2DecayHFRatio = 0x10,
    kEax2Reflections = 0x20,
    kEax2ReflectionsDelay = 0x40,
    kEax2Reverb = 0x80,
    kEax2ReverbDelay = 0x100,
    kEax2Environment = 0x200,
    kEax2EnvironmentSize = 0x400,
    kEax2Diffusion = 0x800,
    kEax2AirAbsorption = 0x1000,
    kEax2Flags = 0x2000,
};

// An application's listener values of the three models, kept while the
// listener is rebuilt.
struct REVERB_APPLICATION_STATE {
    EAX2_LISTENER_RECORD Eax2;
    I3DL2_LISTENER_RECORD I3DL2;
    ULONG Eax1Environment;
    float Eax1Volume;
    float Eax1DecayTime;
    float Eax1Damping;
};

class CReverbListener {
public:
    // savedRecord: where applied I3DL2 environments are kept for the owner
    // (the driver context's saved record); may be null.
    explicit CReverbListener(I3DL2_LISTENER_RECORD* savedRecord = nullptr);
    ~CReverbListener();
    CReverbListener(const CReverbListener&) = delete;
    CReverbListener& operator=(const CReverbListener&) = delete;

    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* p) noexcept;

    // Base layer.
    LONG AttachProcessor(CReverbProcessor* processor);
    VOID ResetParameterBlock();
    LONG AddSource(CReverbSource* source);
    VOID RemoveSource(CReverbSource* source);
    VOID PushParameters();
    ULONG Mode() const { return m_Mode; }
    const REVERB_PARAMETER_BLOCK& Block() const { return m_Block; }
    ULONG ProcessorDirty() const { return m_ProcessorDirty; }
    CReverbProcessor* Processor() const { return m_Processor; }
    ULONG SourceCount() const;

    // I3DL2.
    VOID SetEnvironmentRecord(const I3DL2_LISTENER_RECORD* record, LONG external);
    VOID ClearPending();
    // An application model takes over from an external environment.
    VOID ReleaseExternal() { m_External = 0; }
    VOID SetI3DL2Parameters(const I3DL2_LISTENER_RECORD* record);
    const I3DL2_LISTENER_RECORD& I3DL2Parameters() const { return m_Application; }
    VOID ApplyI3DL2Parameters();
    VOID ApplyEnvironmentRecord();
    VOID PublishI3DL2();
    VOID ResetForApplication();
    VOID ResetForGlobalReverb();
    VOID Update();

    // EAX 1.0.
    VOID SetEax1All(ULONG environment, float volume, float decayTime, float damping);
    VOID SetEax1Environment(ULONG index);
    VOID SetEax1Volume(float volume);
    VOID SetEax1DecayTime(float decay);
    VOID SetEax1Damping(float damping);
    VOID ApplyEax1();
    VOID ReadEax1FromBlock();
    VOID ResetEax1Listener();
    VOID UpdateEax1();
    ULONG Eax1Environment() const { return m_Eax1Environment; }
    float Eax1Volume() const { return m_Eax1Volume; }
    float Eax1DecayTime() const { return m_Eax1Decay; }
    float Eax1Damping() const { return m_Eax1Damping; }

    // EAX 2.0 (deferred: a change is pending until CommitDeferredSettings).
    VOID SetRoom(const LONG* value);
    VOID SetRoomHF(const LONG* value);
    VOID SetRoomRolloffFactor(const float* value);
    VOID SetDecayTime(const float* value);
    VOID SetDecayHFRatio(const float* value);
    VOID SetReflections(const LONG* value);
    VOID SetReflectionsDelay(const float* value);
    VOID SetReverb(const LONG* value);
    VOID SetReverbDelay(const float* value);
    VOID SetEnvironment(const ULONG* index);
    VOID SetEnvironmentSize(const float* size);
    VOID SetEnvironmentDiffusion(const float* value);
    VOID SetAirAbsorptionHF(const float* value);
    VOID SetFlags(const ULONG* value);
    VOID SetAllParameters(const EAX2_LISTENER_RECORD* record);
    const EAX2_LISTENER_RECORD& Eax2Parameters() const { return m_Eax2; }
    VOID CommitDeferredSettings();
    VOID ApplyEnvironmentSize();
    VOID ApplyEax2();
    VOID ResetEax2();
    VOID ApplyDeferred();
    ULONG Eax2Pending() const { return m_Eax2Pending; }

    // The application's values, and their return into a listener of the
    // same model (applied at once: the caller holds the render gate).
    VOID SaveApplication(REVERB_APPLICATION_STATE* state) const;
    VOID RestoreApplication(const REVERB_APPLICATION_STATE& state, ULONG mode);

private:
    struct SourceLink {
        SourceLink* Next;
        CReverbSource* Source;
    };
    VOID TakeEax2BaseValues();
    VOID ResetUnlessExternal();
    // Applies the fields of `dirty` (I3DL2 bits) from `record`, clamping
    // each in place.
    VOID ApplyI3DL2Fields(I3DL2_LISTENER_RECORD* record, ULONG dirty);

    // Base.
    SourceLink* m_Sources = nullptr;
    CReverbProcessor* m_Processor = nullptr;
    REVERB_PARAMETER_BLOCK m_Block = {};
    ULONG m_ProcessorDirty = 0;
    ULONG m_Mode = kReverbModeNone;
    I3DL2_LISTENER_RECORD* m_Saved = nullptr;
    // EAX 1.0.
    ULONG m_Eax1Environment = 0;
    float m_Eax1Volume = 0.5f;
    float m_Eax1Decay = 1.49f;
    float m_Eax1Damping = 0.83f;
    LONG m_External = 0;
    ULONG m_Eax1Dirty = 0;
    // I3DL2.
    I3DL2_LISTENER_RECORD m_PendingEnvironment = {};
    LONG m_EnvironmentPending = 0;
    I3DL2_LISTENER_RECORD m_Application = {};
    ULONG m_I3DL2Dirty = 0;
    float m_RoomRolloffScale = 0.0f;
    // EAX 2.0.
    EAX2_LISTENER_RECORD m_Eax2 = {};
    float m_BaseDecay = 1.49f;
    LONG m_BaseReflections = -2602;
    float m_BaseReflectionsDelay = 0.007f;
    LONG m_BaseReverb = 200;
    float m_BaseReverbDelay = 0.011f;
    float m_BaseSize = 7.5f;
    ULONG m_Eax2Pending = 0;
    ULONG m_Eax2Committed = 0;
    float m_AirAbsorptionScale = 0.0f;
};

class CReverbSource {
public:
    // Joins the listener's list when one is given and the list node could
    // be allocated.
    explicit CReverbSource(CReverbListener* listener);
    virtual ~CReverbSource();
    CReverbSource(const CReverbSource&) = delete;
    CReverbSource& operator=(const CReverbSource&) = delete;

    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* p) noexcept;

    virtual VOID SetPan(LONG left, LONG right);
    // 0 (nothing changed) for a negative distance, else 1.
    virtual LONG SetDistance(float metres);
    virtual VOID ApplyLevels();
    virtual VOID SetConeOutsideFactor(float factor);

    LONG AttachNode(CSourceFilterNode* node);
    // Pushes the changed levels to the node: 1, or 0 when the node refused
    // a value (the rest stays dirty for the next call).
    LONG Apply();
    VOID PushToNode(LONG* refused);

    // EAX 1.0.
    HRESULT SetEax1ReverbMix(float mix);
    HRESULT SetEax1ReverbMix(const float* mix);
    HRESULT GetEax1ReverbMix(float* mix) const;
    VOID ResetEax1Source();
    // I3DL2.
    HRESULT SetParameters(const I3DL2_BUFFER_RECORD* record);
    HRESULT GetParameters(I3DL2_BUFFER_RECORD* record) const;
    VOID ResetParameters();
    // EAX 2.0 (pending until CommitEax2).
    HRESULT SetDirect(LONG v);
    HRESULT SetDirectHF(LONG v);
    HRESULT SetRoom(LONG v);
    HRESULT SetRoomHF(LONG v);
    HRESULT SetRoomRolloffFactor(float v);
    HRESULT SetObstruction(LONG v);
    HRESULT SetObstructionLFRatio(float v);
    HRESULT SetOcclusion(LONG v);
    HRESULT SetOcclusionLFRatio(float v);
    HRESULT SetOcclusionRoomRatio(float v);
    HRESULT SetOutsideVolumeHF(LONG v);
    HRESULT SetAirAbsorptionFactor(float v);
    HRESULT SetFlags(ULONG v);
    HRESULT SetAllEax2(const EAX2_BUFFER_RECORD* record);
    HRESULT GetAllEax2(EAX2_BUFFER_RECORD* record) const;
    VOID CommitEax2();
    HRESULT SetDirectionVector(const float* vector);
    VOID ResetEax2Source();

    ULONG Mode() const { return m_Mode; }
    ULONG Dirty() const { return m_Dirty; }
    LONG DirectLevel() const { return m_Direct; }
    LONG DirectHFLevel() const { return m_DirectHF; }
    LONG RoomLevel() const { return m_RoomLevel; }
    LONG RoomHFLevel() const { return m_RoomHFLevel; }
    float Distance() const { return m_Distance; }
    const float* Direction() const { return m_Direction; }
    CReverbListener* Listener() const { return m_Listener; }
    VOID DetachListener() { m_Listener = nullptr; }

private:
    VOID StoreApplied(const EAX2_BUFFER_RECORD& r, ULONG fields);
    // Base.
    LONG m_Direct = 0;
    LONG m_DirectHF = 0;
    LONG m_RoomLevel = -10000;
    LONG m_RoomHFLevel = 0;
    float m_Aux3 = 0.0f;
    float m_Aux4 = 0.0f;
    float m_Direction[3] = {};
    LONG m_RoomOffset1 = 0;
    LONG m_RoomOffset2 = 0;
    // The room gains last pushed and their levels: a 3D voice pushes them
    // every frame (with its direction), mostly unchanged.
    struct LEVEL_GAIN {
        LONG Known = 0;
        LONG Level = 0;  // mB
        float Gain = 0.0f;
    };
    LEVEL_GAIN m_RoomGain;
    LEVEL_GAIN m_SecondRoomGain;
    float m_HFReference = 5000.0f;
    float m_Aux1 = 0.0f;
    float m_Aux2 = 0.0f;
    float m_Distance = 0.0f;
    LONG m_Pan[2] = {0x7FFF, 0x7FFF};
    ULONG m_Dirty = 0x1FFF;
    CReverbListener* m_Listener = nullptr;
    CSourceFilterNode* m_Node = nullptr;
    ULONG m_Mode = kReverbModeNone;
    // EAX 1.0.
    float m_Mix = -1.0f;
    // Applied I3DL2 / EAX 2.0 values.
    EAX2_BUFFER_RECORD m_Applied = {};
    // EAX 2.0.
    EAX2_BUFFER_RECORD m_Pending = {};
    ULONG m_PendingDirty = 0;
    ULONG m_Eax2Flags = 0;
    float m_ConeOutsideFactor = 0.0f;
};
