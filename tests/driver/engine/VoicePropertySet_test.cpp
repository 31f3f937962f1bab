/*
 * Drives the per-voice property set of the audio engine end to end: a test voice is fed by a
 * synthetic stream, values go in through Set, and the results are read back through Get, the
 * engine's internal state or the rendered samples. The fixture builds a complete engine for each
 * test and tears it down with a leak check. Many values are only stored by Set and take effect in
 * the next rendered frame, so most tests follow the pattern set, run a frame, check. The tests
 * share the fixture's single property set pointer, which belongs to the one 3D voice of the test.
 */
#include "DriverContext.h"
#include "EngineResults.h"
#include "MixerBus.h"
#include "ReverbListener.h"
#include "SettingsInterfaces.h"
#include "SourceFilterNode.h"
#include "Voice.h"
#include "VoiceNode3D.h"
#include "VoicePropertySet.h"
#include "support/EngineTestDoubles.h"

#include "nt/sim.h"
#include "nt/verifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// A mono 16-bit client stream: a click every `period` frames, or a sine,
// optionally ending after `length` frames.
class CClickStream : public IVoiceDataSource, public CEngineUnknown {
public:
    // The reference count comes from CEngineUnknown; this class adds only its answer for the data
    // source interface.
    DECLARE_STD_UNKNOWN();
    CClickStream(ULONG period, double sineStep, ULONG length) : m_Period(period), m_SineStep(sineStep), m_Length(length)
    {
    }
    STDMETHODIMP ReadFrames(PVOID buffer, ULONG frames, ULONG* copied) override
    {
        auto* out = static_cast<SHORT*>(buffer);
        ULONG n = 0;
        for (; n < frames && m_Next < m_Length; ++n, ++m_Next) {
            // A positive step gives cycles per sample, so 440.0 / 44100 is a 440 Hz tone.
            // Otherwise a click falls in the middle of each period: with 1024, at frames 512, 1536
            // and so on. A period of zero is tested before the modulo, which avoids a division by
            // zero and gives silence.
            if (m_SineStep > 0)
                out[n] = static_cast<SHORT>(std::lround(16000.0 * std::sin(2 * 3.14159265358979 * m_SineStep * m_Next)));
            else
                out[n] = m_Period && m_Next % m_Period == m_Period / 2 ? 16000 : 0;
        }
        *copied = n;
        // S_FALSE comes together with the last frames, even when the request was filled
        // completely, and again with a count of zero on later reads.
        return m_Next >= m_Length ? S_FALSE : S_OK;
    }
    // An open-ended stream reports the marker itself and not a shrinking count, so it never seems
    // to approach its end.
    STDMETHODIMP_(ULONG) RemainingFrames() override { return m_Length == kOpenEnded ? kOpenEnded : m_Length - m_Next; }
    ULONG m_Period;
    double m_SineStep;
    ULONG m_Length;
    // Wider than the ULONG length it is compared with, so the position cannot wrap around below
    // it.
    ULONG64 m_Next = 0;
};

NTSTATUS CClickStream::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (IsEqualGUID(iid, IID_IVoiceDataSource)) {
        *object = static_cast<IVoiceDataSource*>(this);
        // The pointer handed out carries its own reference, which the caller has to release.
        AddRef();
        return S_OK;
    }
    return CEngineUnknown::NonDelegatingQueryInterface(iid, object);
}

WAVEFORMATEX Mono(ULONG rate)
{
    // The braces zero the fields not set below. The block size is one channel of two bytes, so
    // 44100 Hz gives 88200 bytes per second.
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 1;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = 16;
    f.nBlockAlign = 2;
    f.nAvgBytesPerSec = rate * 2;
    return f;
}

DSPROPERTY Prop(const GUID& set, ULONG id)
{
    // Zeroed first, so the fields of the request other than set and id are always the same.
    DSPROPERTY p{};
    p.Set = set;
    p.Id = id;
    return p;
}

