// The persisted current format and environment of a stream, applied to a
// real engine and kept across a restart.
#include "DriverContext.h"
#include "PortClassDevice.h"
#include "Settings.h"
#include "StreamFormatState.h"
#include "support/StreamDoubles.h"

#include <gtest/gtest.h>

#include <cstring>

using kx::test::CFakeStream;
using kx::test::CQuietWaveHost;
using kx::test::Extensible;

namespace {

// Runs a stream's format state against a real engine context, with fakes only for the stream and
// the host. A test calls Start for a state bound to the current device and engine, drives it
// through SET and GET requests, then looks at the engine's fields and at the stored settings.
// Restart discards state, engine and device, so whatever a later Start still reports came from the
// settings. The state is given the engine's pointer, so it is always deleted before the engine is
// released.
class StreamFormatStateTest : public kx::test::PortClassDeviceTest {
protected:
    void SetUp() override
    {
        PortClassDeviceTest::SetUp();
        ASSERT_EQ(CreateDriverContext(&m_Engine, &m_Host, nullptr), S_OK);
        // Borrowed view of m_Engine without a reference of its own, so it has to be set again
        // whenever the engine is replaced.
        m_Context = static_cast<CWdmDriverContext*>(m_Engine);
        // Type 3 with stream 0 gives index 3 * 256 + 0 = 768, the number the tests below use when
        // they reach the settings directly.
        m_Stream.m_EndpointType = 3;
    }
    void TearDown() override
    {
        delete m_State;
        m_Engine->Release();
        PortClassDeviceTest::TearDown();
    }
    // A restart: the engine goes with the driver, a new one comes with the device.
    void Restart()
    {
        delete m_State;
        // Cleared so that the next Start, or TearDown if the test ends here, does not delete it a
        // second time.
        m_State = nullptr;
        m_Engine->Release();
        Replug();
        ASSERT_EQ(CreateDriverContext(&m_Engine, &m_Host, nullptr), S_OK);
        m_Context = static_cast<CWdmDriverContext*>(m_Engine);
    }
    // A new state as a miniport makes it at start, bound to the current device.
    CStreamFormatState* Start()
    {
        // Frees the state of an earlier Start, so a pointer kept from that call dangles; after
        // Restart there is none and the delete does nothing.
        delete m_State;
        m_State = new CStreamFormatState();
        m_State->Init(FunctionalDevice(), &m_Stream, 0, m_Engine, TRUE, kDefault);
        m_State->SetEngineOpened(TRUE);
        return m_State;
    }

