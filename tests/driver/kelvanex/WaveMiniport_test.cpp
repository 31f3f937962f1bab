// The wave miniport over a stream in miniature: the saved-format fallback,
// the filter descriptors of both directions, the streaming pin's
// intersection (every size checked before it is read) and the sizes every
// wave filter property answers with.
#include "KernelLibWaveCyclic.h"
#include "WaveProperty.h"

#include "nt/sim.h"
#include "support/WaveFakes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using kx::wave::test::Pcm;
using kx::wave::test::WaveWorld;

// Runs the wave miniport over a fake stream and checks the descriptors, status codes and byte
// counts it answers with. A test sets the stream's direction and formats first and then calls
// Start, because the pins, data ranges and current format are expected to reflect them. Fixture
// helpers then build an intersection request from a client range, or fill a property request by
// hand and call its handler directly, without a table lookup. Client ranges start as valid PCM and
// are spoiled in a chosen field, so a refusal points at that field. The pass-through fixture
// extends the same base with a compressed format.
KSDATARANGE_AUDIO ClientRange(ULONG channels, ULONG minBits, ULONG maxBits, ULONG minRate, ULONG maxRate)
{
    KSDATARANGE_AUDIO r = {};
    r.DataRange.FormatSize = sizeof(r);
    r.DataRange.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    r.DataRange.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    r.DataRange.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
    r.MaximumChannels = channels;
    r.MinimumBitsPerSample = minBits;
    r.MaximumBitsPerSample = maxBits;
    r.MinimumSampleFrequency = minRate;
    r.MaximumSampleFrequency = maxRate;
    return r;
}

// The fixture leaves Start to the test body, so that a test can still change the stream before the
// filter is built from it. The helpers go through m_world.miniport and are therefore used after
// Start. GoogleTest makes a new fixture object for each test, so a changed format list does not
// carry over.
class WaveMiniportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NtSimReset();
        m_world.stream.formats = {Pcm(2, 48000, 16), Pcm(2, 44100, 16)};
    }
    PCFILTER_DESCRIPTOR* Descriptor()
    {
        PCFILTER_DESCRIPTOR* d = nullptr;
        // EXPECT and not ASSERT, because a fatal assertion expands to a plain return and cannot
        // stand in a function that returns a value. After a failure the caller may therefore
        // receive null.
        EXPECT_EQ(m_world.miniport->GetDescription(&d), STATUS_SUCCESS);
        return d;
    }
    // The filter's own range is taken from pin 0 whatever `pin` says. That lets the bridge pin and
    // an absent pin be tried: a plain render filter has two pins, so looking up Pins[2] for the
    // absent one would read past the array.
    NTSTATUS Intersect(const void* client, ULONG outputLength, std::vector<BYTE>* result, ULONG* length,
                       ULONG pin = 0)
    {
        PCFILTER_DESCRIPTOR* d = Descriptor();
        // At least one byte is kept so that data() points at real storage even in a size query.
        // The miniport is still told outputLength, and it is the 0 there that makes the request a
        // query.
        result->assign(outputLength ? outputLength : 1, 0);
        return m_world.miniport->DataRangeIntersection(
            pin, static_cast<PKSDATARANGE>(const_cast<void*>(client)), d->Pins[0].KsPinDescriptor.DataRanges[0],
            outputLength, result->data(), length);
    }
    // valueSize works in both directions: it goes in as the size of the caller's buffer and comes
    // back as whatever the handler left in ValueSize, on failure as well as on success. A CPU
    // request with 3 bytes, for example, is refused and comes back with 4. MinorTarget and the
    // instance stay null, so the handlers see a request without a stream.
    NTSTATUS Request(const GUID& set, ULONG id, ULONG verb, ULONG node, void* value, ULONG* valueSize,
                     PCPFNPROPERTY_HANDLER handler)
    {
        PCPROPERTY_ITEM item = {&set, id, verb, handler};
        PCPROPERTY_REQUEST request = {};
        request.MajorTarget = m_world.miniport;
        request.Node = node;
        request.PropertyItem = &item;
        request.Verb = verb;
        request.ValueSize = *valueSize;
        request.Value = value;
        NTSTATUS status = handler(&request);
        *valueSize = request.ValueSize;
        return status;
    }

    WaveWorld m_world;
};