// Owns one engine and the references a test takes. Voices and streams are collected as they are
// made, so a test that stops at a failed ASSERT still gives them back in TearDown.
class VoicePropertyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the simulated kernel starts afresh, then the neighbour services are
        // in place before the context is created, and the engine is configured before its stream
        // manager opens.
        NtSimReset();
        EngineSetNeighbourServices(TestNeighbourServices());
        ASSERT_EQ(CreateDriverContext(&m_Manager, &m_Host, nullptr), S_OK);
        // The same object as m_Manager, seen as the concrete class so that tests can read internal
        // state. It holds no reference of its own and must not be released.
        m_Context = static_cast<CWdmDriverContext*>(m_Manager);
        ASSERT_EQ(m_Manager->SetEngineConfig(65, 65, FALSE, FALSE, -1, TRUE, FALSE, 48000, 48000, 30), S_OK);
        ASSERT_EQ(m_Manager->OpenStreamManager(44100, 4, 0), S_OK);
    }
    void TearDown() override
    {
        // The references on engine objects go first and the manager last, since its count must
        // drop to zero here. A voice or interface that a test forgot to release shows up as a
        // nonzero count or as an outstanding pool block.
        if (m_Props)
            m_Props->Release();
        for (IUnknown* voice : m_Voices)
            voice->Release();
        for (CClickStream* stream : m_Streams)
            stream->Release();
        if (m_Manager) {
            EXPECT_EQ(m_Manager->Release(), 0u);
        }
        EngineSetNeighbourServices(nullptr);
        EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u);
    }
    CVoice* Voice(BOOLEAN positional, ULONG period = 0, double sineStep = 0, ULONG length = kOpenEnded)
    {
        auto* stream = new CClickStream(period, sineStep, length);
        // The fixture keeps its own reference until TearDown, so the stream stays valid whatever
        // the voice does with its reference.
        stream->AddRef();
        m_Streams.push_back(stream);
        IUnknown* voice = nullptr;
        const WAVEFORMATEX format = Mono(44100);
        // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and cannot be used
        // in a function that returns one.
        EXPECT_EQ(m_Manager->CreateVoice(&voice, static_cast<IVoiceDataSource*>(stream), &format, positional, 0,
                                         nullptr),
                  S_OK);
        m_Voices.push_back(voice);
        // The cast goes by way of IVoiceBuffer, so it holds only while the IUnknown that
        // CreateVoice returns is the one belonging to that interface. The compiler cannot check
        // this.
        return static_cast<CVoice*>(static_cast<IVoiceBuffer*>(voice));
    }
    // A started 3D voice and its property set in m_Props.
    CVoice* Voice3D(ULONG period = 0, double sineStep = 0, ULONG length = kOpenEnded)
    {
        CVoice* voice = Voice(TRUE, period, sineStep, length);
        // Call this once per test: m_Props holds a single reference, and TearDown releases only
        // the last one stored there.
        EXPECT_EQ(voice->QueryInterface(IID_IDsDriverPropertySet, reinterpret_cast<void**>(&m_Props)), S_OK);
        EXPECT_EQ(voice->Start(), S_OK);
        return voice;
    }
    template <class T>
    HRESULT SetValue(const GUID& set, ULONG id, const T& value)
    {
        DSPROPERTY p = Prop(set, id);
        // Set takes a pointer to writable data, hence the copy. The size sent is that of the
        // deduced type, so callers spell it out: LONG(-500) and 2.0f send four bytes, while a
        // plain 2.0 would send eight.
        T copy = value;
        return m_Props->Set(&p, nullptr, 0, &copy, sizeof(T));
    }
    template <class T>
    HRESULT GetValue(const GUID& set, ULONG id, T* value)
    {
        DSPROPERTY p = Prop(set, id);
        ULONG returned = 0;
        const HRESULT result = m_Props->Get(&p, nullptr, 0, value, sizeof(T), &returned);
        // On success the reported count must match the whole type. A refused request is left for
        // the caller to judge by the result.
        if (SUCCEEDED(result)) {
            EXPECT_EQ(returned, sizeof(T));
        }
        return result;
    }
    // One frame of the graph; the front pair the effect chain read.
    void Frame(std::vector<float>* left, std::vector<float>* right)
    {
        // One step of engine time: rendering, then the update that brings pending values into
        // force. With 128 frames at 44100 Hz a call stands for about 2.9 ms.
        m_Context->m_MainMixer->RenderFrame(kPassReset | kPassFirst, 128);
        m_Context->FrameUpdate();
        auto* chain = static_cast<CTestEffectChain*>(m_Context->m_EffectChain);
        // The length is asked of the bus and not assumed, so exactly the samples it holds are
        // copied.
        const ULONG frames = m_Context->m_MainMixer->Bus(m_Context->m_MainMixer->OwnRow(), 0)->Frames();
        // Samples are appended, so successive calls build one continuous signal. A null pointer
        // skips that channel.
        if (left)
            left->insert(left->end(), chain->m_Scratch[0], chain->m_Scratch[0] + frames);
        if (right)
            right->insert(right->end(), chain->m_Scratch[1], chain->m_Scratch[1] + frames);
    }
    double Energy(int frames)
    {
        // Sums the squares of both channels over the given number of frames. It also moves the
        // engine forward, which is why some tests call it and drop the result.
        std::vector<float> l, r;
        for (int f = 0; f < frames; ++f)
            Frame(&l, &r);
        double e = 0;
        for (size_t i = 0; i < l.size(); ++i)
            e += double(l[i]) * l[i] + double(r[i]) * r[i];
        return e;
    }

    CTestWaveHost m_Host;
    IStreamManager* m_Manager = nullptr;
    CWdmDriverContext* m_Context = nullptr;
    IDsDriverPropertySet* m_Props = nullptr;
    std::vector<IUnknown*> m_Voices;
    std::vector<CClickStream*> m_Streams;
};

TEST_F(VoicePropertyTest, OnlyThreeDVoicesAnswerThePropertySet)
{
    CVoice* plain = Voice(FALSE);
    // Starts out non-null so that the check below proves a refused query clears the pointer.
    void* itf = reinterpret_cast<void*>(1);
    EXPECT_EQ(plain->QueryInterface(IID_IDsDriverPropertySet, &itf), E_NOINTERFACE);
    EXPECT_EQ(itf, nullptr);
    CVoice* positional = Voice(TRUE);
    ASSERT_EQ(positional->QueryInterface(IID_IDsDriverPropertySet, &itf), S_OK);
    // This reference was taken outside m_Props, so the test must return it itself.
    static_cast<IDsDriverPropertySet*>(itf)->Release();
}

// One row of the support table: the property asked for, and the result and access mask expected in
// return.
struct SupportCase {
    const GUID* set;
    ULONG id;
    HRESULT result;
    ULONG support;
};

TEST_F(VoicePropertyTest, QuerySupportReportsGetAndSetPerSetAndId)
{
    Voice3D();
    constexpr ULONG kBoth = KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET;
    // Several sets are probed at their last id and one past it, such as 8 and 9 for the 3D buffer,
    // to pin the end of the table. The row with the deferred bit shows that the bit does not
    // change the answer.
    const SupportCase cases[] = {
        {&DSPROPSETID_DirectSound3DBuffer, 0, S_OK, kBoth},
        {&DSPROPSETID_DirectSound3DBuffer, 8, S_OK, kBoth},
        {&DSPROPSETID_DirectSound3DBuffer, 9, E_NOTIMPL, 0},
        {&DSPROPSETID_DirectSound3DListener, 7, S_OK, kBoth},
        {&DSPROPSETID_DirectSound3DListener, 8, S_OK, KSPROPERTY_SUPPORT_GET},
        {&DSPROPSETID_EAX1_ReverbProperties, 4, S_OK, kBoth},
        {&DSPROPSETID_EAX1_ReverbProperties, 5, E_NOTIMPL, 0},
        {&DSPROPSETID_EAX1_BufferReverbProperties, 1, S_OK, kBoth},
        {&DSPROPSETID_EAX2_ListenerProperties, 15, S_OK, kBoth},
        {&DSPROPSETID_EAX2_ListenerProperties, 15 | kDsPropertyDeferred, S_OK, kBoth},
        {&DSPROPSETID_EAX2_ListenerProperties, 16, E_NOTIMPL, 0},
        {&DSPROPSETID_EAX2_BufferProperties, 14, S_OK, kBoth},
        {&DSPROPSETID_I3DL2_ListenerProperties, 12, S_OK, kBoth},
        {&DSPROPSETID_I3DL2_BufferProperties, 11, S_OK, kBoth},
        {&DSPROPSETID_I3DL2_BufferProperties, 12, E_NOTIMPL, 0},
        {&DSPROPSETID_ZoomFX_BufferProperties, 3, S_OK, kBoth},
        {&DSPROPSETID_VoiceManager, 1, S_OK, kBoth},
        {&DSPROPSETID_VoiceManager, 2, S_OK, KSPROPERTY_SUPPORT_GET},
        {&DSPROPSETID_EngineInfo, 0, S_OK, KSPROPERTY_SUPPORT_GET},
        {&DSPROPSETID_EngineInfo, 6, E_NOTIMPL, 0},
        {&IID_IUnknown, 0, E_NOTIMPL, 0},
    };
    for (const SupportCase& c : cases) {
        // Starts with bits set, so the rows expecting zero prove that a refused query also writes
        // the mask.
        ULONG support = 0xFF;
        EXPECT_EQ(m_Props->QuerySupport(*c.set, c.id, &support), c.result) << c.id;
        EXPECT_EQ(support, c.support) << c.id;
    }
    // The id is a valid one, so the missing output pointer alone is the reason for the refusal.
    EXPECT_EQ(m_Props->QuerySupport(DSPROPSETID_VoiceManager, 0, nullptr), E_INVALIDARG);
}