    const WAVEFORMATEXTENSIBLE kDefault = Extensible(2, 48000, 16, 16, KSDATAFORMAT_SUBTYPE_PCM);
    CQuietWaveHost m_Host;
    IStreamManager* m_Engine = nullptr;
    CWdmDriverContext* m_Context = nullptr;
    CFakeStream m_Stream;
    CStreamFormatState* m_State = nullptr;
};

NTSTATUS SetEnvironment(CStreamFormatState* state, UCHAR matrix, UCHAR centreLfe, UCHAR sideBack)
{
    // The byte order is that of the property's value, and Environment returns its three bytes in
    // the same order.
    UCHAR bytes[3] = {matrix, centreLfe, sideBack};
    STREAM_FORMAT_REQUEST request = {kPropertyVerbSet, bytes, sizeof(bytes)};
    return state->PropertyEnvironment(&request);
}

TEST_F(StreamFormatStateTest, ValueNameIndexIsEndpointTypeTimes256PlusStream)
{
    EXPECT_EQ(Start()->ValueIndex(), 768u);
    // Without an endpoint the type counts as 20: 20 * 256 + 2 = 5122.
    EXPECT_EQ(EffectValueIndex(nullptr, 2), 20u * 256 + 2);
}

TEST_F(StreamFormatStateTest, BothSwapsGiveTheExchangedMap)
{
    CStreamFormatState* state = Start();
    ASSERT_EQ(SetEnvironment(state, 0, 1, 1), STATUS_SUCCESS);
    ULONG map[8];
    state->BuildChannelMap(map);
    // Pairs 2-3 and 4-5 trade places, giving 4, 5, 2, 3, and then entries 2 and 3 are exchanged,
    // giving 5, 4, 2, 3. The order matters: exchanging first would end in 4, 5, 3, 2. Entries 0,
    // 1, 6 and 7 stay put.
    const ULONG expect[8] = {0, 1, 5, 4, 2, 3, 6, 7};
    EXPECT_EQ(0, memcmp(map, expect, sizeof(map)));
}

TEST_F(StreamFormatStateTest, CurrentFormatIsAppliedPersistedAndSurvivesARestart)
{
    CStreamFormatState* state = Start();
    // Differs from kDefault in channels, rate and depth, so falling back to the default after the
    // restart could not pass for the stored format.
    WAVEFORMATEXTENSIBLE wanted = Extensible(6, 96000, 24, 24, KSDATAFORMAT_SUBTYPE_PCM);
    STREAM_FORMAT_REQUEST set = {kPropertyVerbSet, &wanted, sizeof(wanted)};
    ASSERT_EQ(state->PropertyCurrentFormat(&set), STATUS_SUCCESS);
    EXPECT_EQ(m_Context->Parameters()->m_SampleFormat, 1);
    EXPECT_EQ(m_Context->m_OutputRate, 96000u);

    Restart();
    state = Start();
    WAVEFORMATEXTENSIBLE got = {};
    STREAM_FORMAT_REQUEST get = {kPropertyVerbGet, &got, sizeof(got)};
    ASSERT_EQ(state->PropertyCurrentFormat(&get), STATUS_SUCCESS);
    // 18 bytes of WAVEFORMATEX plus the 22 extra bytes counted by cbSize.
    EXPECT_EQ(get.ValueSize, 40u);
    EXPECT_EQ(0, memcmp(&got, &wanted, sizeof(got)));
}

TEST_F(StreamFormatStateTest, MalformedCurrentFormatsAreRefusedAndNotStored)
{
    CStreamFormatState* state = Start();
    WAVEFORMATEXTENSIBLE zero = Extensible(0, 48000, 16, 16, KSDATAFORMAT_SUBTYPE_PCM);
    WAVEFORMATEXTENSIBLE odd = Extensible(2, 48000, 16, 16, KSDATAFORMAT_SUBTYPE_PCM);
    // Two 16-bit channels at 48000 Hz make 48000 * 4 = 192000 bytes per second, so 1 contradicts
    // the other fields.
    odd.Format.nAvgBytesPerSec = 1;
    WAVEFORMATEXTENSIBLE shortExtra = Extensible(2, 48000, 16, 16, KSDATAFORMAT_SUBTYPE_PCM);
    // An extensible format needs cbSize of at least 22 to cover its sub-format fields.
    shortExtra.Format.cbSize = 0;
    // A bitstream the stream also carries is the pass-through pin's, never the engine's.
    WAVEFORMATEXTENSIBLE bitstream = Extensible(2, 48000, 16, 16, KSDATAFORMAT_SUBTYPE_IEC61937_DOLBY_DIGITAL);
    for (WAVEFORMATEXTENSIBLE* bad : {&zero, &odd, &shortExtra, &bitstream}) {
        STREAM_FORMAT_REQUEST set = {kPropertyVerbSet, bad, sizeof(*bad)};
        EXPECT_EQ(state->PropertyCurrentFormat(&set), STATUS_INVALID_PARAMETER);
    }
    STREAM_FORMAT_REQUEST shortValue = {kPropertyVerbSet, &odd, 39};
    EXPECT_EQ(state->PropertyCurrentFormat(&shortValue), STATUS_INVALID_PARAMETER);
    // The next format is well formed, so it gets as far as the stream's lookup, whose own status
    // becomes the answer.
    m_Stream.m_FindResult = STATUS_NO_MATCH;
    WAVEFORMATEXTENSIBLE good = Extensible(2, 44100, 16, 16, KSDATAFORMAT_SUBTYPE_PCM);
    STREAM_FORMAT_REQUEST unoffered = {kPropertyVerbSet, &good, sizeof(good)};
    EXPECT_EQ(state->PropertyCurrentFormat(&unoffered), STATUS_NO_MATCH);
    WAVEFORMATEXTENSIBLE stored = {};
    // The read fails because no value exists: neither the refused SETs nor loading the default
    // wrote one.
    EXPECT_FALSE(NT_SUCCESS(AccessIndexedSetting(FunctionalDevice(), SettingRead, &stored, sizeof(stored),
                                                 u"CurrentFormat", 768)));
}

TEST_F(StreamFormatStateTest, AStoredFormatThatIsNotAFormatLeavesTheDefault)
{
    WAVEFORMATEXTENSIBLE garbage;
    memset(&garbage, 0x7F, sizeof(garbage));
    WAVEFORMATEXTENSIBLE bitstream = Extensible(2, 48000, 16, 16, KSDATAFORMAT_SUBTYPE_IEC61937_DOLBY_DIGITAL);
    for (WAVEFORMATEXTENSIBLE* stored : {&garbage, &bitstream}) {
        // Written straight to the settings, past the checks a SET makes, so it is the load that
        // has to reject it.
        ASSERT_EQ(AccessIndexedSetting(FunctionalDevice(), SettingWrite, stored, sizeof(*stored), u"CurrentFormat", 768),
                  STATUS_SUCCESS);
        WAVEFORMATEXTENSIBLE current = {};
        Start()->CurrentFormat(&current);
        EXPECT_EQ(0, memcmp(&current, &kDefault, sizeof(current)));
    }
}

TEST_F(StreamFormatStateTest, EnvironmentIsPersistedAndSurvivesARestart)
{
    ASSERT_EQ(SetEnvironment(Start(), 1, 0, 1), STATUS_SUCCESS);
    // Checked before Restart, since the flag belongs to the engine that took the SET.
    EXPECT_TRUE(m_Context->m_EngineFlags & 0x80) << "matrix decoder switched on";
    Restart();
    UCHAR bytes[3] = {};
    Start()->Environment(bytes);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 1);
}