TEST_F(WaveMiniportTest, RenderFilterHasTheStreamingAndBridgePinsAndTheSevenNodeChain)
{
    ASSERT_EQ(m_world.Start(), STATUS_SUCCESS);
    PCFILTER_DESCRIPTOR* d = Descriptor();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->PinCount, 2u);
    EXPECT_EQ(d->NodeCount, 7u);
    // Seven nodes in one chain have six links between neighbours; one more from the streaming pin
    // and one to the bridge pin make eight. Connections[7] is thus the last link, and
    // PCFILTER_NODE as its target means the filter's own pin and not another node.
    EXPECT_EQ(d->ConnectionCount, 8u);
    EXPECT_EQ(d->Pins[0].MaxFilterInstanceCount, kWaveRenderInstances);
    // Data flow is given from the filter's point of view: on render, samples enter at the
    // streaming pin and leave at the bridge pin. On capture the same pin 0 is an output.
    EXPECT_EQ(d->Pins[0].KsPinDescriptor.DataFlow, KSPIN_DATAFLOW_IN);
    EXPECT_EQ(d->Pins[1].KsPinDescriptor.DataFlow, KSPIN_DATAFLOW_OUT);
    EXPECT_EQ(d->Connections[7].ToNode, PCFILTER_NODE);
    EXPECT_EQ(d->Connections[7].ToNodePin, kWaveBridgePin);
    PWSTR name = nullptr;
    ISubdeviceConnection* connection = nullptr;
    ASSERT_EQ(m_world.miniport->QueryInterface(IID_ISubdeviceConnection, reinterpret_cast<void**>(&connection)),
              STATUS_SUCCESS);
    ASSERT_EQ(connection->GetSubdeviceName(&name), STATUS_SUCCESS);
    // The reference from QueryInterface is given back before the name is read, so the string has
    // to outlast this interface reference.
    connection->Release();
    EXPECT_EQ(std::u16string(name), u"HeadphoneOut00Wave");
    EXPECT_NE(m_world.Object()->StreamManager(), nullptr);
}

// Three formats must give three ranges in the same order, each with its minimum equal to its
// maximum. One merged range would span 1 to 2 channels, 16 to 24 bits and 44.1 to 96 kHz, and so
// would also admit mono at 24 bits and 44.1 kHz, which is not in the list.
TEST_F(WaveMiniportTest, CaptureFilterOffersTheStreamsOwnRangesThroughTheAdc)
{
    m_world.stream.direction = StreamCapture;
    m_world.stream.formats = {Pcm(1, 48000, 16), Pcm(1, 44100, 16), Pcm(2, 96000, 24)};
    ASSERT_EQ(m_world.Start(), STATUS_SUCCESS);
    PCFILTER_DESCRIPTOR* d = Descriptor();
    EXPECT_EQ(d->NodeCount, 1u);
    EXPECT_EQ(d->ConnectionCount, 2u);
    EXPECT_EQ(d->Pins[0].KsPinDescriptor.DataFlow, KSPIN_DATAFLOW_OUT);
    // A range per format: no range offers a format the stream lacks.
    ASSERT_EQ(d->Pins[0].KsPinDescriptor.DataRangesCount, 3u);
    // The columns run channels, bits, rate, while Pcm takes channels, rate, bits; mind the order
    // when adding a format to both lists.
    const struct {
        ULONG channels, bits, rate;
    } expected[] = {{1, 16, 48000}, {1, 16, 44100}, {2, 24, 96000}};
    for (ULONG i = 0; i < 3; ++i) {
        // The descriptor stores pointers to the common KSDATARANGE header. The cast relies on each
        // one being the first member of a whole KSDATARANGE_AUDIO.
        const auto* range = reinterpret_cast<const KSDATARANGE_AUDIO*>(d->Pins[0].KsPinDescriptor.DataRanges[i]);
        EXPECT_EQ(range->MaximumChannels, expected[i].channels);
        EXPECT_EQ(range->MinimumBitsPerSample, expected[i].bits);
        EXPECT_EQ(range->MaximumBitsPerSample, expected[i].bits);
        EXPECT_EQ(range->MinimumSampleFrequency, expected[i].rate);
        EXPECT_EQ(range->MaximumSampleFrequency, expected[i].rate);
    }
    EXPECT_EQ(m_world.Object()->StreamManager(), nullptr);  // no engine on capture
}