// Requests the table refuses before a handler runs.
TEST_F(VoicePropertyTest, ShortMissingUnknownAndGetOnlyRequestsAreRefused)
{
    Voice3D();
    BYTE value[64] = {};
    // Nonzero at first, to show that a refused Get resets the count to zero.
    ULONG returned = 7;
    DSPROPERTY all = Prop(DSPROPSETID_DirectSound3DBuffer, 0);
    // The whole record takes 64 bytes, so 60 is one 32-bit field short.
    EXPECT_EQ(m_Props->Get(&all, nullptr, 0, value, 60, &returned), E_INVALIDARG);
    EXPECT_EQ(returned, 0u);
    EXPECT_EQ(m_Props->Set(&all, nullptr, 0, value, 60), E_INVALIDARG);
    EXPECT_EQ(m_Props->Set(&all, nullptr, 0, nullptr, 64), E_INVALIDARG);
    EXPECT_EQ(m_Props->Set(nullptr, nullptr, 0, value, 64), E_INVALIDARG);
    DSPROPERTY eax = Prop(DSPROPSETID_EAX2_ListenerProperties, 1);
    EXPECT_EQ(m_Props->Set(&eax, nullptr, 0, value, 52), E_INVALIDARG);  // 56 bytes needed
    DSPROPERTY unknown = Prop(DSPROPSETID_DirectSound3DBuffer, 9);
    EXPECT_EQ(m_Props->Get(&unknown, nullptr, 0, value, 64, &returned), E_NOTIMPL);
    // The id exists but can only be read, so a Set gets E_NOTIMPL as an unknown id does, and not
    // the E_INVALIDARG of a bad value. The listener's id 8 behaves the same way.
    DSPROPERTY state = Prop(DSPROPSETID_VoiceManager, 2);
    EXPECT_EQ(m_Props->Set(&state, nullptr, 0, value, 4), E_NOTIMPL);
    DSPROPERTY allocation = Prop(DSPROPSETID_DirectSound3DListener, 8);
    EXPECT_EQ(m_Props->Set(&allocation, nullptr, 0, value, 4), E_NOTIMPL);
    // Sizes above the need are fine; the count says what was written.
    DSPROPERTY position = Prop(DSPROPSETID_DirectSound3DBuffer, 1);
    // A position is three floats, so 12 of the 64 bytes offered are used.
    EXPECT_EQ(m_Props->Get(&position, nullptr, 0, value, sizeof(value), &returned), S_OK);
    EXPECT_EQ(returned, 12u);
}

// Out-of-range values are refused and leave the stored value as it was.
struct RangeCase {
    // Printed when a check fails, since the rows share one loop.
    const char* name;
    const GUID* set;
    ULONG id;
    // The properties listed are all four bytes wide, so one ULONG can carry a LONG, a ULONG or the
    // bit pattern of a float, and SetValue sends the right size for each.
    ULONG bits;  // the value as 32 bits
};

ULONG F(float v)
{
    // Copies the bits and does not convert the number: 1.5f becomes 0x3FC00000, not 1. memcpy does
    // this without breaking the aliasing rules.
    ULONG u;
    std::memcpy(&u, &v, 4);
    return u;
}

TEST_F(VoicePropertyTest, OutOfRangeFieldsAreRefusedAndNothingIsStored)
{
    Voice3D();
    // NaN compares false with everything, so a range check that only looks for values below or
    // above the limits would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Many rows sit just outside a limit, such as environment 26 or direct level 1001. The two
    // distance rows are legal numbers taken alone and fail against the other distance already
    // stored.
    const RangeCase cases[] = {
        {"eax1 environment 26", &DSPROPSETID_EAX1_ReverbProperties, 1, 26},
        {"eax1 environment huge", &DSPROPSETID_EAX1_ReverbProperties, 1, 0xFFFFFFFFu},
        {"eax1 volume", &DSPROPSETID_EAX1_ReverbProperties, 2, F(1.5f)},
        {"eax1 decay", &DSPROPSETID_EAX1_ReverbProperties, 3, F(0.05f)},
        {"eax1 damping", &DSPROPSETID_EAX1_ReverbProperties, 4, F(nan)},
        {"eax1 mix", &DSPROPSETID_EAX1_BufferReverbProperties, 1, F(-0.5f)},
        {"eax2 room", &DSPROPSETID_EAX2_ListenerProperties, 2, 1},
        {"eax2 decay", &DSPROPSETID_EAX2_ListenerProperties, 5, F(20.5f)},
        {"eax2 reflections delay", &DSPROPSETID_EAX2_ListenerProperties, 8, F(0.31f)},
        {"eax2 environment 26", &DSPROPSETID_EAX2_ListenerProperties, 11, 26},
        {"eax2 environment huge deferred", &DSPROPSETID_EAX2_ListenerProperties, 11 | kDsPropertyDeferred,
         0x80000000u},
        {"eax2 size", &DSPROPSETID_EAX2_ListenerProperties, 12, F(std::numeric_limits<float>::infinity())},
        {"eax2 air", &DSPROPSETID_EAX2_ListenerProperties, 14, F(-101.0f)},
        {"eax2 flags", &DSPROPSETID_EAX2_ListenerProperties, 15, 0x40},
        {"eax2 direct", &DSPROPSETID_EAX2_BufferProperties, 2, 1001},
        {"eax2 occlusion room ratio", &DSPROPSETID_EAX2_BufferProperties, 11, F(10.5f)},
        {"eax2 buffer flags", &DSPROPSETID_EAX2_BufferProperties, 14, 0x8},
        {"i3dl2 hf reference", &DSPROPSETID_I3DL2_ListenerProperties, 12, F(19.0f)},
        {"i3dl2 density", &DSPROPSETID_I3DL2_ListenerProperties, 11, F(100.5f)},
        {"i3dl2 reverb", &DSPROPSETID_I3DL2_ListenerProperties, 8, 2001},
        {"i3dl2 obstruction", &DSPROPSETID_I3DL2_BufferProperties, 8, 1},
        {"i3dl2 occlusion lf", &DSPROPSETID_I3DL2_BufferProperties, 11, F(1.5f)},
        {"3d mode", &DSPROPSETID_DirectSound3DBuffer, 8, 3},
        {"3d outside volume", &DSPROPSETID_DirectSound3DBuffer, 5, 1},
        {"3d min above max", &DSPROPSETID_DirectSound3DBuffer, 6, F(2e9f)},
        {"3d max below min", &DSPROPSETID_DirectSound3DBuffer, 7, F(0.5f)},
        {"listener rolloff", &DSPROPSETID_DirectSound3DListener, 5, F(11.0f)},
        {"listener distance", &DSPROPSETID_DirectSound3DListener, 4, F(0.0f)},
        {"zoomfx macro", &DSPROPSETID_ZoomFX_BufferProperties, 3, 8},
        {"voice manager mode", &DSPROPSETID_VoiceManager, 0, 4},
    };
    for (const RangeCase& c : cases) {
        // The two start with different patterns, so a Get that reported success without writing
        // could not make them look equal.
        ULONG before = 0xDEADBEEF, after = 0xFEEDFACE;
        // The deferred bit only says when a Set takes effect. Without it, the read returns the
        // stored value that the refused Set must not have touched.
        const ULONG getId = c.id & ~kDsPropertyDeferred;
        ASSERT_EQ(GetValue(*c.set, getId, &before), S_OK) << c.name;
        EXPECT_EQ(SetValue(*c.set, c.id, c.bits), E_INVALIDARG) << c.name;
        ASSERT_EQ(GetValue(*c.set, getId, &after), S_OK) << c.name;
        EXPECT_EQ(after, before) << c.name;
    }
}

