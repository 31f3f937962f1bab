/*
 * Turns the microphone switches, presets and reverb values a caller sets into one MIC_SETTINGS for
 * the pitch shifter and the echo. A setter runs its change inside m_Processors.Want, so the node's
 * own fields and the wanted settings change together under one lock. It first remembers the value,
 * then writes the settings only if the current mode uses it; EnterMode later picks up what was
 * remembered. The processing calls go straight to m_Processors, which takes the settings over
 * between blocks.
 */
#include "MicEffectNode.h"

#include "DriverContext.h"
#include "MagicSound.h"

// The row number is the preset number callers pass, so the order is part of the interface. Columns
// follow the field order of ECHO_REVERB_PARAMS: row 1, for example, has a decay time of 4.5 s and
// a reverb delay of 0.04 s.
const ECHO_REVERB_PARAMS kMicReverbPresetTable[kMicReverbPresets] = {
    {-1000, -200, 0.0f, 1.49f, 0.6f, 400, 0.007f, 700, 0.011f, 100.0f, 60.0f, 5000.0f},
    {-1000, -500, 0.0f, 4.5f, 0.5f, -500, 0.05f, 0, 0.04f, 100.0f, 100.0f, 5000.0f},
    {-1000, -4000, 0.0f, 1.49f, 0.1f, -449, 0.02f, 1700, 0.03f, 100.0f, 100.0f, 5000.0f},
    kKaraokeEchoRoom,
};
// Also indexed by the caller's number: preset 1 gives the shifter -6, preset 2 gives it 10.
const LONG kMicPitchPresetTable[kMicPitchPresets] = {0, -6, 10, -3, 5};

namespace {

// Row of kMicReverbPresetTable that the karaoke modes use; the magic voice reaches the same row as
// echo preset 3.
constexpr ULONG kKaraokeRecord = 3;

}  // namespace

HRESULT CMicEffectNode::Create(CWdmDriverContext* context, IUnknown** object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    // Checked after *object is cleared, so a caller that passes no context still gets a null
    // pointer back.
    if (!context)
        return E_INVALIDARG;
    auto* node = new CMicEffectNode();
    if (!node)
        return E_OUTOFMEMORY;
    // This reference becomes the caller's on success; when Init fails, the Release below gives it
    // back.
    node->AddRef();
    const HRESULT result = node->Init(context->Parameters());
    if (FAILED(result)) {
        node->Release();
        return result;
    }
    // The context keeps the reverb-parameter interface (one reference).
    IUnknown* params = static_cast<IMicReverbParams*>(node);
    params->AddRef();
    // A later node takes the place of an earlier one, so the context's reverb interface belongs to
    // the node created last.
    if (context->m_MicReverbParams)
        context->m_MicReverbParams->Release();
    context->m_MicReverbParams = params;
    *object = static_cast<IMicEffectNode*>(node);
    return S_OK;
}

// Starts in mode 0 with the switches off, so neither effect runs. m_Record holds the default
// environment, but the processors are given no record until a later call hands one over.
CMicEffectNode::CMicEffectNode()
    : m_EchoSwitch(FALSE), m_MagicVoiceEchoSwitch(FALSE), m_MagicVoicePitchSwitch(FALSE), m_KaraokeEchoSwitch(FALSE),
      m_MagicVoiceEchoPreset(0), m_MagicVoicePitchPreset(0), m_KaraokeEchoGainDb(0),
      m_KaraokeEchoLevel(kMicEchoUnity), m_Mode(MicNodeEchoMode), m_Record{kI3DL2DefaultEnvironment, {0, 0}},
      m_ChangeState(0), m_RecordPending(FALSE)
{
}

NTSTATUS CMicEffectNode::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return E_INVALIDARG;
    // Each interface base has its own address inside the object, so the pointer must be cast to
    // the requested interface before it is stored as a PVOID.
    if (IsEqualGUID(iid, IID_IMicEffectNode)) {
        *object = static_cast<IMicEffectNode*>(this);
    } else if (IsEqualGUID(iid, IID_IMicReverbParams)) {
        *object = static_cast<IMicReverbParams*>(this);
    } else {
        return CEngineUnknown::NonDelegatingQueryInterface(iid, object);
    }
    static_cast<IMicEffectNode*>(this)->AddRef();
    return S_OK;
}