// The common 48 kHz, 16-bit format is in the list too, but second. Getting 96000 shows that the
// fallback goes by position in the stream's list and not by a preference for a usual rate.
TEST_F(WaveMiniportTest, AFormatTheStreamLacksFallsBackToTheFirstFormat)
{
    m_world.stream.formats = {Pcm(2, 96000, 24), Pcm(2, 48000, 16)};
    ASSERT_EQ(m_world.Start(), STATUS_SUCCESS);
    EXPECT_EQ(m_world.Object()->CurrentFormat().Format.nSamplesPerSec, 96000u);
}

TEST_F(WaveMiniportTest, IntersectionChecksEverySizeBeforeReadingIt)
{
    ASSERT_EQ(m_world.Start(), STATUS_SUCCESS);
    const KSDATARANGE_AUDIO full = ClientRange(2, 16, 16, 44100, 48000);
    KSDATARANGE_AUDIO headerOnly = full;
    // Just the claimed size shrinks here; the object behind the pointer is still a full audio
    // range. The status is therefore what shows that the size was looked at. Here the claim ends
    // after the common header, before the channel, bit and rate limits; the 16 bytes of `tiny` end
    // even before the format GUIDs.
    headerOnly.DataRange.FormatSize = sizeof(KSDATARANGE);
    KSDATARANGE_AUDIO tiny = full;
    tiny.DataRange.FormatSize = 16;
    KSDATARANGE_AUDIO dsound = full;
    dsound.DataRange.Specifier = KSDATAFORMAT_SPECIFIER_DSOUND;
    KSDATARANGE_AUDIO video = full;
    video.DataRange.MajorFormat = GUID_NULL;
    // This range and the next differ from `full` in one dimension each, rate or bits, so their
    // no-match can come from that dimension alone.
    const KSDATARANGE_AUDIO disjoint = ClientRange(2, 16, 16, 200000, 384000);
    const KSDATARANGE_AUDIO wideBits = ClientRange(2, 32, 32, 44100, 48000);
    struct Case {
        const char* what;
        const KSDATARANGE_AUDIO* client;
        ULONG output;
        ULONG pin;
        NTSTATUS expected;
    };
    // 104 bytes are the 64 of KSDATAFORMAT plus the 40 of WAVEFORMATEXTENSIBLE, and 103 is the
    // largest size that must fail. An output size of 0 is a query and not an error in the call: it
    // gets STATUS_BUFFER_OVERFLOW and the length to allocate. A DirectSound specifier has a status
    // of its own, while the other mismatches share STATUS_NO_MATCH.
    const Case cases[] = {
        {"size query", &full, 0, 0, STATUS_BUFFER_OVERFLOW},
        {"short output", &full, 103, 0, STATUS_BUFFER_TOO_SMALL},
        {"header-only client", &headerOnly, 104, 0, STATUS_INVALID_PARAMETER},
        {"truncated client", &tiny, 104, 0, STATUS_INVALID_PARAMETER},
        {"dsound", &dsound, 104, 0, STATUS_NOT_SUPPORTED},
        {"other major format", &video, 104, 0, STATUS_NO_MATCH},
        {"disjoint rates", &disjoint, 104, 0, STATUS_NO_MATCH},
        {"disjoint bits", &wideBits, 104, 0, STATUS_NO_MATCH},
        {"bridge pin", &full, 104, 1, STATUS_NO_MATCH},
        {"pass-through pin absent", &full, 104, 2, STATUS_NO_MATCH},
        {"match", &full, 104, 0, STATUS_SUCCESS},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> result;
        ULONG length = 0;
        EXPECT_EQ(Intersect(c.client, c.output, &result, &length, c.pin), c.expected) << c.what;
        // The length is part of the answer in two outcomes, as the size to allocate or the size
        // written. For the refusals it is left unchecked.
        if (c.expected == STATUS_BUFFER_OVERFLOW || c.expected == STATUS_SUCCESS) {
            EXPECT_EQ(length, kWaveIntersectionBytes) << c.what;
        }
    }
}