// The listener's focus comes from the engine's settings at open: with the
// focus on, a source inside the zone is boosted by the zone level against
// one outside it (both scaled by 0.1, made up by the submix).
TEST_F(VoicePropertyTest, ListenerFocusFollowsTheEngineSettings)
{
    CVoice* voice = Voice3D();
    // The switch has to be set before the stream manager is reopened, because the listener takes
    // its focus settings at that point.
    m_Context->m_Params->m_FocusSwitch = 1;
    ASSERT_EQ(m_Manager->CloseStreamManager(), S_OK);
    ASSERT_EQ(m_Manager->OpenStreamManager(44100, 4, 0), S_OK);
    EXPECT_EQ(m_Context->m_Listener3D.Focus().Enable, 1);
    EXPECT_EQ(m_Context->m_Listener3D.Focus().ZoneWidth, 60);
    // 10 m away (-20 dB), ahead in the zone (+20 dB) or to the side.
    ASSERT_EQ(SetValue(DSPROPSETID_DirectSound3DBuffer, 1, DS3D_VECTOR{0, 0, 10}), S_OK);
    // The gain is worked out from the stored position during the frame, so it must run before
    // FinalGain is read.
    Frame(nullptr, nullptr);
    const double inside = voice->State3D().FinalGain;
    ASSERT_EQ(SetValue(DSPROPSETID_DirectSound3DBuffer, 1, DS3D_VECTOR{10, 0, 0}), S_OK);
    Frame(nullptr, nullptr);
    const double outside = voice->State3D().FinalGain;
    // Inside the zone 0.1 for distance x 10 for the zone x 0.1 for the scaling gives 0.1; outside
    // it 0.1 x 0.1 gives 0.01.
    EXPECT_NEAR(inside, 0.1, 1e-6);
    EXPECT_NEAR(outside, 0.01, 1e-6);
}

// A graph rebuild takes the voice out and back in with a new send: the
// send starts from the values the application set.
TEST_F(VoicePropertyTest, BufferReverbValuesSurviveAGraphRebuild)
{
    CVoice* voice = Voice3D();
    ASSERT_EQ(SetValue(DSPROPSETID_EAX2_BufferProperties, 9, LONG(-3000)), S_OK);  // occlusion
    ASSERT_EQ(SetValue(DSPROPSETID_EAX2_BufferProperties, 2, LONG(-500)), S_OK);   // direct
    // Only checked for being there. The rebuild replaces the send, so the lines after it ask the
    // voice again and do not use this pointer.
    CReverbSource* before = voice->ReverbSource();
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(m_Manager->SetSpeakerConfig(1), S_OK);
    ASSERT_TRUE(voice->IsConnected());
    ASSERT_NE(voice->ReverbSource(), nullptr);
    LONG occlusion = 0, direct = 0;
    ASSERT_EQ(GetValue(DSPROPSETID_EAX2_BufferProperties, 9, &occlusion), S_OK);
    ASSERT_EQ(GetValue(DSPROPSETID_EAX2_BufferProperties, 2, &direct), S_OK);
    EXPECT_EQ(occlusion, -3000);
    EXPECT_EQ(direct, -500);
    // The level is computed in the frame. Occlusion gives -3000 x 0.25 = -750, and the direct
    // value of -500 brings it to -1250.
    Frame(nullptr, nullptr);
    // direct = occlusion x LF ratio (0.25) + lDirect.
    EXPECT_EQ(voice->ReverbSource()->DirectLevel(), -750 - 500);
}

// The listener's values of the application's model survive a rebuild too.
TEST_F(VoicePropertyTest, ListenerReverbValuesSurviveAGraphRebuild)
{
    Voice3D();
    // The environment goes in first because it loads a whole preset, as the decay time checked
    // below shows. The single reverb value is then laid over it.
    ASSERT_EQ(SetValue(DSPROPSETID_EAX2_ListenerProperties, 11, ULONG(7)), S_OK);  // concert hall
    ASSERT_EQ(SetValue(DSPROPSETID_EAX2_ListenerProperties, 9, LONG(-300)), S_OK);  // reverb
    Frame(nullptr, nullptr);
    ASSERT_EQ(m_Manager->SetSpeakerConfig(1), S_OK);
    ASSERT_EQ(m_Context->m_ReverbListenerType, kReverbModeEax2);
    // Fetched after the rebuild, so that the checks look at the listener now in use.
    auto* listener = static_cast<CReverbListener*>(m_Context->m_ReverbListener);
    EXPECT_EQ(listener->Eax2Parameters().dwEnvironment, 7u);
    EXPECT_EQ(listener->Block().Reverb, -300);
    EXPECT_FLOAT_EQ(listener->Block().DecayTime, kEax2Environments[7].DecayTime);
}

