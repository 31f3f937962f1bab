/*
 * Connects the microphone effect settings of a capture stream to the voice changer that its engine
 * makes. Create fetches the IMagicSound interface first, since Load and the methods after it call
 * through Sound() without a check. Load restores mode, preset, gain and switches, and Follow then
 * enables or disables the voice changer according to Wanted. SetValue stores a switch or a mode
 * only after the voice changer accepted it, while GetValue answers from the kept members.
 */
#include "MicEffectProperty.h"

#include "CapabilityRecord.h"

#include <cstring>

namespace {

struct MIC_EFFECT_RECORD {
    ULONG Item;
    LONG Value;
};
// SetValue and GetValue copy exactly this many bytes from and to the caller's buffer, so the
// layout must not change.
static_assert(sizeof(MIC_EFFECT_RECORD) == 8);

// Registry values in the table's row.
enum MIC_EFFECT_VALUE : ULONG {
    MicEffectModeValue = 0,
    MagicVoiceModeValue = 1,
    // These are row indexes, not item numbers: the echo gain is item 3 but value 2.
    MicEchoGainValue = 2,
    EnableMagicVoiceValue = 3,
    EnableMicEchoValue = 4,
    EnableMicEffectValue = 5,
};

constexpr ULONG kDefaultPreset = 1;

const EFFECT_VALUE& ValueOf(ULONG index)
{
    return EffectValueOf(kMicEffectPropertyId, index);
}

}  // namespace

// The mode set here is also the default that Load falls back to: echo where it is offered, else
// magic voice.
CMicEffectProperty::CMicEffectProperty(BOOLEAN echoOffered, BOOLEAN magicVoiceOffered)
    : m_EchoGain(0), m_Mode(echoOffered ? kMagicSoundEchoMode : kMagicSoundPresetMode), m_Preset(kDefaultPreset),
      m_EffectSwitch(0), m_EchoSwitch(0), m_MagicVoiceSwitch(0), m_MagicVoiceOffered(magicVoiceOffered),
      m_EchoOffered(echoOffered), m_Running(FALSE), m_Selector(sizeof(MIC_EFFECT_RECORD))
{
}

NTSTATUS CMicEffectProperty::Create(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object)
{
    *object = nullptr;
    // Without a capability record neither effect is offered, and only the effect switch item is
    // accepted.
    const ULONG features = context.Capabilities ? context.Capabilities->features : 0;
    auto* made = new (NonPagedPool, kSingPropertyTag)
        CMicEffectProperty((features & kCapMicEcho) ? TRUE : FALSE, (features & kCapMagicVoice) ? TRUE : FALSE);
    if (!made)
        return STATUS_INSUFFICIENT_RESOURCES;
    // The voice changer comes from the stream's engine; without one the
    // object is not made.
    IUnknown* sound = nullptr;
    HRESULT result = context.Engine ? context.Engine->CreateMagicSound(&sound) : STATUS_UNSUCCESSFUL;
    PVOID face = nullptr;
    if (SUCCEEDED(result) && sound)
        result = sound->QueryInterface(IID_IMagicSound, &face);
    if (sound)
        sound->Release();
    if (FAILED(result) || !face) {
        // Nobody holds a reference yet, so the pair takes one and drops it again to delete the
        // object.
        static_cast<IEffectProperty*>(made)->AddRef();
        static_cast<IEffectProperty*>(made)->Release();
        // A success code without an interface becomes a failure, so success is not answered with a
        // null object.
        return FAILED(result) ? result : STATUS_UNSUCCESSFUL;
    }
    made->m_EffectInterface = static_cast<IMagicSound*>(face);
    return Complete(made, context, nullptr, object);
}

BOOLEAN CMicEffectProperty::Wanted() const
{
    // Only the switch of the current mode counts: in magic voice mode, a set echo switch starts
    // nothing.
    const UCHAR modeSwitch = m_Mode == kMagicSoundPresetMode ? m_MagicVoiceSwitch : m_EchoSwitch;
    return m_EffectSwitch && modeSwitch ? TRUE : FALSE;
}

