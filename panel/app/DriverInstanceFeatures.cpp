// CDriverInstance's feature answers (which pages an endpoint offers, from
// its record's feature words and capability flags), the start-up pass that
// seeds missing effect defaults, and the DirectX-version worker.
#include "app/DriverInstance.h"

#include "app/AppServices.h"
#include "app/DefaultWriterTable.h"
#include "app/EndpointNames.h"
#include "mfc/WinApp.h"
#include "skin/CriticalSection.h"
#include "win32/objbase.h"

#include <iterator>

namespace {

// Gives a rule one device record plus the CDriverInstance to ask. The bit tests read only words
// already in the record, while some rules go through driver for a property or a channel probe. It
// holds references, so it must not outlive the list lock that IsFeatureSupported holds around it.
struct FeatureQuery {
    CDriverInstance& driver;
    DeviceRecord& record;

    bool Render() const { return record.key.flow == kRenderFlow; }
    bool Microphone() const { return record.key.type == kEndpointMicIn || record.key.type == kEndpointDesktopMic; }
    bool Speakers() const { return record.key.type == kEndpointSpeaker || record.key.type == kEndpointSpeakerQuarter; }
    bool Effect(ULONG bits) const { return (record.effectWord & bits) != 0; }
    bool Surround(ULONG bits) const { return (record.surroundWord & bits) != 0; }
    // Unlike the tests above, this goes back to the driver instance, and the query keeps no copy
    // of the answer.
    bool MoreThanStereo() const { return driver.ProbeMaxChannels(&record) > 2; }
};

typedef int (*FeatureRule)(FeatureQuery& q);

// A single bit test answers the bit's value.
template <ULONG Bit>
int EffectBit(FeatureQuery& q)
{
    // With effectWord 0x6, EffectBit<0x4> returns 4 and EffectBit<0x1> returns 0, so callers must
    // test for nonzero and not compare with 1.
    return static_cast<int>(q.record.effectWord & Bit);
}
template <ULONG Bit>
int SurroundBit(FeatureQuery& q)
{
    return static_cast<int>(q.record.surroundWord & Bit);
}

int Always(FeatureQuery&) { return 1; }

int Setting(FeatureQuery& q)
{
    LONG terminal = 0;
    LONG extra = 0;
    // Being able to read the property is the whole test; the value that lands in terminal is not
    // looked at.
    if (q.driver.GetPropertyOnDevice(&q.record, u"OutputTerminalTypeControl", &terminal, kValueInteger, 0, &extra,
                                     kValueInteger, 0, 1, 0) == 0)
        return 1;
    // Without that property only an output qualifies, as a headphone or with more than two
    // channels. The probe comes last, so a headphone is answered without it.
    return q.Render() && (q.record.key.type == kEndpointHeadPhone || q.MoreThanStereo());
}

int Karaoke(FeatureQuery& q)
{
    if (q.Render())
        return q.Effect(0x2000) || q.Effect(0x4000);
    // A microphone needs both bits, 0x28000 together. With 0x20000 alone this answers 0 and the
    // ZorvelMagicVoice row answers 1 instead, so one microphone record never offers both.
    return q.Microphone() && q.Effect(0x20000) && q.Effect(0x8000);
}

// Supported means that the property can be read; the volume itself is dropped. GetProperty asks
// the current device, so q.record plays no part here.
int MonitorVolume(FeatureQuery& q)
{
    float volume = 0.0f;
    LONG channel = 0;
    return q.driver.GetProperty(u"AAVolumeControl", &volume, kValueFloat, 0, &channel, kValueInteger, 0, 1, 0) == 0;
}

// The rule is a plain function pointer, so a lambda in the table can't capture anything and must
// take all it needs from the query.
struct FeatureRow {
    const WCHAR* word;
    FeatureRule supported;
};

// Compared exactly, in this order; the first equal word decides.
const FeatureRow kFeatureRows[] = {
    {u"Vol", Always},
    {u"SamplingRate", Always},
    {u"Setting", Setting},
    {u"Virtual", EffectBit<0x1>},
    {u"EM", EffectBit<0x2>},
    {u"EQ", EffectBit<0x4>},
    {u"FlexBass", [](FeatureQuery& q) -> int { return q.Speakers() && q.Effect(0x8); }},
    {u"ZorvelSmartVolume", EffectBit<0x100000>},
    {u"ZorvelDynamicBass", EffectBit<0x80000>},
    {u"ZorvelAudioBrilliant", EffectBit<0x200000>},
    {u"ZorvelVoiceClarity", EffectBit<0x40000>},
    {u"HWEQ", [](FeatureQuery& q) { return q.record.hardwareEq; }},
    {u"ZorvelSurroundHeadPhone", [](FeatureQuery& q) -> int { return q.Render() && q.Effect(0x20); }},
    {u"ZorvelSurroundSpeakers", [](FeatureQuery& q) -> int { return q.Render() && q.Effect(0x40); }},
    {u"ZevudedeDav", [](FeatureQuery& q) -> int { return q.Render() && q.Effect(0x80); }},
    {u"BeamForming", EffectBit<0x400>},
    {u"AEC", EffectBit<0x800>},
    {u"ENC", [](FeatureQuery& q) -> int { return q.Microphone() && q.Effect(0x1000); }},
    {u"NoiseReduction", [](FeatureQuery& q) -> int { return q.Microphone() && q.Effect(0x200); }},
    {u"Karaoke", Karaoke},
    // The headphone karaoke page's word (its panel "HeadPhoneZorvelCarolix").
    {u"ZorvelCarolix", Karaoke},
    {u"DTSNeoPC", [](FeatureQuery& q) -> int { return q.MoreThanStereo() && q.Surround(0x40); }},
    {u"DTSSS", SurroundBit<0x80>},
    {u"DolbyHPVS", [](FeatureQuery& q) -> int { return q.Surround(0x2) || q.Surround(0x4); }},
    {u"DolbyHPV2", SurroundBit<0x400>},
    {u"DolbyPLIIx", [](FeatureQuery& q) -> int { return q.MoreThanStereo() && q.Surround(0x8); }},
    {u"EX", [](FeatureQuery& q) -> int { return AppServices().IsVistaOrLater() && (q.record.extraWord & 0x1) != 0; }},
    {u"SVN", [](FeatureQuery& q) -> int { return q.Effect(0x10) && !q.Effect(0x100000); }},
    {u"ZorvelMagicVoice",
     [](FeatureQuery& q) -> int { return q.Microphone() && q.Effect(0x20000) && !q.Effect(0x8000); }},
    {u"IsSupportDolbyDigitalLive", [](FeatureQuery& q) { return q.record.dolbyDigitalLive; }},
    {u"IsSupportDTSInteractive", [](FeatureQuery& q) { return q.record.dtsInteractive; }},
    {u"IsSupportZorvelSurround71", [](FeatureQuery& q) { return q.record.zorvelSurround71; }},
    {u"AAVolumeControl", MonitorVolume},
    {u"PitchShifter", EffectBit<0x2000>},
    {u"VocalFading", EffectBit<0x4000>},
    {u"SingingEcho", EffectBit<0x8000>},
    {u"MagicVoice", EffectBit<0x20000>},
    {u"Boost", [](FeatureQuery& q) { return q.record.microphoneBoost; }},
    {u"AGC", [](FeatureQuery& q) { return q.record.gainControl; }},
};

}  // namespace