// A refused reverb value leaves the engine's reverb model as it was.
TEST_F(VoicePropertyTest, RefusedReverbValueSwitchesNoModel)
{
    CVoice* voice = Voice3D();
    // Zero means that no reverb model is active, the state the two refused sets must preserve.
    ASSERT_EQ(m_Context->m_ReverbListenerType, 0u);
    EXPECT_EQ(SetValue(DSPROPSETID_EAX2_ListenerProperties, 11, ULONG(26)), E_INVALIDARG);
    EXPECT_EQ(SetValue(DSPROPSETID_I3DL2_BufferProperties, 3, LONG(1001)), E_INVALIDARG);
    EXPECT_EQ(m_Context->m_ReverbListenerType, 0u);
    // A refused set must not give the voice a send either.
    EXPECT_EQ(voice->SendNode(), nullptr);
}

// While the panel's global environment is in force an application's EAX
// 2.0 set is stored but switches nothing: the environment stays.
TEST_F(VoicePropertyTest, GlobalEnvironmentStaysInForceAgainstApplicationSets)
{
    CVoice* voice = Voice3D();
    IUnknown* itf = nullptr;
    ASSERT_EQ(m_Manager->QueryInterface(IID_IGlobalReverb, reinterpret_cast<void**>(&itf)), S_OK);
    // The query was made for this very interface, so the IUnknown pointer can be cast straight to
    // it.
    auto* reverb = static_cast<IGlobalReverb*>(itf);
    // The fourth value, 2.0, is the decay time. The application later asks for 9.0, so the two
    // sources can be told apart.
    I3DL2_LISTENER_RECORD hall = {0, 0, 0.0f, 2.0f, 0.8f, -1000, 0.01f, 0, 0.02f, 100.0f, 100.0f, 5000.0f};
    ASSERT_EQ(reverb->SetGlobalReverb(&hall, 0x2), S_OK);
    ASSERT_EQ(m_Context->m_ReverbListenerType, kReverbModeGlobal);
    ASSERT_NE(voice->SendNode(), nullptr);
    // Succeeds although it has no audible effect: the block keeps 2.0 while a read through the
    // property set returns 9.0.
    ASSERT_EQ(SetValue(DSPROPSETID_EAX2_ListenerProperties, 5, 9.0f), S_OK);
    Frame(nullptr, nullptr);
    EXPECT_EQ(m_Context->m_ReverbListenerType, kReverbModeGlobal);
    EXPECT_FLOAT_EQ(static_cast<CReverbListener*>(m_Context->m_ReverbListener)->Block().DecayTime, 2.0f);
    float decay = 0;
    ASSERT_EQ(GetValue(DSPROPSETID_EAX2_ListenerProperties, 5, &decay), S_OK);
    EXPECT_FLOAT_EQ(decay, 9.0f);
    // Switched off, the global environment no longer holds the application back.
    ASSERT_EQ(reverb->SetGlobalReverb(nullptr, 0), S_OK);
    // The value is already stored, but it is a new set by the application that is expected to
    // bring in its own model.
    ASSERT_EQ(SetValue(DSPROPSETID_EAX2_ListenerProperties, 5, 9.0f), S_OK);
    Frame(nullptr, nullptr);
    EXPECT_EQ(m_Context->m_ReverbListenerType, kReverbModeEax2);
    EXPECT_FLOAT_EQ(static_cast<CReverbListener*>(m_Context->m_ReverbListener)->Block().DecayTime, 9.0f);
    reverb->Release();
}

// The Doppler ratio of a receding source lowers the voice's step.
TEST_F(VoicePropertyTest, RecedingSourcePlaysSlower)
{
    CVoice* voice = Voice3D();
    // Gives the step of a source at rest, the base for the ratio below.
    Frame(nullptr, nullptr);
    const ULONG unity = voice->Step();
    ASSERT_EQ(SetValue(DSPROPSETID_DirectSound3DBuffer, 1, DS3D_VECTOR{0, 0, 10}), S_OK);
    // The velocity points along the line from listener to source, so all of it counts as receding
    // speed.
    ASSERT_EQ(SetValue(DSPROPSETID_DirectSound3DBuffer, 2, DS3D_VECTOR{0, 0, 34.2f}), S_OK);
    Frame(nullptr, nullptr);
    // The tolerance is tight enough to tell 0.9 from 1 / 1.1 = 0.909, so it fixes the form of the
    // Doppler formula as well as its direction.
    EXPECT_NEAR(double(voice->Step()) / unity, 0.9, 0.001);
}

TEST_F(VoicePropertyTest, WholeRecordsWithOneBadFieldStoreNothing)
{
    Voice3D();
    EAX2_LISTENER_RECORD listener = {};
    ASSERT_EQ(GetValue(DSPROPSETID_EAX2_ListenerProperties, 1, &listener), S_OK);
    EAX2_LISTENER_RECORD bad = listener;
    // A legal change next to the illegal one: if fields were stored as they are checked, this one
    // would show up in the comparison.
    bad.lRoom = -500;
    bad.dwEnvironment = 40;  // beyond the tables
    EXPECT_EQ(SetValue(DSPROPSETID_EAX2_ListenerProperties, 1, bad), E_INVALIDARG);
    EAX2_LISTENER_RECORD now = {};
    ASSERT_EQ(GetValue(DSPROPSETID_EAX2_ListenerProperties, 1, &now), S_OK);
    EXPECT_EQ(std::memcmp(&now, &listener, sizeof(now)), 0);

    EAX2_BUFFER_RECORD buffer = {};
    ASSERT_EQ(GetValue(DSPROPSETID_EAX2_BufferProperties, 1, &buffer), S_OK);
    EAX2_BUFFER_RECORD badBuffer = buffer;
    badBuffer.lDirect = -100;
    // With the fault in the last field, the other checks have passed by the time the record is
    // refused, and lDirect must still be unchanged.
    badBuffer.flAirAbsorptionFactor = 11.0f;  // the last checked field
    EXPECT_EQ(SetValue(DSPROPSETID_EAX2_BufferProperties, 1, badBuffer), E_INVALIDARG);
    EAX2_BUFFER_RECORD nowBuffer = {};
    ASSERT_EQ(GetValue(DSPROPSETID_EAX2_BufferProperties, 1, &nowBuffer), S_OK);
    EXPECT_EQ(nowBuffer.lDirect, buffer.lDirect);

    ZOOMFX_BUFFER_RECORD zoom = kZoomFxDefault;
    zoom.Box = {{0, 0, 0}, {1, 2, 3}};
    zoom.MacroFx = 2;
    ASSERT_EQ(SetValue(DSPROPSETID_ZoomFX_BufferProperties, 0, zoom), S_OK);
    ZOOMFX_BUFFER_RECORD inverted = zoom;
    // The first corner's y of 5 lies above the second corner's 2, so the box is inverted on one
    // axis only.
    inverted.Box = {{0, 5, 0}, {1, 2, 3}};
    EXPECT_EQ(SetValue(DSPROPSETID_ZoomFX_BufferProperties, 0, inverted), E_INVALIDARG);
    ZOOMFX_BUFFER_RECORD back = {};
    ASSERT_EQ(GetValue(DSPROPSETID_ZoomFX_BufferProperties, 0, &back), S_OK);
    EXPECT_EQ(std::memcmp(&back, &zoom, sizeof(back)), 0);
}