HRESULT CMicEffectNode::Init(CEngineParameters* params)
{
    const HRESULT built = m_Processors.Build(params);
    // A failed Build can leave some of the processors allocated; Teardown frees those. Start comes
    // only after a complete build, because it opens the processors to processing calls.
    if (FAILED(built)) {
        m_Processors.Teardown();
        return built;
    }
    m_Processors.Start();
    return S_OK;
}

// Must run inside Want. It only reads the node's switches and presets, so they survive a change of
// mode and come back when their mode is entered again.
VOID CMicEffectNode::EnterMode(MIC_SETTINGS& w)
{
    switch (m_Mode) {
    case MicNodeEchoMode:
        w.PitchOn = FALSE;
        w.EchoOn = m_EchoSwitch;
        // The node's own record (with what was set while another mode ran)
        // replaces a preset's.
        CMicProcessors::GiveRecord(w, m_Record.Listener);
        m_RecordPending = FALSE;
        // Undoes a karaoke gain that mode 3 may have left in the settings.
        w.EchoLevel = kMicEchoUnity;
        break;
    case MicNodeMagicVoiceMode:
        w.EchoOn = m_MagicVoiceEchoSwitch;
        w.PitchOn = m_MagicVoicePitchSwitch;
        CMicProcessors::GiveRecord(w, kMicReverbPresetTable[m_MagicVoiceEchoPreset]);
        w.EchoLevel = kMicEchoUnity;
        w.Pitch = kMicPitchPresetTable[m_MagicVoicePitchPreset];
        break;
    case MicNodeKaraokeEchoMode:
        w.PitchOn = FALSE;
        w.EchoOn = m_KaraokeEchoSwitch;
        CMicProcessors::GiveRecord(w, kMicReverbPresetTable[kKaraokeRecord]);
        w.EchoLevel = m_KaraokeEchoLevel;
        break;
    default:
        break;  // mode 2 waits for the karaoke echo switch
    }
}

STDMETHODIMP CMicEffectNode::SetMode(ULONG mode)
{
    // m_Mode changes under the same lock the setters hold when they test it, so a setter sees
    // either the old mode with its settings or the new one with its own. Setting the current mode
    // again hands its record over once more.
    m_Processors.Want([&](MIC_SETTINGS& w) {
        m_Mode = mode;
        EnterMode(w);
    });
    return S_OK;
}

STDMETHODIMP CMicEffectNode::EnableEcho(LONG enable)
{
    m_Processors.Want([&](MIC_SETTINGS& w) {
        m_EchoSwitch = enable ? TRUE : FALSE;
        // Leaves only the lambda. The switch stays remembered for EnterMode; Want still marks a
        // change, but Apply then finds nothing that differs.
        if (m_Mode != MicNodeEchoMode)
            return;
        w.EchoOn = m_EchoSwitch;
        w.PitchOn = FALSE;
        // Switching on also does the work of Commit, since the whole record goes over, including
        // values set one by one. Switching off leaves record and level as they are.
        if (m_EchoSwitch) {
            CMicProcessors::GiveRecord(w, m_Record.Listener);
            m_RecordPending = FALSE;
            w.EchoLevel = kMicEchoUnity;
        }
    });
    return S_OK;
}

STDMETHODIMP CMicEffectNode::EnableMagicVoiceEcho(LONG enable)
{
    m_Processors.Want([&](MIC_SETTINGS& w) {
        m_MagicVoiceEchoSwitch = enable ? TRUE : FALSE;
        if (m_Mode != MicNodeMagicVoiceMode)
            return;
        w.EchoOn = m_MagicVoiceEchoSwitch;
        w.PitchOn = m_MagicVoicePitchSwitch;
        if (m_MagicVoiceEchoSwitch) {
            CMicProcessors::GiveRecord(w, kMicReverbPresetTable[m_MagicVoiceEchoPreset]);
            w.EchoLevel = kMicEchoUnity;
        }
    });
    return S_OK;
}