int CDriverInstance::IsFeatureSupported(const std::u16string& name)
{
    // Held until the rule has answered, because record is a bare pointer to an object that
    // m_records owns.
    CriticalSectionScope hold(&m_listLock);
    // "SpeakerEQ" gives the speaker's type and leaves the word "EQ"; a bare "EQ" gives a type
    // below 1 and is asked of the current device.
    const int type = ::EndpointTypeFromName(name);
    DeviceRecord* record = nullptr;
    std::u16string word;
    if (type < 1) {
        record = m_pCurrent;
        word = name;
    } else {
        for (const auto& r : m_records) {
            // Accepts a range of states, not just active ones. The first record that fits is the
            // only one asked, even if a later record of the same type has other feature bits.
            if (r->key.type == type && r->key.state >= kStateActive && r->key.state <= kStateNotPresent) {
                record = r.get();
                break;
            }
        }
        // Cuts by length alone, so it relies on the endpoint name standing at the very start of
        // name.
        word = name.substr(::EndpointTypeName(type).size());
    }
    // An endpoint name with no feature word after it ends here, as does a type without a fitting
    // record.
    if (record == nullptr || word.empty())
        return 0;
    for (const FeatureRow& row : kFeatureRows) {
        if (word == row.word) {
            FeatureQuery query{*this, *record};
            return row.supported(query);
        }
    }
    return 0;
}