// The 3D "all" records carry their size word; a record of another size is
// refused, and what is stored comes back.
TEST_F(VoicePropertyTest, ThreeDRecordsRoundTripThroughThePendingRecords)
{
    CVoice* voice = Voice3D();
    DS3D_BUFFER_RECORD b = kDs3dBufferDefault;
    b.vPosition = {1, 2, 3};
    b.dwInsideConeAngle = 90;
    b.dwOutsideConeAngle = 180;
    b.lConeOutsideVolume = -2000;
    b.flMinDistance = 2.0f;
    b.flMaxDistance = 50.0f;
    ASSERT_EQ(SetValue(DSPROPSETID_DirectSound3DBuffer, 0, b), S_OK);
    // The record is in Pending at once, without a frame in between.
    EXPECT_EQ(std::memcmp(&voice->State3D().Pending, &b, sizeof(b)), 0);
    DS3D_BUFFER_RECORD sized = b;
    // The buffer passed is still the full 64 bytes; only the size word inside it is wrong, unlike
    // the short requests tested earlier.
    sized.dwSize = 60;
    EXPECT_EQ(SetValue(DSPROPSETID_DirectSound3DBuffer, 0, sized), E_INVALIDARG);
    DS3D_CONE_ANGLES cone = {};
    // Id 3 returns both angles as a pair, taken from the record written as a whole.
    ASSERT_EQ(GetValue(DSPROPSETID_DirectSound3DBuffer, 3, &cone), S_OK);
    EXPECT_EQ(cone.InsideConeAngle, 90u);
    EXPECT_EQ(cone.OutsideConeAngle, 180u);

    DS3D_ORIENTATION facing = {{1, 0, 0}, {0, 1, 0}};
    ASSERT_EQ(SetValue(DSPROPSETID_DirectSound3DListener, 3, facing), S_OK);
    DS3D_LISTENER_RECORD l = {};
    ASSERT_EQ(GetValue(DSPROPSETID_DirectSound3DListener, 0, &l), S_OK);
    // The size word is filled in on the way out, so a record that was read can be changed and sent
    // back.
    EXPECT_EQ(l.dwSize, 64u);
    EXPECT_EQ(l.vOrientFront.x, 1.0f);
    // Not batched: the change is committed at once.
    EXPECT_EQ(m_Context->m_Listener3D.Committed().vOrientFront.x, 1.0f);
}

TEST_F(VoicePropertyTest, BatchedListenerChangesWaitForTheBatchToEnd)
{
    Voice3D();
    // Id 7 is the batch flag. While it is 1, listener changes are held back from the committed
    // record.
    ASSERT_EQ(SetValue(DSPROPSETID_DirectSound3DListener, 7, ULONG(1)), S_OK);
    ASSERT_EQ(SetValue(DSPROPSETID_DirectSound3DListener, 1, DS3D_VECTOR{4, 0, 0}), S_OK);
    Frame(nullptr, nullptr);  // the frame's update does not commit a batch
    EXPECT_EQ(m_Context->m_Listener3D.Committed().vPosition.x, 0.0f);
    ULONG batch = 0;
    ASSERT_EQ(GetValue(DSPROPSETID_DirectSound3DListener, 7, &batch), S_OK);
    EXPECT_EQ(batch, 1u);
    // Ending the batch commits right away; no frame is run before the check.
    ASSERT_EQ(SetValue(DSPROPSETID_DirectSound3DListener, 7, ULONG(0)), S_OK);
    EXPECT_EQ(m_Context->m_Listener3D.Committed().vPosition.x, 4.0f);
}

TEST_F(VoicePropertyTest, VoiceManagerModePriorityStateAndEngineInfo)
{
    CVoice* voice = Voice3D();
    // The highest mode accepted, as 4 is among the refused values above.
    ASSERT_EQ(SetValue(DSPROPSETID_VoiceManager, 0, ULONG(3)), S_OK);
    EXPECT_EQ(m_Context->m_VoiceManagerMode, 3u);
    ASSERT_EQ(SetValue(DSPROPSETID_VoiceManager, 1, ULONG(77)), S_OK);
    EXPECT_EQ(voice->Priority(), 77u);
    // Neither of the states expected below, so a Get that wrote nothing would be noticed.
    ULONG state = 9;
    ASSERT_EQ(GetValue(DSPROPSETID_VoiceManager, 2, &state), S_OK);
    EXPECT_EQ(state, 0u);  // playing
    ASSERT_EQ(voice->Stop(), S_OK);
    ASSERT_EQ(GetValue(DSPROPSETID_VoiceManager, 2, &state), S_OK);
    EXPECT_EQ(state, 1u);  // silent
    ENGINE_INFO_RECORD info = {};
    ASSERT_EQ(GetValue(DSPROPSETID_EngineInfo, 0, &info), S_OK);
    EXPECT_EQ(info.VoiceLimit, 65u);
    // The rate that SetUp opened the stream manager with.
    EXPECT_EQ(info.OutputRate, 44100u);
}

// Peak index of |v| from `from` on.
size_t Peak(const std::vector<float>& v, size_t from)
{
    size_t at = from;
    // The strict comparison keeps the earliest of equal peaks. The start index must lie inside the
    // vector.
    for (size_t i = from; i < v.size(); ++i)
        if (std::fabs(v[i]) > std::fabs(v[at]))
            at = i;
    return at;
}