// The client allows up to 24 bits, but the 16-bit stream has no more than 16 bits to give. The
// answer therefore widens the container to 32 bits and states the real precision in
// wValidBitsPerSample. The channel count follows the client's maximum of 8, although the stream's
// formats are stereo.
TEST_F(WaveMiniportTest, AClientAllowing24BitsGetsA32BitContainerWith16ValidBits)
{
    ASSERT_EQ(m_world.Start(), STATUS_SUCCESS);
    const KSDATARANGE_AUDIO client = ClientRange(8, 8, 24, 100, 192000);
    std::vector<BYTE> result;
    ULONG length = 0;
    ASSERT_EQ(Intersect(&client, 104, &result, &length), STATUS_SUCCESS);
    const auto* format = reinterpret_cast<const KSDATAFORMAT_WAVEFORMATEX*>(result.data());
    EXPECT_EQ(format->WaveFormatExt.Format.wBitsPerSample, 32);
    EXPECT_EQ(format->WaveFormatExt.Samples.wValidBitsPerSample, 16);
    EXPECT_EQ(format->WaveFormatExt.Format.nChannels, 8);
    // The mask has eight bits set (two in 6, two in 3, four in F), one for each of the eight
    // channels.
    EXPECT_EQ(format->WaveFormatExt.dwChannelMask, 0x63Fu);
    // Block size comes from the container and not from the valid bits: 8 channels times 32 / 8
    // bytes make 32. SampleSize in the header has to agree with it.
    EXPECT_EQ(format->WaveFormatExt.Format.nBlockAlign, 32);
    EXPECT_EQ(format->DataFormat.SampleSize, 32u);
}