STDMETHODIMP CMicEffectNode::SetMagicVoiceEchoPreset(ULONG preset)
{
    // The range check belongs here because EnterMode and EnableMagicVoiceEcho index the table with
    // the stored preset unchecked.
    if (preset >= kMicReverbPresets)
        return E_INVALIDARG;
    m_Processors.Want([&](MIC_SETTINGS& w) {
        m_MagicVoiceEchoPreset = preset;
        // While the echo is off the preset is only remembered; EnableMagicVoiceEcho hands it over
        // when switched on.
        if (m_Mode == MicNodeMagicVoiceMode && m_MagicVoiceEchoSwitch) {
            CMicProcessors::GiveRecord(w, kMicReverbPresetTable[preset]);
            w.EchoLevel = kMicEchoUnity;
        }
    });
    return S_OK;
}

STDMETHODIMP CMicEffectNode::EnableMagicVoicePitch(LONG enable)
{
    m_Processors.Want([&](MIC_SETTINGS& w) {
        m_MagicVoicePitchSwitch = enable ? TRUE : FALSE;
        if (m_Mode != MicNodeMagicVoiceMode)
            return;
        w.PitchOn = m_MagicVoicePitchSwitch;
        w.EchoOn = m_MagicVoiceEchoSwitch;
        if (m_MagicVoicePitchSwitch)
            w.Pitch = kMicPitchPresetTable[m_MagicVoicePitchPreset];
    });
    return S_OK;
}

STDMETHODIMP CMicEffectNode::SetMagicVoicePitchPreset(ULONG preset)
{
    // Keeps the stored index inside the five-entry pitch table for the later lookups.
    if (preset >= kMicPitchPresets)
        return E_INVALIDARG;
    m_Processors.Want([&](MIC_SETTINGS& w) {
        m_MagicVoicePitchPreset = preset;
        if (m_Mode == MicNodeMagicVoiceMode && m_MagicVoicePitchSwitch)
            w.Pitch = kMicPitchPresetTable[preset];
    });
    return S_OK;
}

STDMETHODIMP CMicEffectNode::EnableKaraokeEcho(LONG enable)
{
    m_Processors.Want([&](MIC_SETTINGS& w) {
        m_KaraokeEchoSwitch = enable ? TRUE : FALSE;
        // In mode 2 this call is what takes the processors from the previous mode. After magic
        // voice with pitch on, SetMode(2) leaves the pitch running; EnableKaraokeEcho(0) then
        // stops both pitch and echo.
        if (!InKaraokeMode())
            return;
        w.PitchOn = FALSE;
        w.EchoOn = m_KaraokeEchoSwitch;
        if (m_KaraokeEchoSwitch) {
            CMicProcessors::GiveRecord(w, kMicReverbPresetTable[kKaraokeRecord]);
            w.EchoLevel = m_KaraokeEchoLevel;
        }
    });
    return S_OK;
}

STDMETHODIMP CMicEffectNode::SetKaraokeEchoGain(LONG gainDb)
{
    // Converted before the lock is taken, which keeps the locked part short. The gain is 16.16 dB,
    // so 6 dB arrives as 6 x 65536 = 393216.
    const ULONG level = MicEchoLevel(gainDb);
    m_Processors.Want([&](MIC_SETTINGS& w) {
        m_KaraokeEchoGainDb = gainDb;
        m_KaraokeEchoLevel = level;
        if (InKaraokeMode() && m_KaraokeEchoSwitch)
            w.EchoLevel = level;
    });
    return S_OK;
}

// --- the reverb record ------------------------------------------------------------

