// The global reverb of a render filter (effect-control id 4): an
// environment preset of three room sizes handed to the engine's
// IGlobalReverb, kept per stream as "GlobalReverb", "RoomSize" and
// "ReverbEnable", and the driver-wide "GlobalReverbNewMode" byte that
// selects the form a GET reports.
//
// Value: {flags, room size}. Flags: bits 0-7 the preset index (28: off in
// the plain form), bit 8 on / bit 9 off (the new form; both together are
// refused), bit 10 only switches the reporting form. A SET of an index
// past the presets is refused; a stored one (from an older driver or a
// hand edit) loads as reverb off.
#include "KernelLibWaveCyclic.h"

#include "ReverbListener.h"
#include "Settings.h"

namespace {

constexpr ULONG kPresetCount = 28;
constexpr ULONG kRoomSizes = 3;
constexpr ULONG kNewFormOn = 0x100;
constexpr ULONG kNewFormOff = 0x200;
constexpr ULONG kSwitchToNewForm = 0x400;
constexpr ULONG kIndexMask = 0xFF;
constexpr ULONG kApplyToMix = 2;
constexpr float kLongestDecay = 20.0f;
constexpr float kLongestReflectionsDelay = 0.3f;
constexpr float kLongestReverbDelay = 0.1f;

// Index 0 is silence at every size.
constexpr I3DL2_LISTENER_RECORD kSilence = {-10000, -10000, 0.0f, 0.1f, 0.5f, -10000, 0.02f, -10000, 0.001f,
                                            100.0f, 100.0f, 5000.0f};

struct PresetRow {
    ULONG Index;
    ULONG Size;
    I3DL2_LISTENER_RECORD Record;
};

// Measured rows of the preset tables; the other rows follow the engine's
// environment presets (below).
constexpr PresetRow kMeasuredRows[] = {
    {1, 0, {-1000, -100, 0.0f, 0.755f, 0.83f, -889, 0.01f, 790, 0.015f, 100.0f, 100.0f, 5000.0f}},
    {1, 1, {-1000, -100, 0.0f, 1.49f, 0.83f, -1479, 0.02f, 200, 0.03f, 100.0f, 100.0f, 5000.0f}},
    {1, 2, {-1000, -100, 0.0f, 3.246f, 0.83f, -2155, 0.044f, -476, 0.065f, 100.0f, 100.0f, 5000.0f}},
    {4, 1, {-1000, -200, 0.0f, 1.49f, 0.6f, 400, 0.007f, 700, 0.011f, 100.0f, 60.0f, 5000.0f}},
    {11, 1, {-1000, -1200, 0.0f, 12.15f, 0.23f, -100, 0.13f, 250, 0.05f, 10.0f, 100.0f, 5000.0f}},
    {22, 1, {-1000, -1200, 0.0f, 3.0f, 0.14f, 329, 0.005f, 600, 0.007f, 80.0f, 60.0f, 5000.0f}},
    {27, 1, {-1000, -300, 0.0f, 2.0f, 0.59f, -1219, 0.007f, 441, 0.011f, 20.0f, 100.0f, 5000.0f}},
};

float Bounded(float value, float limit) { return value > limit ? limit : value; }

// A preset of a size: a measured row when there is one, else the engine's
// environment preset of that index (1-based) at the medium size, half the
// decay and delays for the small room and twice them for the large one.
I3DL2_LISTENER_RECORD Preset(ULONG index, ULONG size)
{
    if (index == 0 || index >= kPresetCount || size >= kRoomSizes)
        return kSilence;
    for (const PresetRow& row : kMeasuredRows)
        if (row.Index == index && row.Size == size)
            return row.Record;
    I3DL2_LISTENER_RECORD record = {};
    const ULONG source = index - 1 < kReverbEnvironmentCount ? index - 1 : kReverbEnvironmentCount - 1;
    const REVERB_PARAMETER_BLOCK& p = kEax2Environments[source];
    const float scale = size == 0 ? 0.5f : size == 2 ? 2.0f : 1.0f;
    record.lRoom = -1000;
    record.lRoomHF = p.RoomHF;
    record.flRoomRolloffFactor = 0.0f;
    record.flDecayTime = Bounded(p.DecayTime * scale, kLongestDecay);
    record.flDecayHFRatio = p.DecayHFRatio;
    record.lReflections = p.Reflections;
    record.flReflectionsDelay = Bounded(p.ReflectionsDelay * scale, kLongestReflectionsDelay);
    record.lReverb = p.Reverb;
    record.flReverbDelay = Bounded(p.ReverbDelay * scale, kLongestReverbDelay);
    record.flDiffusion = p.Diffusion * 100.0f;
    record.flDensity = 100.0f;
    record.flHFReference = 5000.0f;
    return record;
}

// One byte for every render filter of the driver.
UCHAR g_NewMode = 0;

}  // namespace