TEST_F(WaveMiniportTest, EveryPropertyAnswersWithItsSizeAndRefusesShortBuffers)
{
    ASSERT_EQ(m_world.Start(), STATUS_SUCCESS);
    struct Case {
        const char* what;
        const GUID* set;
        ULONG id;
        ULONG verb;
        ULONG node;
        ULONG valueSize;
        PCPFNPROPERTY_HANDLER handler;
        NTSTATUS expected;
        ULONG answered;
    };
    const ULONG get = KSPROPERTY_TYPE_GET, set = KSPROPERTY_TYPE_SET;
    // Handlers differ in how they refuse a short buffer. The CPU and speaker handlers report the
    // size they need, so 3 bytes in give 4 back; the component and effect handlers leave the
    // caller's size, so 71 stays 71. Node 0xFFFFFFFF addresses the filter itself, which is why the
    // CPU property, belonging to a node, is refused there.
    const Case cases[] = {
        {"cpu", &KSPROPSETID_Audio, KSPROPERTY_AUDIO_CPU_RESOURCES, get, 0, 4, CKernelLibWaveCyclic::PropertyHandler_CpuResources,
         STATUS_SUCCESS, 4},
        {"cpu short", &KSPROPSETID_Audio, KSPROPERTY_AUDIO_CPU_RESOURCES, get, 0, 3,
         CKernelLibWaveCyclic::PropertyHandler_CpuResources, STATUS_BUFFER_TOO_SMALL, 4},
        {"cpu on the filter", &KSPROPSETID_Audio, KSPROPERTY_AUDIO_CPU_RESOURCES, get, 0xFFFFFFFF, 4,
         CKernelLibWaveCyclic::PropertyHandler_CpuResources, STATUS_INVALID_PARAMETER, 4},
        {"channel config", &KSPROPSETID_Audio, KSPROPERTY_AUDIO_CHANNEL_CONFIG, get, 6, 4,
         CKernelLibWaveCyclic::PropertyHandler_SpeakerConfig, STATUS_SUCCESS, 4},
        {"geometry short", &KSPROPSETID_Audio, KSPROPERTY_AUDIO_STEREO_SPEAKER_GEOMETRY, set, 6, 2,
         CKernelLibWaveCyclic::PropertyHandler_SpeakerConfig, STATUS_BUFFER_TOO_SMALL, 4},
        {"speaker node 3", &KSPROPSETID_Audio, KSPROPERTY_AUDIO_CHANNEL_CONFIG, get, 3, 4,
         CKernelLibWaveCyclic::PropertyHandler_SpeakerConfig, STATUS_INVALID_PARAMETER, 4},
        {"rate", &KSPROPSETID_Audio, KSPROPERTY_AUDIO_SAMPLING_RATE, get, 4, 4, CKernelLibWaveCyclic::PropertyHandler_Ulong,
         STATUS_SUCCESS, 4},
        {"component id", &KSPROPSETID_General, KSPROPERTY_GENERAL_COMPONENTID, get, 0xFFFFFFFF, 72,
         CKernelLibWaveCyclic::PropertyHandler_ComponentId, STATUS_SUCCESS, 72},
        {"component id short", &KSPROPSETID_General, KSPROPERTY_GENERAL_COMPONENTID, get, 0xFFFFFFFF, 71,
         CKernelLibWaveCyclic::PropertyHandler_ComponentId, STATUS_INVALID_DEVICE_REQUEST, 71},
        {"endpoint info", &KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_ENDPOINT_INFO, get, 0xFFFFFFFF, 32,
         CKernelLibWaveCyclic::PropertyHandler_EffectControl, STATUS_SUCCESS, 32},
        {"endpoint info short", &KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_ENDPOINT_INFO, get, 0xFFFFFFFF, 31,
         CKernelLibWaveCyclic::PropertyHandler_EffectControl, STATUS_INVALID_DEVICE_REQUEST, 31},
        {"current format", &KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_CURRENT_FORMAT, get, 0xFFFFFFFF, 40,
         CKernelLibWaveCyclic::PropertyHandler_EffectControl, STATUS_SUCCESS, 40},
        {"current format short", &KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_CURRENT_FORMAT, get, 0xFFFFFFFF, 39,
         CKernelLibWaveCyclic::PropertyHandler_EffectControl, STATUS_INVALID_PARAMETER, 39},
        {"apply format short", &KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_APPLY_FORMAT, set, 0xFFFFFFFF, 39,
         CKernelLibWaveCyclic::PropertyHandler_EffectControl, STATUS_INVALID_PARAMETER, 39},
        {"unknown effect id", &KSPROPSETID_EffectControl, 77, get, 0xFFFFFFFF, 64,
         CKernelLibWaveCyclic::PropertyHandler_EffectControl, STATUS_INVALID_DEVICE_REQUEST, 64},
        {"effect handler, other set", &KSPROPSETID_Audio, KSPROPERTY_EFFECT_ENDPOINT_INFO, get, 0xFFFFFFFF, 32,
         CKernelLibWaveCyclic::PropertyHandler_EffectControl, STATUS_INVALID_DEVICE_REQUEST, 32},
    };
    for (const Case& c : cases) {
        // The handler is told c.valueSize; the eight bytes behind it are spare room that does not
        // count as part of the value.
        std::vector<BYTE> value(c.valueSize + 8, 0);
        ULONG size = c.valueSize;
        EXPECT_EQ(Request(*c.set, c.id, c.verb, c.node, value.data(), &size, c.handler), c.expected) << c.what;
        EXPECT_EQ(size, c.answered) << c.what;
    }
}