int CDriverInstance::IsAsioSupported()
{
    CriticalSectionScope hold(&m_listLock);
    return m_pDefaultRender != nullptr ? static_cast<int>(m_pDefaultRender->extraWord & 0x2) : 0;
}

CWinThread* CDriverInstance::ReapplyEffects()
{
    {
        // IsFeatureSupported enters this lock again on the same thread, so it must stay
        // re-entrant. The block closes before the worker is touched, so this hold does not last
        // through a thread join.
        CriticalSectionScope hold(&m_listLock);
        for (const auto& record : m_records) {
            const int type = record->key.type;
            const std::u16string endpoint = ::EndpointTypeName(type);
            if (IsFeatureSupported(endpoint + u"Virtual"))
                RunDefaultWriter(*this, u"Virtual", type);
            if (record->key.flow == kCaptureFlow) {
                const int echo = IsFeatureSupported(endpoint + u"Karaoke");
                const int voice = IsFeatureSupported(endpoint + u"ZorvelMagicVoice");
                // For a microphone at most one of the two is nonzero, and the writer is told which
                // one.
                if (echo || voice)
                    RunMicKaraokeDefaults(*this, type, echo, voice);
            } else if (IsFeatureSupported(endpoint + u"Karaoke")) {
                RunDefaultWriter(*this, u"Karaoke", type);
            }
            for (const WCHAR* feature : kReapplyFeatureOrder) {
                if (IsFeatureSupported(endpoint + feature))
                    RunDefaultWriter(*this, feature, type);
            }
        }
    }
    // One worker at a time: a second call while it runs answers the same one.
    if (m_pDirectXWorker != nullptr) {
        // A zero timeout only polls: WAIT_TIMEOUT means still running. Any other result falls
        // through to the join, which frees the finished thread object before a new one is made.
        if (WaitForSingleObject(m_pDirectXWorker->m_hThread, 0) == WAIT_TIMEOUT)
            return m_pDirectXWorker;
        JoinDirectXWorker();
    }
    // Created suspended so that m_bAutoDelete is cleared before the thread can run. Otherwise MFC
    // could delete the object when the thread ends, and m_pDirectXWorker would point at freed
    // memory.
    CWinThread* worker =
        AfxBeginThread(ReadDirectXVersion, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED, nullptr);
    if (worker == nullptr)
        return nullptr;
    worker->m_bAutoDelete = FALSE;
    m_pDirectXWorker = worker;
    worker->ResumeThread();
    return worker;
}

UINT CDriverInstance::ReadDirectXVersion(LPVOID instance)
{
    auto* self = static_cast<CDriverInstance*>(instance);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    DeviceRecord anyDevice;  // the all-zero key: the query needs no endpoint
    WCHAR text[kTextReadBytes / sizeof(WCHAR)] = {};
    if (self->GetPropertyOnDevice(&anyDevice, u"GetDirectXVer", text, kValueText, kTextReadBytes, nullptr, 0, 0, 1,
                                  0) == 0) {
        // The lock covers just the assignment, paired with the copy in GetDirectXVersion. A failed
        // read leaves the earlier text in place.
        CriticalSectionScope hold(&self->m_getLock);
        self->m_directXVersion = text;
    }
    CoUninitialize();
    return 0;
}

// Waits without a limit, so the worker itself must not call it. The delete belongs here because
// auto-delete is off, and the null pointer lets a second call return at once.
void CDriverInstance::JoinDirectXWorker()
{
    if (m_pDirectXWorker == nullptr)
        return;
    WaitForSingleObject(m_pDirectXWorker->m_hThread, INFINITE);
    delete m_pDirectXWorker;
    m_pDirectXWorker = nullptr;
}

std::u16string CDriverInstance::GetDirectXVersion()
{
    // Returns a copy made under the lock, so the caller's text can't change while the worker
    // stores a new one.
    CriticalSectionScope hold(&m_getLock);
    return m_directXVersion;
}