NTSTATUS CMicEffectProperty::Follow()
{
    const BOOLEAN wanted = Wanted();
    const HRESULT result = Sound()->Enable(wanted);
    // Stays FALSE when Enable failed, even though the effect was wanted.
    m_Running = SUCCEEDED(result) && wanted ? TRUE : FALSE;
    return result;
}

BOOLEAN CMicEffectProperty::Offers(ULONG item, ULONG mode) const
{
    // The mode matters for the mode item alone; the other items have one fixed requirement.
    switch (item) {
    case MicEffectSwitchItem: return TRUE;
    case MicEffectModeItem: return mode == kMagicSoundPresetMode ? m_MagicVoiceOffered : m_EchoOffered;
    case MicEchoSwitchItem:
    case MicEchoGainItem: return m_EchoOffered;
    case MagicVoicePresetItem:
    case MagicVoiceSwitchItem: return m_MagicVoiceOffered;
    default: return FALSE;
    }
}

NTSTATUS CMicEffectProperty::Load()
{
    IMagicSound* sound = Sound();
    // 1. The mode: 0, or 1 without the echo; a stored one the voice
    //    changer refuses loads as that default (so does every value below).
    const ULONG defaultMode = m_Mode;
    // A copy of the row, so that the default of this one device does not touch the table.
    EFFECT_VALUE mode = ValueOf(MicEffectModeValue);
    mode.Default = &defaultMode;
    LoadValue(mode, &m_Mode);
    if (FAILED(sound->SetMode(m_Mode))) {
        // The default is sent as well, so that m_Mode and the voice changer agree.
        m_Mode = defaultMode;
        sound->SetMode(m_Mode);
    }
    // 2. The voice preset.
    LoadValue(ValueOf(MagicVoiceModeValue), &m_Preset);
    if (FAILED(sound->SetPreset(m_Preset))) {
        m_Preset = kDefaultPreset;
        sound->SetPreset(m_Preset);
    }
    // 3. The echo gain and the echo's room.
    LoadValue(ValueOf(MicEchoGainValue), &m_EchoGain);
    sound->SetEchoGain(m_EchoGain);
    sound->SetEchoParameters(&kKaraokeEchoRoom);
    // 4. The switches, each only where its effect is offered.
    LoadValue(ValueOf(EnableMagicVoiceValue), &m_MagicVoiceSwitch);
    LoadValue(ValueOf(EnableMicEchoValue), &m_EchoSwitch);
    LoadValue(ValueOf(EnableMicEffectValue), &m_EffectSwitch);
    // Cleared in memory only; the stored value stays. Otherwise a switch stored as on could start
    // an effect that is not offered.
    if (!m_MagicVoiceOffered)
        m_MagicVoiceSwitch = 0;
    if (!m_EchoOffered)
        m_EchoSwitch = 0;
    // 5. Running: a voice changer that cannot be built leaves the effect
    //    off, the stream works without it.
    Follow();
    return STATUS_SUCCESS;
}

NTSTATUS CMicEffectProperty::SetSwitch(UCHAR* slot, ULONG valueIndex, UCHAR value)
{
    // Follow reads the members through Wanted, so the new byte has to be in its slot before the
    // call; the old one is put back if the voice changer refuses.
    const UCHAR before = *slot;
    *slot = value;
    const NTSTATUS status = Follow();
    if (NT_SUCCESS(status))
        StoreValue(ValueOf(valueIndex), slot);
    else
        *slot = before;
    return status;
}