// The value is signed. The KS headers define -1 for headphones and the angles 5, 10, 20 and 180;
// the refused 7, 0 and 181 lie between or just beyond them, so a simple range check would not be
// enough.
TEST_F(WaveMiniportTest, SpeakerGeometryTakesOnlyTheKnownAngles)
{
    ASSERT_EQ(m_world.Start(), STATUS_SUCCESS);
    for (LONG angle : {7, 0, 181}) {
        // Set again in each round, because Request overwrites it with the size the handler
        // answered.
        ULONG size = 4;
        EXPECT_EQ(Request(KSPROPSETID_Audio, KSPROPERTY_AUDIO_STEREO_SPEAKER_GEOMETRY, KSPROPERTY_TYPE_SET, 6, &angle,
                          &size, CKernelLibWaveCyclic::PropertyHandler_SpeakerConfig),
                  STATUS_INVALID_PARAMETER)
            << angle;
    }
    LONG headphones = -1;
    ULONG size = 4;
    ASSERT_EQ(Request(KSPROPSETID_Audio, KSPROPERTY_AUDIO_STEREO_SPEAKER_GEOMETRY, KSPROPERTY_TYPE_SET, 6,
                      &headphones, &size, CKernelLibWaveCyclic::PropertyHandler_SpeakerConfig),
              STATUS_SUCCESS);
    EXPECT_EQ(m_world.Object()->SpeakerGeometry(), -1);
}

// The record is complete and well formed, so it passes the size check and is refused for its six
// channels alone. The old stereo format has to survive, which means the stream is asked before the
// new format is stored.
TEST_F(WaveMiniportTest, ACurrentFormatTheStreamRefusesIsNotTaken)
{
    ASSERT_EQ(m_world.Start(), STATUS_SUCCESS);
    WAVEFORMATEXTENSIBLE format = Pcm(6, 48000, 16);
    ULONG size = sizeof(format);
    EXPECT_EQ(Request(KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_CURRENT_FORMAT, KSPROPERTY_TYPE_SET, 0xFFFFFFFF,
                      &format, &size, CKernelLibWaveCyclic::PropertyHandler_EffectControl),
              STATUS_NOT_SUPPORTED);
    EXPECT_EQ(m_world.Object()->CurrentFormat().Format.nChannels, 2);
}

TEST_F(WaveMiniportTest, NewStreamRefusesBadFormatsAndUnknownPins)
{
    ASSERT_EQ(m_world.Start(), STATUS_SUCCESS);
    KSDATAFORMAT_WAVEFORMATEX format = {};
    format.DataFormat.FormatSize = sizeof(format);
    format.DataFormat.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    format.DataFormat.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    format.DataFormat.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
    format.WaveFormatExt = Pcm(2, 48000, 16);
    PMINIPORTWAVECYCLICSTREAM stream = nullptr;
    PDMACHANNEL dma = nullptr;
    PSERVICEGROUP group = nullptr;
    // The format is still valid at this point, so the refusal comes from the pin number. The next
    // call turns this round, with the streaming pin and a broken format.
    EXPECT_EQ(m_world.miniport->NewStream(&stream, nullptr, NonPagedPool, 1, FALSE, &format.DataFormat, &dma, &group),
              STATUS_NOT_SUPPORTED);  // the bridge pin has no streams
    EXPECT_EQ(stream, nullptr);
    format.WaveFormatExt.Format.wBitsPerSample = 12;
    EXPECT_EQ(m_world.miniport->NewStream(&stream, nullptr, NonPagedPool, 0, FALSE, &format.DataFormat, &dma, &group),
              STATUS_INVALID_PARAMETER);
    EXPECT_EQ(stream, nullptr);
    // A refused open must leave neither a stream pointer nor a count behind.
    EXPECT_EQ(m_world.Object()->OpenStreamCount(), 0);
}