TEST_F(StreamFormatStateTest, UnchangedEnvironmentWritesNothing)
{
    CStreamFormatState* state = Start();
    // With nothing stored a new state already holds 0, 0, 0, so this SET succeeds without creating
    // a value.
    ASSERT_EQ(SetEnvironment(state, 0, 0, 0), STATUS_SUCCESS);
    UCHAR stored[3] = {};
    EXPECT_FALSE(NT_SUCCESS(AccessIndexedSetting(FunctionalDevice(), SettingRead, stored, sizeof(stored),
                                                 u"Environment", 768)));
    UCHAR tiny[2] = {};
    STREAM_FORMAT_REQUEST shortValue = {kPropertyVerbSet, tiny, sizeof(tiny)};
    EXPECT_EQ(state->PropertyEnvironment(&shortValue), STATUS_INVALID_PARAMETER);
}

TEST_F(StreamFormatStateTest, EnvironmentIsRestoredWhenTheEngineRefusesTheFormat)
{
    // A current format whose rate the engine refuses (11025 Hz).
    WAVEFORMATEXTENSIBLE slow = Extensible(2, 11025, 16, 16, KSDATAFORMAT_SUBTYPE_PCM);
    // Stored directly so that the state starts with this rate; the refusal then comes when the
    // environment change is applied to the engine.
    ASSERT_EQ(AccessIndexedSetting(FunctionalDevice(), SettingWrite, &slow, sizeof(slow), u"CurrentFormat", 768),
              STATUS_SUCCESS);
    CStreamFormatState* state = Start();
    EXPECT_FALSE(NT_SUCCESS(SetEnvironment(state, 0, 1, 0)));
    // Filled with 9 so that a call that wrote nothing could not be mistaken for a restored 0.
    UCHAR bytes[3] = {9, 9, 9};
    state->Environment(bytes);
    EXPECT_EQ(bytes[1], 0);
    UCHAR stored[3] = {};
    // The refused environment must not reach the settings either, or the next start would load it.
    EXPECT_FALSE(NT_SUCCESS(AccessIndexedSetting(FunctionalDevice(), SettingRead, stored, sizeof(stored),
                                                 u"Environment", 768)));
}

}  // namespace