VOID CKernelLibWaveCyclic::LoadGlobalReverb()
{
    if (!m_GlobalReverb)
        return;
    PDEVICE_OBJECT device = m_AudioHal->GetDeviceObject();
    ULONG index = 1;
    if (!NT_SUCCESS(AccessIndexedSetting(device, SettingRead, &index, sizeof(index), u"GlobalReverb",
                                         SettingsIndex())))
        index = 1;
    g_NewMode = 0;
    ULONG room = 0;
    if (!NT_SUCCESS(AccessIndexedSetting(device, SettingRead, &room, sizeof(room), u"RoomSize", SettingsIndex())) ||
        room >= kRoomSizes)
        room = 0;
    UCHAR on = 0;
    if (!NT_SUCCESS(AccessIndexedSetting(device, SettingRead, &on, sizeof(on), u"ReverbEnable", SettingsIndex())))
        on = 0;
    m_ReverbIndex = index;
    m_RoomSize = room;
    m_ReverbOn = on ? 1 : 0;
    ApplyGlobalReverb();
    LONG levels[2] = {};
    if (NT_SUCCESS(AccessIndexedSetting(device, SettingRead, levels, sizeof(levels), u"ReverbLevel", SettingsIndex())))
        m_GlobalReverb->SetReverbLevel(levels[0], levels[1]);
    else
        m_GlobalReverb->SetReverbLevel(0, 0);
    UCHAR newMode = 0;
    if (NT_SUCCESS(AccessSetting(device, SettingRead, nullptr, u"GlobalReverbNewMode", REG_BINARY, &newMode, sizeof(newMode))))
        g_NewMode = newMode ? 1 : 0;
}

VOID CKernelLibWaveCyclic::ApplyGlobalReverb()
{
    if (!m_GlobalReverb)
        return;
    ULONG index = m_ReverbIndex;
    ULONG flags = kApplyToMix;
    if (index >= kPresetCount || !m_ReverbOn) {
        m_ReverbOn = 0;
        index = 0;
        flags = 0;
    }
    const I3DL2_LISTENER_RECORD record = Preset(index, m_RoomSize);
    m_GlobalReverb->SetGlobalReverb(&record, flags);
}

NTSTATUS CKernelLibWaveCyclic::PropertyGlobalReverb(ULONG verb, ULONG* value)
{
    if (!value || !m_GlobalReverb)
        return STATUS_INVALID_PARAMETER;
    const ULONG flags = value[0];
    if ((flags & (kNewFormOn | kNewFormOff)) == (kNewFormOn | kNewFormOff))
        return STATUS_INVALID_PARAMETER;
    PDEVICE_OBJECT device = m_AudioHal->GetDeviceObject();
    auto writeNewMode = [&]() {
        AccessSetting(device, SettingWrite, nullptr, u"GlobalReverbNewMode", REG_BINARY, &g_NewMode, sizeof(g_NewMode));
    };
    if (verb == kPropertyVerbGet) {
        if (g_NewMode)
            value[0] = m_ReverbIndex + (m_ReverbOn ? kNewFormOn : kNewFormOff);
        else
            value[0] = m_ReverbOn ? m_ReverbIndex : kPresetCount;
        value[1] = m_RoomSize;
        return STATUS_SUCCESS;
    }
    if (verb != kPropertyVerbSet)
        return STATUS_INVALID_PARAMETER;
    const ULONG room = value[1];
    // An index past the presets would switch reverb off while reporting
    // success: refused, and nothing changes (index 28 of the new form is
    // the one refusal that does clear the reporting form).
    const BOOLEAN newForm = (flags & (kNewFormOn | kNewFormOff)) != 0;
    if (!(flags & kSwitchToNewForm) && (newForm ? (flags & kIndexMask) > kPresetCount : flags > kPresetCount))
        return STATUS_INVALID_PARAMETER;
    g_NewMode = 0;
    if (flags & kSwitchToNewForm) {
        g_NewMode = 1;
        writeNewMode();
        return STATUS_SUCCESS;
    }
    // No preset table beyond the large room: refused, nothing changes.
    if (room >= kRoomSizes)
        return STATUS_INVALID_PARAMETER;
    const LONG index = SettingsIndex();
    if (newForm) {
        if ((flags & kIndexMask) == kPresetCount)
            return STATUS_INVALID_PARAMETER;
        g_NewMode = 1;
        m_ReverbIndex = flags & kIndexMask;
        m_RoomSize = room;
        m_ReverbOn = (flags & kNewFormOn) ? 1 : 0;
        AccessIndexedSetting(device, SettingWrite, &m_ReverbIndex, sizeof(m_ReverbIndex), u"GlobalReverb", index);
        AccessIndexedSetting(device, SettingWrite, &m_ReverbOn, sizeof(m_ReverbOn), u"ReverbEnable", index);
        AccessIndexedSetting(device, SettingWrite, &m_RoomSize, sizeof(m_RoomSize), u"RoomSize", index);
        ApplyGlobalReverb();
        writeNewMode();
        return STATUS_SUCCESS;
    }
    if (flags == m_ReverbIndex && room == m_RoomSize && flags != 0) {
        writeNewMode();
        return STATUS_SUCCESS;
    }
    if (flags == kPresetCount) {
        m_ReverbOn = 0;
    } else {
        // 0 while off switches on with the previous environment.
        const BOOLEAN keep = flags == 0 && !m_ReverbOn && m_ReverbIndex != kPresetCount;
        m_ReverbOn = 1;
        if (!keep) {
            m_ReverbIndex = flags;
            AccessIndexedSetting(device, SettingWrite, &m_ReverbIndex, sizeof(m_ReverbIndex), u"GlobalReverb", index);
        }
    }
    m_RoomSize = room;
    AccessIndexedSetting(device, SettingWrite, &m_ReverbOn, sizeof(m_ReverbOn), u"ReverbEnable", index);
    AccessIndexedSetting(device, SettingWrite, &m_RoomSize, sizeof(m_RoomSize), u"RoomSize", index);
    ApplyGlobalReverb();
    writeNewMode();
    return STATUS_SUCCESS;
}
