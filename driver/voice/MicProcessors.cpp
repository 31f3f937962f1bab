/*
 * Runs microphone audio through a pitch shifter and an echo, in blocks, while another thread may
 * change the settings or tear the processors down. Setters write m_Wanted under a lock and raise
 * m_SettingsChanged; the processing side copies it in TakeChanges, and Apply passes on what
 * differs from m_Live. The order is Build, Start, processing, Teardown, with the rundown keeping
 * processing calls out before Start and after Teardown.
 */
#include "MicProcessors.h"

namespace {

constexpr ULONG kPitchBlock = 256;

}  // namespace

CMicProcessors::CMicProcessors()
    : m_SettingsChanged(0), m_Wanted{}, m_Live{}, m_PitchShifter(nullptr), m_Echo(nullptr)
{
    m_Wanted.EchoLevel = kMicEchoUnity;
}

HRESULT CMicProcessors::Build(CEngineParameters* params)
{
    m_PitchShifter = new CPitchShifter(nullptr);
    m_Echo = new CMicEffect();
    // What was already allocated stays in the members on failure; the caller's Teardown frees it.
    if (!m_PitchShifter || !m_Echo || !m_Blocks.Allocate())
        return E_OUTOFMEMORY;
    if (!m_PitchShifter->Init(2, kPitchBlock, kPitchSearchVoice))
        return E_OUTOFMEMORY;
    // A failed echo fails the build (never a success code).
    const HRESULT echo = m_Echo->Init(params);
    return FAILED(echo) ? echo : S_OK;
}

VOID CMicProcessors::Start()
{
    m_SettingsLock.Acquire();
    const MIC_SETTINGS start = m_Wanted;
    InterlockedExchange(&m_SettingsChanged, 0);
    m_SettingsLock.Release();
    // Everything differs from what the new processors have.
    m_Live = start;
    // A complement differs from its value in every bit, so Apply is sure to set level and pitch.
    // With serial 0, a record is passed on only if one was given before Start.
    m_Live.EchoLevel = ~start.EchoLevel;
    m_Live.Pitch = ~start.Pitch;
    m_Live.RecordSerial = 0;
    Apply(start);
    // Opened last, so no processing call can meet Apply at work here.
    m_Rundown.Open();
}

VOID CMicProcessors::Teardown()
{
    // No processing call is inside once the rundown is closed.
    m_Rundown.Close();
    // The null checks let this run after a partial Build and again from the destructor.
    if (m_PitchShifter) {
        m_PitchShifter->FreeBuffers();
        delete m_PitchShifter;
        m_PitchShifter = nullptr;
    }
    if (m_Echo) {
        m_Echo->FreeAll();
        delete m_Echo;
        m_Echo = nullptr;
    }
    m_Blocks.Free();
}

VOID CMicProcessors::GiveRecord(MIC_SETTINGS& settings, const ECHO_REVERB_PARAMS& record)
{
    settings.Record = record;
    // Zero means no record, so the count wraps from 0xFFFFFFFF to 1.
    if (++settings.RecordSerial == 0)
        settings.RecordSerial = 1;
}

VOID CMicProcessors::Apply(const MIC_SETTINGS& settings)
{
    if (settings.EchoLevel != m_Live.EchoLevel)
        m_Echo->SetEchoGain(settings.EchoLevel);
    if (settings.Pitch != m_Live.Pitch)
        m_PitchShifter->SetLevel(settings.Pitch);
    // Compares serials, not values, so handing over an identical record still sets the reverb
    // again.
    if (settings.RecordSerial != m_Live.RecordSerial)
        m_Echo->SetReverbParameters(&settings.Record);
    m_Live = settings;
}

VOID CMicProcessors::TakeChanges()
{
    if (!ReadAcquire(&m_SettingsChanged) || !m_SettingsLock.TryAcquire())
        return;
    const MIC_SETTINGS settings = m_Wanted;
    // Cleared while the lock is held: a setter that comes later raises the flag again, and its
    // change is not lost. Apply then works on the copy, outside the lock.
    InterlockedExchange(&m_SettingsChanged, 0);
    m_SettingsLock.Release();
    Apply(settings);
}

VOID CMicProcessors::RunBlock16(SHORT* left, SHORT* right, BOOLEAN mixDry)
{
    // Pitch runs first, so the echo works on the shifted voice.
    if (m_Live.PitchOn) {
        SHORT* channels[2] = {left, right};
        m_PitchShifter->ProcessInt16(channels, kMicBlockFrames);
    }
    if (m_Live.EchoOn)
        m_Echo->ProcessInt16(left, right, mixDry);
}

HRESULT CMicProcessors::ProcessBlock(SHORT* left, SHORT* right, BOOLEAN mixDry)
{
    if (!left || !right)
        return E_INVALIDARG;
    if (!m_Rundown.Enter())
        return S_OK;
    TakeChanges();
    RunBlock16(left, right, mixDry);
    m_Rundown.Leave();
    return S_OK;
}

template <typename Sample>
HRESULT CMicProcessors::Stream(Sample* frames, ULONG count, ULONG shift, BOOLEAN mixDry, BOOLEAN idleBypass)
{
    if (!frames && count)
        return E_INVALIDARG;
    if (!count || !m_Rundown.Enter())
        return S_OK;
    TakeChanges();
    // Idle is tested after TakeChanges, so an effect just switched on already counts for this
    // call.
    if (!idleBypass || !Idle())
        m_Blocks.Interleaved(frames, count, shift, [&] {
            // Repeated for each block, so a long call picks up new settings midway.
            TakeChanges();
            RunBlock16(m_Blocks.Input16(0), m_Blocks.Input16(1), mixDry);
        });
    m_Rundown.Leave();
    return S_OK;
}

HRESULT CMicProcessors::ProcessInt16(SHORT* frames, ULONG count, BOOLEAN mixDry, BOOLEAN idleBypass)
{
    return Stream(frames, count, 0, mixDry, idleBypass);
}

HRESULT CMicProcessors::ProcessInt32(LONG* frames, ULONG count, BOOLEAN mixDry, BOOLEAN idleBypass)
{
    // 16 is the width difference between these samples and the 16-bit blocks.
    return Stream(frames, count, 16, mixDry, idleBypass);
}

HRESULT CMicProcessors::ProcessFloat(float* left, float* right, ULONG count, BOOLEAN mixDry, BOOLEAN idleBypass)
{
    if ((!left || !right) && count)
        return E_INVALIDARG;
    if (!count || !m_Rundown.Enter())
        return S_OK;
    TakeChanges();
    if (!idleBypass || !Idle())
        m_Blocks.Planar(left, right, count, [&] {
            TakeChanges();
            float* in[2] = {m_Blocks.InputFloat(0), m_Blocks.InputFloat(1)};
            if (m_Live.PitchOn)
                m_PitchShifter->ProcessFloat(in, kMicBlockFrames);
            if (m_Live.EchoOn)
                m_Echo->ProcessFloat(in[0], in[1], mixDry);
        });
    m_Rundown.Leave();
    return S_OK;
}