// An S/PDIF endpoint (type 3) whose stream also carries a compressed
// stereo format: the filter gets the pass-through pin and its two nodes.
class WavePassThroughTest : public WaveMiniportTest {
protected:
    void SetUp() override
    {
        // The base has to run first: it assigns the whole format list and would otherwise wipe out
        // the compressed entry. Appended last, that entry also leaves a PCM format in first place
        // for the fallback.
        WaveMiniportTest::SetUp();
        WAVEFORMATEXTENSIBLE ac3 = Pcm(2, 48000, 16);
        ac3.SubFormat = KSDATAFORMAT_SUBTYPE_IEC61937_DOLBY_DIGITAL;
        m_world.stream.endpointType = kWavePassThroughEndpointType;
        m_world.stream.formats.push_back(ac3);
    }
    // The client range in a buffer of exactly its claimed size.
    NTSTATUS IntersectPassThrough(const KSDATARANGE_AUDIO& client, ULONG clientBytes, ULONG outputLength,
                                  std::vector<BYTE>* result, ULONG* length)
    {
        // A read beyond clientBytes would leave this allocation, where a memory checker can catch
        // it. FormatSize is rewritten after the copy, as the source still states its full size;
        // the write needs clientBytes to cover at least that field.
        std::vector<BYTE> range(clientBytes);
        std::memcpy(range.data(), &client, clientBytes);
        reinterpret_cast<KSDATARANGE*>(range.data())->FormatSize = clientBytes;
        PCFILTER_DESCRIPTOR* d = Descriptor();
        result->assign(outputLength ? outputLength : 1, 0);
        return m_world.miniport->DataRangeIntersection(kWavePassThroughPin, reinterpret_cast<PKSDATARANGE>(range.data()),
                                                       d->Pins[kWavePassThroughPin].KsPinDescriptor.DataRanges[0],
                                                       outputLength, result->data(), length);
    }
};

TEST_F(WavePassThroughTest, TheFilterGainsThePassThroughPinAndItsNodes)
{
    ASSERT_EQ(m_world.Start(), STATUS_SUCCESS);
    PCFILTER_DESCRIPTOR* d = Descriptor();
    ASSERT_EQ(d->PinCount, 3u);
    EXPECT_EQ(d->NodeCount, 9u);
    // Two more nodes take three more links, from the new pin to the first node, between the nodes,
    // and from the sum node back to the filter: 8 + 3 = 11. Connections[10] is the last of them.
    EXPECT_EQ(d->ConnectionCount, 11u);
    EXPECT_EQ(d->Pins[kWavePassThroughPin].MaxFilterInstanceCount, 1u);
    ASSERT_EQ(d->Pins[kWavePassThroughPin].KsPinDescriptor.DataRangesCount, 1u);
    EXPECT_TRUE(IsEqualGUID(d->Pins[kWavePassThroughPin].KsPinDescriptor.DataRanges[0]->SubFormat,
                            KSDATAFORMAT_SUBTYPE_IEC61937_DOLBY_DIGITAL));
    const PCCONNECTION_DESCRIPTOR& last = d->Connections[10];
    EXPECT_EQ(last.FromNode, static_cast<ULONG>(WaveNodePassThroughSum));
    EXPECT_EQ(last.ToNode, PCFILTER_NODE);
}