// A source put to the right through the property set reaches the node and
// the audio within one frame: the right ear is louder, the left hears it
// later by the interaural delay.
TEST_F(VoicePropertyTest, SourceSetToTheRightComesOutLouderRightAndLateLeft)
{
    CVoice* voice = Voice3D(1024);
    ASSERT_NE(voice->Node3D(), nullptr);
    std::vector<float> left, right;
    Frame(&left, &right);
    ASSERT_EQ(SetValue(DSPROPSETID_DirectSound3DBuffer, 1, DS3D_VECTOR{10, 0, 0}), S_OK);
    // Index 0 is the left ear and 1 the right.
    EXPECT_EQ(voice->Node3D()->TargetDelay(0), 0u);  // pending until the frame
    // Drops the frame rendered before the move. The stream itself runs on and does not restart.
    left.clear();
    right.clear();
    // 24 frames of 128 samples are 3072 samples, enough for three clicks at a period of 1024.
    for (int f = 0; f < 24; ++f)
        Frame(&left, &right);
    EXPECT_NEAR(voice->State3D().Azimuth, 90.0f, 1e-3);
    const ULONG delay = voice->Node3D()->TargetDelay(0);
    // At 44100 Hz, 20 samples are about 0.45 ms. The ear facing the source gets no delay.
    EXPECT_GT(delay, 20u);
    EXPECT_EQ(voice->Node3D()->TargetDelay(1), 0u);
    double el = 0, er = 0;
    for (size_t i = 0; i < left.size(); ++i) {
        el += double(left[i]) * left[i];
        er += double(right[i]) * right[i];
    }
    EXPECT_GT(er, 3.0 * el);
    EXPECT_GT(el, 0.0);
    // Clicks every 1024 frames: the left copy of each trails the right one.
    const size_t r = Peak(right, 1024);
    // Starting just before the right peak keeps earlier clicks out of the search. The right peak
    // is at 1024 or later, so the subtraction cannot go below zero.
    const size_t l = Peak(left, r - 8);
    EXPECT_EQ(l - r, delay);
}

// Residual power of y against the best-fitting sine of `freq` cycles per
// sample, in dB below the sine.
double SineSnrDb(const std::vector<float>& y, double freq)
{
    // Fits p x sin + q x cos by least squares, so neither the phase nor the level of the tone has
    // to be known beforehand. These are the sums of the normal equations.
    double ss = 0, sc = 0, cc = 0, sy = 0, cy = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        const double a = 2 * 3.14159265358979 * freq * double(i);
        ss += std::sin(a) * std::sin(a), sc += std::sin(a) * std::cos(a), cc += std::cos(a) * std::cos(a);
        sy += std::sin(a) * y[i], cy += std::cos(a) * y[i];
    }
    // The determinant of the 2 x 2 system, which the next line solves for the two amplitudes.
    const double d = ss * cc - sc * sc;
    const double p = (sy * cc - cy * sc) / d, q = (cy * ss - sy * sc) / d;
    double e = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        const double a = 2 * 3.14159265358979 * freq * double(i);
        const double r = y[i] - p * std::sin(a) - q * std::cos(a);
        e += r * r;
    }
    // A sine of amplitude 1 has power 0.5, so a mean squared residual of 0.00005 gives 40 dB.
    return 10 * std::log10((p * p + q * q) / 2 / (e / double(y.size())));
}

// On a 48 kHz graph the 44.1 kHz submix sometimes passes half frames: a 3D
// voice's tone comes through without a gap.
TEST_F(VoicePropertyTest, ThreeDVoicePlaysWithoutGapsIntoA48kHzGraph)
{
    // Replaces the 44100 Hz that SetUp opened with, before the voice is created.
    ASSERT_EQ(m_Manager->OpenStreamManager(48000, 4, 0), S_OK);
    // The step is in cycles per client sample, hence 44100 here. The fit below works on output
    // samples and uses 48000 for the same 1000 Hz.
    Voice3D(0, 1000.0 / 44100);
    std::vector<float> left;
    for (int f = 0; f < 40; ++f)
        Frame(&left, nullptr);
    // The first 40 frames are run only to let the output settle and are left out of the
    // measurement.
    left.clear();
    for (int f = 0; f < 200; ++f)
        Frame(&left, nullptr);
    const double snr = SineSnrDb(left, 1000.0 / 48000);
    RecordProperty("snr_db", std::to_string(snr));
    // A gap or a jump in phase would not fit a single steady sine and would land in the residual,
    // which may hold at most 1/10000 of the tone's power.
    EXPECT_GT(snr, 40.0);
}

// An EAX 2.0 environment set through a voice switches the engine's reverb to
// EAX 2.0 and gives the voice a send: a tone that stops leaves a wet tail.
TEST_F(VoicePropertyTest, Eax2EnvironmentLeavesAWetTailAfterTheDrySignalStops)
{
    // Half a second of tone, then the stream ends.
    CVoice* voice = Voice3D(0, 440.0 / 44100, 22050);
    // Without a reverb model a voice has no send. The set below creates one at once, before a
    // frame runs.
    EXPECT_EQ(voice->SendNode(), nullptr);
    ASSERT_EQ(SetValue(DSPROPSETID_EAX2_ListenerProperties, 11, ULONG(7)), S_OK);  // concert hall
    EXPECT_EQ(m_Context->m_ReverbListenerType, kReverbModeEax2);
    ASSERT_NE(voice->SendNode(), nullptr);
    ULONG environment = 0;
    ASSERT_EQ(GetValue(DSPROPSETID_EAX2_ListenerProperties, 11, &environment), S_OK);
    EXPECT_EQ(environment, 7u);
    ASSERT_TRUE(voice->IsConnected());
    // 172 frames of 128 are 22016 samples, so 34 of the stream's 22050 are still to come.
    const double dry = Energy(172);  // 0.5 s
    EXPECT_GT(dry, 0.0);
    auto* listener = static_cast<CReverbListener*>(m_Context->m_ReverbListener);
    EXPECT_FLOAT_EQ(listener->Block().DecayTime, kEax2Environments[7].DecayTime);
    // Plays out those last samples and whatever is still on its way, so the energy measured next
    // comes from the reverb alone.
    Energy(4);  // the frames in flight
    ASSERT_EQ(voice->m_PlayState, VoiceFinished);
    const double tail = Energy(60);
    // The tail must keep at least a thousandth of the dry energy, a limit 30 dB down.
    EXPECT_GT(tail, dry * 1e-3);
}

