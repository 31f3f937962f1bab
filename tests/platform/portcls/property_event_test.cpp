// Property and event requests from the client to the miniports' handlers:
// what arrives, what is answered, basic support, and control-change events.
#include "support/pc_fixture.h"

#include "ks/wave_format.h"

#include <cstring>

namespace kx::pc::test {
namespace {

using namespace kx::ksclient;

class PropertyTest : public PortClsTest {
protected:
    void SetUp() override
    {
        PortClsTest::SetUp();
        OpenFilter(u"Topo", &m_topo);
    }
    void TearDown() override
    {
        m_topo.Close();
        PortClsTest::TearDown();
    }
    PropertyRecord Last()
    {
        std::lock_guard<std::mutex> lk(m_world->lock);
        return m_world->properties.empty() ? PropertyRecord{} : m_world->properties.back();
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lk(m_world->lock);
        return m_world->properties.size();
    }
    KsFilter m_topo;
};

TEST_F(PropertyTest, HandlerSeesTheInstanceAndValueBuffersAsSent)
{
    const BYTE instance[] = {1, 2, 3, 4, 5};
    BYTE value[8] = {9, 8, 7, 6, 5, 4, 3, 2};
    ULONG_PTR returned = 0;
    ASSERT_EQ(m_topo.Property(kTestPropertySet, kEchoProperty, KSPROPERTY_TYPE_SET, instance, sizeof(instance), value,
                              sizeof(value), &returned),
              STATUS_SUCCESS);
    PropertyRecord set = Last();
    EXPECT_EQ(set.verb, KSPROPERTY_TYPE_SET);
    EXPECT_EQ(set.node, kNoNode);
    EXPECT_EQ(set.instance, std::vector<BYTE>(instance, instance + sizeof(instance)));
    EXPECT_EQ(set.value, std::vector<BYTE>(value, value + sizeof(value)));
    EXPECT_TRUE(set.majorIsMiniport);
    EXPECT_TRUE(set.minorIsStream);  // a filter request has no stream

    // GET answers with the instance reversed; the reported size is the handler's.
    BYTE answer[3] = {};
    ASSERT_EQ(m_topo.Property(kTestPropertySet, kEchoProperty, KSPROPERTY_TYPE_GET, instance, sizeof(instance), answer,
                              sizeof(answer), &returned),
              STATUS_SUCCESS);
    EXPECT_EQ(returned, 3u);
    EXPECT_EQ(answer[0], 5);
    EXPECT_EQ(answer[2], 3);
}

TEST_F(PropertyTest, RequestsAreRoutedOrRefusedByTheTables)
{
    LONG channel1 = 1;
    LONG minus10dB = -10 * 65536;
    LONG value = 0;
    const struct {
        const char* name;
        ULONG node;
        const GUID* set;
        ULONG id;
        ULONG verb;
        const void* instance;
        ULONG instanceSize;
        ULONG valueSize;
        NTSTATUS status;
        bool reachesHandler;
    } cases[] = {
        {"volume set", 0, &KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, KSPROPERTY_TYPE_SET, &channel1, 4, 4,
         STATUS_SUCCESS, true},
        {"volume on the mute node", 1, &KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, KSPROPERTY_TYPE_GET,
         &channel1, 4, 4, STATUS_NOT_FOUND, false},
        {"node past the filter's nodes reaches the handler", 7, &KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL,
         KSPROPERTY_TYPE_GET, &channel1, 4, 4, STATUS_INVALID_PARAMETER, true},
        {"short value passed through", 0, &KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, KSPROPERTY_TYPE_GET,
         &channel1, 4, 2, STATUS_INVALID_PARAMETER, true},
        {"missing instance passed through", 0, &KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, KSPROPERTY_TYPE_GET,
         nullptr, 0, 4, STATUS_INVALID_PARAMETER, true},
        {"unknown id", 0, &KSPROPSETID_Audio, 99, KSPROPERTY_TYPE_GET, &channel1, 4, 4, STATUS_NOT_FOUND, false},
        {"verb the item lacks", kNoNode, &kTestPropertySet, kRaiseProperty, KSPROPERTY_TYPE_GET, nullptr, 0, 4,
         STATUS_INVALID_DEVICE_REQUEST, false},
        {"unknown set", kNoNode, &KSPROPSETID_Jack, KSPROPERTY_JACK_DESCRIPTION, KSPROPERTY_TYPE_GET, nullptr, 0, 4,
         STATUS_NOT_FOUND, false},
    };
    for (const auto& c : cases) {
        size_t before = Count();
        value = minus10dB;
        NTSTATUS status = m_topo.Property(*c.set, c.id, c.verb, c.instance, c.instanceSize, &value, c.valueSize,
                                          nullptr, c.node);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(Count() > before, c.reachesHandler) << c.name;
        if (c.reachesHandler) {
            EXPECT_EQ(Last().node, c.node) << c.name;
            EXPECT_EQ(Last().valueSize, c.valueSize) << c.name;
        }
    }
    EXPECT_EQ(m_world->volume[1], minus10dB);
    LONG got = 0;
    ASSERT_EQ(m_topo.Get(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, &got, 0, &channel1, sizeof(channel1)),
              STATUS_SUCCESS);
    EXPECT_EQ(got, minus10dB);
}

TEST_F(PropertyTest, TooShortARequestNeverReachesAHandler)
{
    BYTE request[16] = {};
    LONG value = 0;
    EXPECT_EQ(m_topo.Ioctl(IOCTL_KS_PROPERTY, request, sizeof(request), &value, sizeof(value)),
              STATUS_INVALID_BUFFER_SIZE);
    // A node request without room for its node id.
    KSPROPERTY p{};
    p.Set = KSPROPSETID_Audio;
    p.Id = KSPROPERTY_AUDIO_VOLUMELEVEL;
    p.Flags = KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_TOPOLOGY;
    EXPECT_EQ(m_topo.Ioctl(IOCTL_KS_PROPERTY, &p, sizeof(p), &value, sizeof(value)), STATUS_INVALID_BUFFER_SIZE);
    EXPECT_EQ(Count(), 0u);
}

TEST_F(PropertyTest, BasicSupportFromTheHandlerOrFromThePort)
{
    // The volume handler answers it: description, header, two stepped ranges.
    BYTE full[88] = {};
    ULONG_PTR returned = 0;
    ASSERT_EQ(m_topo.Property(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, KSPROPERTY_TYPE_BASICSUPPORT, nullptr,
                              0, full, sizeof(full), &returned, 0),
              STATUS_SUCCESS);
    EXPECT_EQ(returned, 88u);
    KSPROPERTY_DESCRIPTION d;
    std::memcpy(&d, full, sizeof(d));
    EXPECT_EQ(d.PropTypeSet.Id, VT_I4);
    KSPROPERTY_STEPPING_LONG step;
    std::memcpy(&step, full + 56, sizeof(step));
    EXPECT_EQ(step.Bounds.SignedMinimum, -96 * 65536);
    EXPECT_EQ(m_topo.Property(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, KSPROPERTY_TYPE_BASICSUPPORT, nullptr,
                              0, full, 40, &returned, 0),
              STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(returned, 88u);

    // Mute has no basic-support handler: the port answers with its access flags.
    const struct {
        ULONG valueSize;
        NTSTATUS status;
        ULONG_PTR returned;
    } cases[] = {{40, STATUS_SUCCESS, 40}, {4, STATUS_SUCCESS, 4}, {0, STATUS_BUFFER_OVERFLOW, 40}};
    for (const auto& c : cases) {
        BYTE answer[40] = {};
        EXPECT_EQ(m_topo.Property(KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUTE, KSPROPERTY_TYPE_BASICSUPPORT, nullptr, 0,
                                  c.valueSize ? answer : nullptr, c.valueSize, &returned, 1),
                  c.status)
            << c.valueSize;
        EXPECT_EQ(returned, c.returned) << c.valueSize;
        if (c.valueSize >= 4) {
            ULONG access;
            std::memcpy(&access, answer, sizeof(access));
            EXPECT_EQ(access, KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_BASICSUPPORT);
        }
    }
    EXPECT_EQ(m_topo.EventSupport(KSEVENTSETID_AudioControlChange, KSEVENT_CONTROL_CHANGE, 0), STATUS_SUCCESS);
}

TEST_F(PropertyTest, ControlChangeReachesTheClientThatEnabledItForThatNode)
{
    KEVENT volumeChanged, muteChanged;
    KeInitializeEvent(&volumeChanged, NotificationEvent, FALSE);
    KeInitializeEvent(&muteChanged, NotificationEvent, FALSE);
    EventHandle volume, mute;
    ASSERT_EQ(m_topo.EnableEvent(KSEVENTSETID_AudioControlChange, KSEVENT_CONTROL_CHANGE, &volumeChanged, &volume, 0),
              STATUS_SUCCESS);
    ASSERT_EQ(m_topo.EnableEvent(KSEVENTSETID_AudioControlChange, KSEVENT_CONTROL_CHANGE, &muteChanged, &mute, 1),
              STATUS_SUCCESS);

    // Raised by the miniport from a property SET: only node 1's client hears it.
    ULONG node = 1;
    ASSERT_EQ(m_topo.Set(kTestPropertySet, kRaiseProperty, node), STATUS_SUCCESS);
    EXPECT_EQ(KeReadStateEvent(&muteChanged), 1);
    EXPECT_EQ(KeReadStateEvent(&volumeChanged), 0);

    // Raised at DISPATCH_LEVEL, as from the miniport's DPC.
    KeClearEvent(&muteChanged);
    KIRQL irql;
    KeRaiseIrql(DISPATCH_LEVEL, &irql);
    RaiseControlChange(0);
    KeLowerIrql(irql);
    LARGE_INTEGER timeout;
    timeout.QuadPart = -10 * 10000;
    EXPECT_EQ(KeWaitForSingleObject(&volumeChanged, Executive, KernelMode, FALSE, &timeout), STATUS_SUCCESS);
    EXPECT_EQ(KeReadStateEvent(&muteChanged), 0);

    // Disabled: no more signals; disabling twice is refused.
    ASSERT_EQ(m_topo.DisableEvent(&volume), STATUS_SUCCESS);
    KeClearEvent(&volumeChanged);
    RaiseControlChange(0);
    EXPECT_EQ(KeReadStateEvent(&volumeChanged), 0);
    EXPECT_EQ(m_topo.DisableEvent(&volume), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(m_topo.Ioctl(IOCTL_KS_DISABLE_EVENT, &volume.data, sizeof(volume.data), nullptr, 0), STATUS_NOT_FOUND);
    // Mute's stays enabled until the filter closes, which disables it.
}

TEST_F(PropertyTest, EventRequestsAreCheckedBeforeTheMiniportSeesThem)
{
    KEVENT fired;
    KeInitializeEvent(&fired, NotificationEvent, FALSE);
    EventHandle handle;
    EXPECT_EQ(m_topo.EnableEvent(KSEVENTSETID_AudioControlChange, KSEVENT_CONTROL_CHANGE, &fired, &handle, 5),
              STATUS_NOT_FOUND);  // no node 5
    EXPECT_EQ(m_topo.EnableEvent(KSEVENTSETID_AudioControlChange, 3, &fired, &handle, 0), STATUS_NOT_FOUND);
    EXPECT_EQ(m_topo.EnableEvent(KSEVENTSETID_AudioControlChange, KSEVENT_CONTROL_CHANGE, &fired, &handle, 0,
                                 KSEVENT_TYPE_ONESHOT),
              STATUS_INVALID_DEVICE_REQUEST);  // the item allows ENABLE only
    KSE_NODE e{};
    e.Event.Set = KSEVENTSETID_AudioControlChange;
    e.Event.Flags = KSEVENT_TYPE_ENABLE | KSEVENT_TYPE_TOPOLOGY;
    KSEVENTDATA data{};
    data.NotificationType = 0x4000;  // not a notification type
    EXPECT_EQ(m_topo.Ioctl(IOCTL_KS_ENABLE_EVENT, &e, sizeof(e), &data, sizeof(data)), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(m_topo.Ioctl(IOCTL_KS_ENABLE_EVENT, &e, sizeof(e), &data, 8), STATUS_INVALID_BUFFER_SIZE);
}

TEST_F(PropertyTest, PinRequestsCarryTheMiniportStream)
{
    KsFilter wave;
    OpenFilter(u"Wave", &wave);
    KSDATARANGE_AUDIO wanted = RangeFor(48000, 2, 16);
    std::vector<BYTE> format;
    ASSERT_EQ(wave.Intersect(0, &wanted.DataRange, &format), STATUS_SUCCESS);
    KsPin pin;
    ASSERT_EQ(wave.CreatePin(0, reinterpret_cast<const KSDATAFORMAT*>(format.data()), &pin), STATUS_SUCCESS);
    ULONG word = 0x12345678;
    ASSERT_EQ(pin.Set(kTestPropertySet, kEchoProperty, word), STATUS_SUCCESS);
    EXPECT_TRUE(Last().minorIsStream);
    KSSTATE state = KSSTATE_RUN;
    ASSERT_EQ(pin.GetState(&state), STATUS_SUCCESS);
    EXPECT_EQ(state, KSSTATE_STOP);
    EXPECT_EQ(pin.Set(KSPROPSETID_Connection, KSPROPERTY_CONNECTION_STATE, static_cast<INT>(9)),
              STATUS_INVALID_PARAMETER);
    std::vector<BYTE> current(format.size());
    ULONG_PTR returned = 0;
    ASSERT_EQ(pin.Property(KSPROPSETID_Connection, KSPROPERTY_CONNECTION_DATAFORMAT, KSPROPERTY_TYPE_GET, nullptr, 0,
                           current.data(), static_cast<ULONG>(current.size()), &returned),
              STATUS_SUCCESS);
    EXPECT_EQ(current, format);

    // A new format goes to the stream.
    KSDATAFORMAT_WAVEFORMATEX other = ks::MakeWaveFormat(44100, 2, 16, 16);
    ASSERT_EQ(pin.Set(KSPROPSETID_Connection, KSPROPERTY_CONNECTION_DATAFORMAT, other), STATUS_SUCCESS);
    EXPECT_EQ(m_world->streams.back()->formatChanges, 1u);
    KSDATAFORMAT_WAVEFORMATEX now{};
    ASSERT_EQ(pin.Get(KSPROPSETID_Connection, KSPROPERTY_CONNECTION_DATAFORMAT, &now), STATUS_SUCCESS);
    EXPECT_EQ(now.WaveFormatExt.Format.nSamplesPerSec, 44100u);

    // Content forwarded to the pin's file reaches the stream's IDrmAudioStream.
    DRMFORWARD forward{0, IoGetRelatedDeviceObject(pin.FileObject()), pin.FileObject(), &word};
    ASSERT_EQ(PcForwardContentToDeviceObject(77, nullptr, &forward), STATUS_SUCCESS);
    EXPECT_EQ(m_world->streams.back()->contentId, 77u);
    KSDRMAUDIOSTREAM_CONTENTID shortContent{};
    DRMRIGHTS rights{};
    EXPECT_EQ(pin.Property(KSPROPSETID_DrmAudioStream, KSPROPERTY_DRMAUDIOSTREAM_CONTENTID, KSPROPERTY_TYPE_SET,
                           &shortContent, 8, &rights, sizeof(rights)),
              STATUS_INVALID_BUFFER_SIZE);
}

}  // namespace
}  // namespace kx::pc::test