STDMETHODIMP CMicEffectProperty::SetValue(PVOID value, ULONG size)
{
    if (!value || size < sizeof(MIC_EFFECT_RECORD))
        return STATUS_UNSUCCESSFUL;
    // A write the selector takes ends here: it changes no setting and only names the item for a
    // later GET.
    if (m_Selector.Take(value, size))
        return STATUS_SUCCESS;
    MIC_EFFECT_RECORD record;
    memcpy(&record, value, sizeof(record));
    // Only the low byte is the switch: 0x100 reads as 0, 0x101 as 1.
    const UCHAR byte = static_cast<UCHAR>(record.Value & 0xFF);
    // Any value other than the preset mode means echo, so 7 is taken as echo.
    const ULONG mode = record.Value == static_cast<LONG>(kMagicSoundPresetMode) ? kMagicSoundPresetMode
                                                                                 : kMagicSoundEchoMode;
    // Unknown items and items that are not offered get different answers. This test also leaves
    // only the magic voice switch for the default case below.
    if (record.Item > MagicVoiceSwitchItem)
        return STATUS_INVALID_PARAMETER;
    if (!Offers(record.Item, mode))
        return STATUS_UNSUCCESSFUL;
    IMagicSound* sound = Sound();
    switch (record.Item) {
    // With both other switches off, a request for on is kept and stored as 0.
    case MicEffectSwitchItem:
        // On only with something to run: the echo or the magic voice.
        return SetSwitch(&m_EffectSwitch, EnableMicEffectValue,
                         byte && (m_EchoSwitch || m_MagicVoiceSwitch) ? 1 : 0);
    case MicEffectModeItem: {
        NTSTATUS status = sound->SetMode(mode);
        // The setting of the new mode is sent again, because a preset or gain set during the other
        // mode was only remembered. m_Mode changes after both calls succeed.
        if (NT_SUCCESS(status))
            status = mode == kMagicSoundPresetMode ? sound->SetPreset(m_Preset) : sound->SetEchoGain(m_EchoGain);
        if (!NT_SUCCESS(status))
            return status;
        m_Mode = mode;
        StoreValue(ValueOf(MicEffectModeValue), &m_Mode);
        // What runs follows the switch of the new mode.
        return Follow();
    }
    case MicEchoSwitchItem: return SetSwitch(&m_EchoSwitch, EnableMicEchoValue, byte);
    case MicEchoGainItem:
        // In magic voice mode the gain is only kept; the next change to echo mode sends it.
        if (m_Mode == kMagicSoundEchoMode)
            sound->SetEchoGain(record.Value);
        m_EchoGain = record.Value;
        StoreValue(ValueOf(MicEchoGainValue), &m_EchoGain);
        return STATUS_SUCCESS;
    case MagicVoicePresetItem: {
        // A preset the voice changer does not have is refused, whatever the
        // mode, and not stored.
        const ULONG preset = static_cast<ULONG>(record.Value);
        // The cast to unsigned makes a negative value large, so -1 is refused here too.
        if (preset >= kMagicSoundPresets)
            return E_INVALIDARG;
        if (m_Mode == kMagicSoundPresetMode) {
            const NTSTATUS status = sound->SetPreset(preset);
            if (!NT_SUCCESS(status))
                return status;
        }
        m_Preset = preset;
        StoreValue(ValueOf(MagicVoiceModeValue), &m_Preset);
        return STATUS_SUCCESS;
    }
    default: return SetSwitch(&m_MagicVoiceSwitch, EnableMagicVoiceValue, byte);
    }
}

STDMETHODIMP CMicEffectProperty::GetValue(PVOID value, ULONG size)
{
    if (!value || size < sizeof(MIC_EFFECT_RECORD))
        return STATUS_UNSUCCESSFUL;
    // A pending selector names the item; else the buffer does.
    m_Selector.Answer(value, size);
    MIC_EFFECT_RECORD record;
    memcpy(&record, value, sizeof(record));
    if (record.Item > MagicVoiceSwitchItem)
        return STATUS_INVALID_PARAMETER;
    // The mode item is tested with the echo mode, so reading it needs the echo offered.
    if (record.Item != MicEffectSwitchItem && !Offers(record.Item, kMagicSoundEchoMode))
        return STATUS_UNSUCCESSFUL;
    // In the order of MIC_EFFECT_ITEM; the range test above keeps the index within 0 to 5.
    const LONG answers[] = {m_EffectSwitch, static_cast<LONG>(m_Mode), m_EchoSwitch, m_EchoGain,
                            static_cast<LONG>(m_Preset), m_MagicVoiceSwitch};
    record.Value = answers[record.Item];
    memcpy(value, &record, sizeof(record));
    return STATUS_SUCCESS;
}

STDMETHODIMP CMicEffectProperty::ProcessCapture(SHORT* frames, ULONG count)
{
    // Called even while the effect is off; its result is not passed on.
    Sound()->ProcessInt16(frames, count, 1);
    return STATUS_SUCCESS;
}