// A size query is answered from the common header alone, so it succeeds in telling 104 even where
// the client sent nothing more. The same header with a real output buffer is refused, since the
// channel and rate limits are then needed. The DirectSound form needs 112 bytes, 8 more than the
// plain one.
TEST_F(WavePassThroughTest, ThePassThroughIntersectionReadsOnlyWhatTheClientSent)
{
    ASSERT_EQ(m_world.Start(), STATUS_SUCCESS);
    KSDATARANGE_AUDIO ac3 = ClientRange(6, 16, 16, 32000, 48000);
    ac3.DataRange.SubFormat = KSDATAFORMAT_SUBTYPE_IEC61937_DOLBY_DIGITAL;
    KSDATARANGE_AUDIO dsound = ac3;
    dsound.DataRange.Specifier = KSDATAFORMAT_SPECIFIER_DSOUND;
    KSDATARANGE_AUDIO mono = ac3;
    mono.MaximumChannels = 1;
    KSDATARANGE_AUDIO pcm = ClientRange(2, 16, 16, 48000, 48000);
    KSDATARANGE_AUDIO other = ac3;
    other.DataRange.Specifier = KSDATAFORMAT_SPECIFIER_NONE;
    struct Case {
        const char* what;
        const KSDATARANGE_AUDIO* client;
        ULONG clientBytes;
        ULONG output;
        NTSTATUS expected;
        ULONG length;
    };
    const Case cases[] = {
        {"header only", &ac3, sizeof(KSDATARANGE), 104, STATUS_INVALID_PARAMETER, 0},
        {"size query", &ac3, sizeof(KSDATARANGE), 0, STATUS_BUFFER_OVERFLOW, 104},
        {"dsound size query", &dsound, sizeof(KSDATARANGE_AUDIO), 0, STATUS_BUFFER_OVERFLOW, 112},
        {"short output", &ac3, sizeof(KSDATARANGE_AUDIO), 103, STATUS_BUFFER_TOO_SMALL, 0},
        {"dsound short output", &dsound, sizeof(KSDATARANGE_AUDIO), 104, STATUS_BUFFER_TOO_SMALL, 0},
        {"pcm", &pcm, sizeof(KSDATARANGE_AUDIO), 104, STATUS_NO_MATCH, 0},
        {"mono", &mono, sizeof(KSDATARANGE_AUDIO), 104, STATUS_NO_MATCH, 0},
        {"other specifier", &other, sizeof(KSDATARANGE_AUDIO), 104, STATUS_NO_MATCH, 0},
        {"match", &ac3, sizeof(KSDATARANGE_AUDIO), 104, STATUS_SUCCESS, 104},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> result;
        ULONG length = 0;
        EXPECT_EQ(IntersectPassThrough(*c.client, c.clientBytes, c.output, &result, &length), c.expected) << c.what;
        // A length of 0 in the table means that the length is not checked, not that it must be
        // zero.
        if (c.length) {
            EXPECT_EQ(length, c.length) << c.what;
        }
    }
    std::vector<BYTE> result;
    ULONG length = 0;
    ASSERT_EQ(IntersectPassThrough(dsound, sizeof(dsound), 112, &result, &length), STATUS_SUCCESS);
    const auto* format = reinterpret_cast<const KSDATAFORMAT_DSOUND*>(result.data());
    EXPECT_EQ(format->DataFormat.FormatSize, 112u);
    EXPECT_TRUE(IsEqualGUID(format->DataFormat.Specifier, KSDATAFORMAT_SPECIFIER_DSOUND));
    const WAVEFORMATEXTENSIBLE& wave = format->BufferDesc.WaveFormatEx;
    EXPECT_EQ(wave.Format.wFormatTag, WAVE_FORMAT_EXTENSIBLE);
    // The client allowed six channels, but the answer describes the stream's stereo carrier: 2
    // channels of 16 bits, hence a block of 4 bytes. The mono client above fails because it cannot
    // take those two channels.
    EXPECT_EQ(wave.Format.nChannels, 2);
    EXPECT_EQ(wave.Format.nSamplesPerSec, 48000u);
    EXPECT_EQ(wave.Format.nBlockAlign, 4);
    EXPECT_TRUE(IsEqualGUID(wave.SubFormat, KSDATAFORMAT_SUBTYPE_IEC61937_DOLBY_DIGITAL));
}

}  // namespace