// The counterpart of the wet tail test: the same tone and the same timing with no reverb set,
// which shows that the tail there does not come from the dry path.
TEST_F(VoicePropertyTest, DryVoiceWithoutReverbFallsSilentWhenItStops)
{
    CVoice* voice = Voice3D(0, 440.0 / 44100, 22050);
    const double dry = Energy(172);
    EXPECT_GT(dry, 0.0);
    Energy(4);
    ASSERT_EQ(voice->m_PlayState, VoiceFinished);
    // 90 dB below the tone, which leaves room for rounding residue and nothing more.
    EXPECT_LT(Energy(60), dry * 1e-9);
}

// EAX 2.0 values with the deferred bit are stored without reaching the
// processor; the commit (id 0) applies them at the next frame.
TEST_F(VoicePropertyTest, DeferredEax2ListenerValuesWaitForTheCommit)
{
    Voice3D();
    ASSERT_EQ(SetValue(DSPROPSETID_EAX2_ListenerProperties, 5, 2.0f), S_OK);  // immediate: switches to EAX 2.0
    Frame(nullptr, nullptr);
    // Fetched after the first set, since that set is what brings the listener into use.
    auto* listener = static_cast<CReverbListener*>(m_Context->m_ReverbListener);
    ASSERT_NE(listener, nullptr);
    EXPECT_FLOAT_EQ(listener->Block().DecayTime, 2.0f);
    ASSERT_EQ(SetValue(DSPROPSETID_EAX2_ListenerProperties, 5 | kDsPropertyDeferred, 3.5f), S_OK);
    Frame(nullptr, nullptr);
    EXPECT_FLOAT_EQ(listener->Block().DecayTime, 2.0f);
    float decay = 0;
    // A read returns the stored value, so it is already ahead of the one the processor uses.
    ASSERT_EQ(GetValue(DSPROPSETID_EAX2_ListenerProperties, 5, &decay), S_OK);
    EXPECT_FLOAT_EQ(decay, 3.5f);
    DSPROPERTY commit = Prop(DSPROPSETID_EAX2_ListenerProperties, 0);
    // The commit carries no value, so a null pointer and a size of zero are accepted here, unlike
    // for the other ids.
    ASSERT_EQ(m_Props->Set(&commit, nullptr, 0, nullptr, 0), S_OK);
    Frame(nullptr, nullptr);
    EXPECT_FLOAT_EQ(listener->Block().DecayTime, 3.5f);
}

TEST_F(VoicePropertyTest, DeferredEax2BufferValuesWaitForTheCommit)
{
    CVoice* voice = Voice3D();
    ASSERT_EQ(SetValue(DSPROPSETID_EAX2_BufferProperties, 2 | kDsPropertyDeferred, LONG(-2000)), S_OK);
    // Even a deferred value gives the voice its send; only the level itself waits.
    ASSERT_NE(voice->ReverbSource(), nullptr);
    for (int f = 0; f < 2; ++f)
        Frame(nullptr, nullptr);
    EXPECT_EQ(voice->ReverbSource()->DirectLevel(), 0);
    // Taken before the commit, as the base for the drop in gain.
    const ULONG before = voice->State3D().Gain16;
    DSPROPERTY commit = Prop(DSPROPSETID_EAX2_BufferProperties, 0);
    ASSERT_EQ(m_Props->Set(&commit, nullptr, 0, nullptr, 0), S_OK);
    Frame(nullptr, nullptr);
    EXPECT_EQ(voice->ReverbSource()->DirectLevel(), -2000);
    // -2000 is in hundredths of a decibel, so -20 dB or a factor of 0.1. The tolerance of one unit
    // covers the rounding to an integer.
    EXPECT_NEAR(double(voice->State3D().Gain16), before * 0.1, 1.0);
}

// EAX 1.0 and I3DL2 sets each switch the reverb to their model; their
// values land in the listener and the voice's send.
TEST_F(VoicePropertyTest, Eax1AndI3DL2SetsReachTheirLayers)
{
    CVoice* voice = Voice3D();
    // Environment 5 with its own decay time of 2.5, which must win over the environment's preset.
    EAX1_REVERB_RECORD eax1 = {5, 0.3f, 2.5f, 1.2f};
    ASSERT_EQ(SetValue(DSPROPSETID_EAX1_ReverbProperties, 0, eax1), S_OK);
    EXPECT_EQ(m_Context->m_ReverbListenerType, kReverbModeEax1);
    // Still used after the switch to I3DL2 below, so the test relies on the listener object
    // staying the same when the model changes.
    auto* listener = static_cast<CReverbListener*>(m_Context->m_ReverbListener);
    EXPECT_EQ(listener->Eax1Environment(), 5u);
    ASSERT_EQ(SetValue(DSPROPSETID_EAX1_BufferReverbProperties, 1, 0.25f), S_OK);
    float mix = 0;
    ASSERT_EQ(GetValue(DSPROPSETID_EAX1_BufferReverbProperties, 1, &mix), S_OK);
    EXPECT_FLOAT_EQ(mix, 0.25f);
    Frame(nullptr, nullptr);
    EXPECT_FLOAT_EQ(listener->Block().DecayTime, 2.5f);

    ASSERT_EQ(SetValue(DSPROPSETID_I3DL2_ListenerProperties, 4, 3.0f), S_OK);
    EXPECT_EQ(m_Context->m_ReverbListenerType, kReverbModeI3DL2);
    // The pair of level and LF ratio: -1500 x 0.5 gives the -750 expected at the end.
    I3DL2_OCCLUSION_RECORD obstruction = {-1500, 0.5f};
    ASSERT_EQ(SetValue(DSPROPSETID_I3DL2_BufferProperties, 1, obstruction), S_OK);
    Frame(nullptr, nullptr);
    EXPECT_FLOAT_EQ(listener->Block().DecayTime, 3.0f);
    LONG level = 0;
    // Id 8 reads on its own the level that id 1 wrote as part of the pair.
    ASSERT_EQ(GetValue(DSPROPSETID_I3DL2_BufferProperties, 8, &level), S_OK);
    EXPECT_EQ(level, -1500);
    // direct = obstruction x LF ratio.
    EXPECT_EQ(voice->ReverbSource()->DirectLevel(), -750);
}

}  // namespace