STDMETHODIMP CMicEffectNode::SetAllParameters(const MIC_REVERB_RECORD* record)
{
    if (!record)
        return E_INVALIDARG;
    m_Processors.Want([&](MIC_SETTINGS& w) {
        // Copies the whole record, so the caller's structure need not outlive the call, and
        // earlier uncommitted values are overwritten.
        m_Record = *record;
        m_ChangeState = 2;
        if (m_Mode == MicNodeEchoMode) {
            CMicProcessors::GiveRecord(w, m_Record.Listener);
            m_RecordPending = FALSE;
            w.EchoLevel = kMicEchoUnity;
        }
    });
    return S_OK;
}

// The member pointer picks the field, so one body serves the twelve setters. Only the node's copy
// changes: SetDecayTime followed by SetDiffusion reaches the reverb as one record at Commit, not
// as two reconfigurations.
template <typename T>
HRESULT CMicEffectNode::SetValue(T ECHO_REVERB_PARAMS::*field, T value)
{
    m_Processors.Want([&](MIC_SETTINGS&) {
        m_Record.Listener.*field = value;
        m_ChangeState = 2;
        // Other modes need no pending mark, because entering mode 0 hands over the whole record
        // anyway.
        if (m_Mode == MicNodeEchoMode)
            m_RecordPending = TRUE;
    });
    return S_OK;
}

// The header's inline setters use these two; an optimised build inlines
// the implicit ones here and emits nothing for callers in other files.
template HRESULT CMicEffectNode::SetValue<LONG>(LONG ECHO_REVERB_PARAMS::*field, LONG value);
template HRESULT CMicEffectNode::SetValue<float>(float ECHO_REVERB_PARAMS::*field, float value);

// Takes a pointer into m_Record so that the write happens under the lock. It marks nothing
// pending, since only Listener is ever given to the echo.
VOID CMicEffectNode::Stored(LONG* word, LONG value)
{
    m_Processors.Want([&](MIC_SETTINGS&) {
        *word = value;
        m_ChangeState = 2;
    });
}

STDMETHODIMP CMicEffectNode::SetExtraA(LONG value)
{
    Stored(&m_Record.Extra[0], value);
    return S_OK;
}

STDMETHODIMP CMicEffectNode::SetExtraB(LONG value)
{
    Stored(&m_Record.Extra[1], value);
    return S_OK;
}

STDMETHODIMP CMicEffectNode::Commit()
{
    m_Processors.Want([&](MIC_SETTINGS& w) {
        // Without a pending value no new serial is made, so a second Commit in a row leaves the
        // reverb alone.
        if (m_Mode == MicNodeEchoMode && m_RecordPending) {
            CMicProcessors::GiveRecord(w, m_Record.Listener);
            m_RecordPending = FALSE;
        }
    });
    return S_OK;
}

STDMETHODIMP CMicEffectNode::Reset()
{
    // The reverb's environment is built again from the whole record.
    m_Processors.Want([&](MIC_SETTINGS& w) {
        // Unlike Commit it does not ask for a pending value: the new serial makes Apply set the
        // reverb again even when the values are the same. The record itself is not put back to
        // defaults.
        if (m_Mode == MicNodeEchoMode) {
            CMicProcessors::GiveRecord(w, m_Record.Listener);
            m_RecordPending = FALSE;
        }
    });
    return S_OK;
}

// --- processing --------------------------------------------------------------------

STDMETHODIMP CMicEffectNode::ProcessFloat(float* left, float* right, ULONG count, LONG mixDry)
{
    // The last TRUE asks for the idle bypass. mixDry is reduced to TRUE or FALSE first because
    // BOOLEAN is one byte: 0x100 passed straight through would become 0.
    return m_Processors.ProcessFloat(left, right, count, mixDry ? TRUE : FALSE, TRUE);
}

STDMETHODIMP CMicEffectNode::ProcessInt32(LONG* frames, ULONG count, LONG mixDry)
{
    return m_Processors.ProcessInt32(frames, count, mixDry ? TRUE : FALSE, TRUE);
}

STDMETHODIMP CMicEffectNode::ProcessInt16(SHORT* frames, ULONG count, LONG mixDry)
{
    return m_Processors.ProcessInt16(frames, count, mixDry ? TRUE : FALSE, TRUE);
}
