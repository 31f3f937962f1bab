// The wave filter's property layer over a miniport in miniature: the
// tables, the effect-control dispatch to the effect objects (sizes carried
// and checked), the per-channel volume of a render stream, and the
// DirectSound 3D and environment sets forwarded to a stand-in voice.
#include "KernelLibWaveCyclic.h"
#include "MiniportWaveStreamRender.h"
#include "PhysRender.h"
#include "WaveProperty.h"

#include "nt/sim.h"
#include "support/WaveFakes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using kx::wave::test::FakeEffectProperty;
using kx::wave::test::FakeVoice;
using kx::wave::test::Pcm;
using kx::wave::test::WaveWorld;

// Sends property requests to the wave filter's handlers and checks the status, the returned size
// and what reached the object behind them. A request is routed either by the table the descriptor
// gives for its node, as the port would do it, or straight through the 3D table when a wrong node
// is to be tried. Handlers then act on the miniport, on effect objects registered with it, or on a
// render stream that is created on first use. A fake voice adopted by that stream records
// forwarded calls and supplies scripted answers. Streams are released before the world stops.
constexpr ULONG kGet = KSPROPERTY_TYPE_GET;
constexpr ULONG kSet = KSPROPERTY_TYPE_SET;
// This verb asks which accesses a property allows, and does not move its value.
constexpr ULONG kSupport = KSPROPERTY_TYPE_BASICSUPPORT;
// A node number beyond any NodeCount, which FindIn therefore sends to the filter's own table.
constexpr ULONG kFilter = 0xFFFFFFFF;

KSDATAFORMAT_WAVEFORMATEX DataFormat(WORD channels, DWORD rate, WORD bits)
{
    KSDATAFORMAT_WAVEFORMATEX f = {};
    f.DataFormat.FormatSize = sizeof(f);
    f.DataFormat.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    f.DataFormat.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    f.DataFormat.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
    f.WaveFormatExt = Pcm(channels, rate, bits);
    return f;
}

// Sets are compared by value, as the table holds pointers to GUIDs. The first match wins, and null
// means that the table has no such item. The result points into the table itself, so a test that
// wants to alter an item must copy it first.
const PCPROPERTY_ITEM* FindItem(const PCAUTOMATION_TABLE& table, const GUID& set, ULONG id)
{
    for (ULONG i = 0; i < table.PropertyCount; ++i)
        if (IsEqualGUID(*table.Properties[i].Set, set) && table.Properties[i].Id == id)
            return &table.Properties[i];
    return nullptr;
}

// Unlike a fixture that leaves Start to the test, this one has the miniport running before the
// body begins, so a test works with the two stereo formats set here.
class WavePropertyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NtSimReset();
        m_world.stream.formats = {Pcm(2, 48000, 16), Pcm(2, 44100, 16)};
        ASSERT_EQ(m_world.Start(), STATUS_SUCCESS);
    }
    void TearDown() override
    {
        // The stream goes before the world is stopped, because it was built on the miniport and
        // may hold a reference to m_voice. GoogleTest runs TearDown after a failed ASSERT too, so
        // a test may leave early without cleaning up.
        if (m_stream)
            m_stream->Release();
        m_stream = nullptr;
        m_world.Stop();
    }
    // A render stream of the miniport as the port's pin would hold it.
    CMiniportWaveStreamRender* Stream(WORD channels = 2)
    {
        // `channels` counts in the first call alone; later calls return the same stream. A test
        // that needs six channels must therefore call Stream(6) before any request on the stream
        // or VoiceOnStream, either of which would create a stereo one.
        if (!m_stream) {
            m_stream = new (NonPagedPool, KX_POOL_TAG("Test")) CMiniportWaveStreamRender(nullptr, m_world.Object(), 0);
            // This is the test's own reference, the one TearDown gives back.
            m_stream->AddRef();
            auto format = DataFormat(channels, 48000, 16);
            EXPECT_EQ(m_stream->SetFormat(&format.DataFormat), STATUS_SUCCESS);
            // The format is set before the buffer is allocated. At 48 kHz, 16-bit stereo, 4800
            // bytes hold 1200 frames, or 25 ms; with six channels the same bytes hold 400 frames.
            EXPECT_EQ(m_stream->AllocateBuffer(4800, nullptr), STATUS_SUCCESS);
        }
        return m_stream;
    }
    NTSTATUS Request(const GUID& set, ULONG id, ULONG verb, ULONG node, void* value, ULONG* valueSize,
                     const void* instance = nullptr, ULONG instanceSize = 0, BOOLEAN onStream = FALSE)
    {
        // The item is looked up and not passed in, so a property missing from the node's table
        // shows up as a failure here and not as a call to a null handler.
        const PCPROPERTY_ITEM* item = FindIn(set, id, node);
        EXPECT_NE(item, nullptr);
        if (!item)
            return STATUS_NOT_FOUND;
        PCPROPERTY_REQUEST request = {};
        request.MajorTarget = m_world.miniport;
        // Asking for the stream may create it. The cast names one interface base, since the
        // conversion to IUnknown is ambiguous in a class with several such bases.
        request.MinorTarget = onStream ? static_cast<IMiniportWaveCyclicStream*>(Stream()) : nullptr;
        request.Node = node;
        request.PropertyItem = item;
        request.Verb = verb;
        request.Instance = const_cast<void*>(instance);
        request.InstanceSize = instanceSize;
        request.ValueSize = *valueSize;
        request.Value = value;
        const NTSTATUS status = item->Handler(&request);
        *valueSize = request.ValueSize;
        return status;
    }
    // The item of the table the port would take: the node's, else the filter's.
    const PCPROPERTY_ITEM* FindIn(const GUID& set, ULONG id, ULONG node)
    {
        PCFILTER_DESCRIPTOR* d = nullptr;
        EXPECT_EQ(m_world.miniport->GetDescription(&d), STATUS_SUCCESS);
        // A node without a table yields null and does not fall back to the filter's table, which
        // serves requests whose node number is not below NodeCount.
        const PCAUTOMATION_TABLE* table = node < d->NodeCount ? d->Nodes[node].AutomationTable : d->AutomationTable;
        return table ? FindItem(*table, set, id) : nullptr;
    }
    // An item of the 3D table, sent to any node of the stream.
    NTSTATUS Request3D(const GUID& set, ULONG id, ULONG verb, ULONG node, void* value, ULONG* valueSize,
                       const void* instance, ULONG instanceSize)
    {
        // The item comes from the 3D table whatever the node is. Through FindIn a foreign node
        // would be looked up in its own table, and the handler's check of the node might not be
        // reached.
        const PCPROPERTY_ITEM* item = FindItem(kWave3DAutomation, set, id);
        EXPECT_NE(item, nullptr);
        if (!item)
            return STATUS_NOT_FOUND;
        PCPROPERTY_REQUEST request = {};
        request.MajorTarget = m_world.miniport;
        request.MinorTarget = static_cast<IMiniportWaveCyclicStream*>(Stream());
        request.Node = node;
        request.PropertyItem = item;
        request.Verb = verb;
        request.Instance = const_cast<void*>(instance);
        request.InstanceSize = instanceSize;
        request.ValueSize = *valueSize;
        request.Value = value;
        const NTSTATUS status = item->Handler(&request);
        *valueSize = request.ValueSize;
        return status;
    }
    // The voice is a member of the fixture, so the returned pointer stays good after the stream
    // has dropped its reference. Since Stream() is called without a count, a stream with another
    // channel number has to exist already.
    FakeVoice* VoiceOnStream()
    {
        EXPECT_TRUE(Stream()->AdoptVoice(&m_voice));
        return &m_voice;
    }

    WaveWorld m_world;
    FakeVoice m_voice;
    CMiniportWaveStreamRender* m_stream = nullptr;
};

TEST_F(WavePropertyTest, The3DTableListsItsSetsInOrder)
{
    struct Row {
        ULONG index;
        const GUID* set;
        ULONG id;
        ULONG flags;
    };
    const ULONG all = kGet | kSet | kSupport;
    // The rows sample the places where a set begins or ends, so an item inserted anywhere earlier
    // shifts them. Index 55 with deferred id 0 and index 70 with deferred id 15 frame a run of 16;
    // 113 and 125 likewise leave room for the twelve ids 0 to 11. EngineInfo does not run in
    // numeric order: id 6 stands before id 4.
    const Row rows[] = {
        {0, &KSPROPSETID_DirectSound3DBuffer, 0, kGet | kSet},
        {8, &KSPROPSETID_DirectSound3DBuffer, 8, kGet | kSet},
        {9, &KSPROPSETID_DirectSound3DListener, 0, kGet | kSet},
        {18, &KSPROPSETID_Audio, KSPROPERTY_AUDIO_CPU_RESOURCES, kGet},
        {21, &KSPROPSETID_3DNodeAccepted, 1, kGet | kSet},
        {22, &DSPROPSETID_EngineInfo, 0, all},
        {26, &DSPROPSETID_EngineInfo, 6, kSet | kSupport},
        {28, &DSPROPSETID_EngineInfo, 4, kGet | kSupport},
        {31, &DSPROPSETID_VoiceManager, 2, kGet | kSupport},
        {32, &DSPROPSETID_EAX1_ReverbProperties, 0, all},
        {38, &DSPROPSETID_EAX1_BufferReverbProperties, 1, all},
        {55, &DSPROPSETID_EAX2_ListenerProperties, kDsPropertyDeferred | 0, all},
        {70, &DSPROPSETID_EAX2_ListenerProperties, kDsPropertyDeferred | 15, all},
        {100, &DSPROPSETID_EAX2_BufferProperties, kDsPropertyDeferred | 14, all},
        {113, &DSPROPSETID_I3DL2_ListenerProperties, 12, all},
        {125, &DSPROPSETID_I3DL2_BufferProperties, 11, all},
        {129, &DSPROPSETID_ZoomFX_BufferProperties, 3, all},
    };
    ASSERT_EQ(kWave3DAutomation.PropertyCount, 130u);
    for (const Row& r : rows) {
        const PCPROPERTY_ITEM& item = kWave3DAutomation.Properties[r.index];
        EXPECT_TRUE(IsEqualGUID(*item.Set, *r.set)) << r.index;
        EXPECT_EQ(item.Id, r.id) << r.index;
        EXPECT_EQ(item.Flags, r.flags) << r.index;
    }
}

// The empty GET is a probe: its buffer pointer is valid and its size is 0, so the handlers answer
// from their size checks. The status differs by handler, and endpoint info, though in the effect
// set, is refused like the items of the other sets.
TEST_F(WavePropertyTest, EveryFilterItemIsServedByItsHandler)
{
    ASSERT_EQ(kWaveFilterAutomation.PropertyCount, 28u);
    // A zero-length GET reaches each handler: none answers "not mine".
    for (ULONG i = 0; i < kWaveFilterAutomation.PropertyCount; ++i) {
        const PCPROPERTY_ITEM& item = kWaveFilterAutomation.Properties[i];
        ULONG size = 0;
        UCHAR value[8] = {};
        const NTSTATUS status = Request(*item.Set, item.Id, kGet, kFilter, value, &size);
        if (IsEqualGUID(*item.Set, KSPROPSETID_EffectControl) && item.Id != KSPROPERTY_EFFECT_ENDPOINT_INFO) {
            EXPECT_EQ(status, STATUS_INVALID_PARAMETER) << item.Id;
        } else {
            EXPECT_EQ(status, STATUS_INVALID_DEVICE_REQUEST) << item.Id;
        }
    }
}

TEST_F(WavePropertyTest, EffectIdsReachTheirObjectsWithTheValueAndItsSize)
{
    FakeEffectProperty own, micArray, sfx, shadowed, processor;
    CKernelLibWaveCyclic* miniport = m_world.Object();
    // Two entries share id 7 to show which one a lookup finds. The objects live on the test's
    // stack, so the miniport has to let go of them before the test returns.
    const EFFECT_PROPERTY_ENTRY entries[] = {{7, &shadowed}, {7, &own}, {kMicArrayPropertyId, &micArray},
                                             {kSfxParamPropertyId, &sfx}, {20, &processor}};
    for (const auto& e : entries) {
        // This reference passes to the miniport with the entry. FreeEffectProperties gives it
        // back, which is why the counts must be 0 at the end.
        e.Property->AddRef();
        ASSERT_EQ(miniport->AddEffectProperty(&e), STATUS_SUCCESS);
    }
    EXPECT_EQ(miniport->FindEffectProperty(7), &own);  // the last entry of an id
    struct Case {
        ULONG id;
        FakeEffectProperty* object;
        BOOLEAN wrapped;
    };
    // Ids 12 and 19 both reach the microphone array object and 3003 reaches the one for sound
    // effects. An object serving several ids needs to be told which is meant, so it gets a record
    // with the id and the value's address. Ids 7 and 20 have an object to themselves and get the
    // caller's buffer directly. The size passed on is the caller's 24 bytes in both forms.
    const Case cases[] = {{7, &own, FALSE},
                          {12, &micArray, TRUE},
                          {19, &micArray, TRUE},
                          {3003, &sfx, TRUE},
                          {20, &processor, FALSE}};
    for (const Case& c : cases) {
        UCHAR value[24] = {1, 2, 3, 4};
        ULONG size = sizeof(value);
        ASSERT_EQ(Request(KSPROPSETID_EffectControl, c.id, kSet, kFilter, value, &size), STATUS_SUCCESS) << c.id;
        EXPECT_EQ(c.object->lastSize, sizeof(value)) << c.id;
        if (c.wrapped) {
            // Only the object's own copy of the record outlives the call.
            EXPECT_NE(c.object->lastValue, static_cast<void*>(value)) << c.id;
        } else {
            EXPECT_EQ(c.object->lastValue, static_cast<void*>(value)) << c.id;
        }
    }
    EXPECT_EQ(shadowed.sets, 0u);
    // Short values, a missing object and other verbs never reach an object.
    UCHAR value[24] = {};
    ULONG size = 3;
    EXPECT_EQ(Request(KSPROPSETID_EffectControl, 3001, kSet, kFilter, value, &size), STATUS_INVALID_PARAMETER);
    size = 3;
    EXPECT_EQ(Request(KSPROPSETID_EffectControl, 7, kGet, kFilter, value, &size), STATUS_INVALID_PARAMETER);
    size = sizeof(value);
    EXPECT_EQ(Request(KSPROPSETID_EffectControl, 13, kGet, kFilter, value, &size), STATUS_INVALID_PARAMETER);
    size = sizeof(value);
    EXPECT_EQ(Request(KSPROPSETID_EffectControl, 7, kSupport, kFilter, value, &size), STATUS_INVALID_PARAMETER);
    // The one set is the 3003 case from the loop; the 3-byte request for 3001 would have made it
    // two.
    EXPECT_EQ(sfx.sets, 1u);
    EXPECT_EQ(own.gets, 0u);
    // A failed GET answers no bytes.
    own.result = STATUS_UNSUCCESSFUL;
    size = sizeof(value);
    EXPECT_EQ(Request(KSPROPSETID_EffectControl, 7, kGet, kFilter, value, &size), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(size, 0u);
    miniport->FreeEffectProperties();
    // All five objects are checked, the shadowed one included: it was not found by any lookup, yet
    // its reference has to be returned as well.
    for (const auto& e : entries)
        EXPECT_EQ(static_cast<FakeEffectProperty*>(e.Property)->refs, 0u);
    EXPECT_EQ(miniport->FindEffectProperty(7), nullptr);
}

// What a wrapped object sees: the request record with the id and the value.
class RecordingWrapped : public FakeEffectProperty {
public:
    STDMETHODIMP SetValue(PVOID value, ULONG size) override
    {
        // The record is copied during the call, because the pointer to it need not be valid
        // afterwards. The Value inside the copy still points at the caller's buffer.
        record = *static_cast<const EffectPropertyRequest*>(value);
        return FakeEffectProperty::SetValue(value, size);
    }
    EffectPropertyRequest record = {};
};

TEST_F(WavePropertyTest, SharedObjectsReceiveTheIdAndTheCallersValue)
{
    RecordingWrapped sfx;
    sfx.AddRef();
    const EFFECT_PROPERTY_ENTRY entry = {kSfxParamPropertyId, &sfx};
    ASSERT_EQ(m_world.Object()->AddEffectProperty(&entry), STATUS_SUCCESS);
    UCHAR value[16] = {9};
    ULONG size = sizeof(value);
    ASSERT_EQ(Request(KSPROPSETID_EffectControl, 3002, kSet, kFilter, value, &size), STATUS_SUCCESS);
    // The record must name the id that was asked for, 3002, and not the id under which the object
    // is registered. Otherwise the object could not tell its properties apart.
    EXPECT_EQ(sfx.record.PropertyId, 3002u);
    EXPECT_EQ(sfx.record.Value, static_cast<void*>(value));
    EXPECT_EQ(sfx.lastSize, 16u);
    m_world.Object()->FreeEffectProperties();
    EXPECT_EQ(sfx.refs, 0u);
}

TEST_F(WavePropertyTest, TheEnvironmentIsKeptAndAnsweredInThreeBytes)
{
    UCHAR environment[3] = {1, 0, 1};
    ULONG size = 3;
    ASSERT_EQ(Request(KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_ENVIRONMENT, kSet, kFilter, environment, &size),
              STATUS_SUCCESS);
    // Filled with 7 so that an overlong answer shows: after three bytes are written, the fourth
    // must still be 7, although the buffer offered room for eight.
    UCHAR answer[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    size = sizeof(answer);
    ASSERT_EQ(Request(KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_ENVIRONMENT, kGet, kFilter, answer, &size),
              STATUS_SUCCESS);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::vector<UCHAR>(answer, answer + 4), (std::vector<UCHAR>{1, 0, 1, 7}));
    ULONG map[kChannelMapEntries] = {};
    m_world.Object()->BuildChannelMap(map);
    EXPECT_EQ(map[6], 6u);  // side and back pairs exchanged (2 by default)
    size = 2;
    EXPECT_EQ(Request(KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_ENVIRONMENT, kGet, kFilter, answer, &size),
              STATUS_INVALID_PARAMETER);
}

// The value is two 32-bit words, so 7 bytes are one too few. A null pointer with the right size is
// refused too, which means size and pointer are checked separately.
TEST_F(WavePropertyTest, GlobalReverbValuesShorterThanEightBytesAreRefused)
{
    ULONG words[2] = {5, 1};
    ULONG size = 7;
    EXPECT_EQ(Request(KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_GLOBAL_REVERB, kSet, kFilter, words, &size),
              STATUS_INVALID_PARAMETER);
    size = 8;
    EXPECT_EQ(Request(KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_GLOBAL_REVERB, kGet, kFilter, nullptr, &size),
              STATUS_INVALID_PARAMETER);
}

TEST_F(WavePropertyTest, VolumeNodesSetEachLevelFamilyOfTheStream)
{
    CMiniportWaveStreamRender* stream = Stream();
    const LONG right = 1;
    // Levels are in 1/65536 dB, so this is -20 dB. The instance data carries the channel index,
    // here 1 for the right one.
    LONG level = -20 * 0x10000;
    ULONG size = 4;
    ASSERT_EQ(Request(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, kSet, WaveNodeVolume, &level, &size, &right,
                      sizeof(right), TRUE),
              STATUS_SUCCESS);
    level = -6 * 0x10000;
    ASSERT_EQ(Request(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, kSet, WaveNodeSecondVolume, &level, &size,
                      &right, sizeof(right), TRUE),
              STATUS_SUCCESS);
    // The left channel was not addressed and stays at full gain. For the right one the decibels of
    // both nodes are summed, -20 + -6 = -26, and then turned into a linear factor.
    EXPECT_EQ(stream->ChannelGain(0), 0xFFFFu);
    EXPECT_EQ(stream->ChannelGain(1), LinearGainOfLevel(-26 * 0x10000));  // the families add
    LONG answer = 0;
    size = 4;
    ASSERT_EQ(Request(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, kGet, WaveNodeVolume, &answer, &size, &right,
                      sizeof(right), TRUE),
              STATUS_SUCCESS);
    // Each node keeps its own level: the first still answers -20 dB and not the sum of -26.
    EXPECT_EQ(answer, -20 * 0x10000);

    struct Case {
        const char* what;
        ULONG node;
        LONG channel;
        ULONG instanceSize;
        ULONG valueSize;
        BOOLEAN onStream;
        NTSTATUS expected;
    };
    // A stereo stream has channels 0 and 1, and -1 is accepted as an index, so 2 and -2 are the
    // first values outside. The 3-byte cases stop one byte short of a LONG. The last case passes
    // no stream, and without one there is no level to answer with.
    const Case cases[] = {
        {"channel past the stream", WaveNodeVolume, 2, 4, 4, TRUE, STATUS_INVALID_PARAMETER},
        {"channel below -1", WaveNodeVolume, -2, 4, 4, TRUE, STATUS_INVALID_PARAMETER},
        {"short instance", WaveNodeVolume, 0, 3, 4, TRUE, STATUS_BUFFER_TOO_SMALL},
        {"short value", WaveNodeSecondVolume, 0, 4, 3, TRUE, STATUS_BUFFER_TOO_SMALL},
        {"no stream", WaveNodeVolume, 0, 4, 4, FALSE, STATUS_INVALID_DEVICE_REQUEST},
    };
    for (const Case& c : cases) {
        LONG value = 0;
        ULONG valueSize = c.valueSize;
        EXPECT_EQ(Request(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, kGet, c.node, &value, &valueSize,
                          &c.channel, c.instanceSize, c.onStream),
                  c.expected)
            << c.what;
    }
}

TEST_F(WavePropertyTest, VolumeBasicSupportGivesASteppedRangePerChannel)
{
    // Has to come before the first request, which would otherwise create a stereo stream and give
    // two ranges in place of six.
    Stream(6);
    struct Answer {
        KSPROPERTY_DESCRIPTION description;
        KSPROPERTY_MEMBERSHEADER header;
        KSPROPERTY_STEPPING_LONG ranges[8];
    } answer = {};
    // With 40 bytes for the description, 16 for the header and 16 for each of six ranges this is
    // 152. The buffer has room for eight ranges, so the answered size must follow the channels and
    // not the buffer.
    const ULONG full = sizeof(KSPROPERTY_DESCRIPTION) + sizeof(KSPROPERTY_MEMBERSHEADER) +
                       6 * sizeof(KSPROPERTY_STEPPING_LONG);
    ULONG size = sizeof(answer);
    ASSERT_EQ(Request(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, kSupport, WaveNodeVolume, &answer, &size,
                      nullptr, 0, TRUE),
              STATUS_SUCCESS);
    EXPECT_EQ(size, full);
    EXPECT_EQ(answer.description.DescriptionSize, full);
    EXPECT_EQ(answer.header.MembersCount, 6u);
    EXPECT_EQ(answer.ranges[5].Bounds.SignedMinimum, kWaveVolumeMinimum);
    EXPECT_EQ(answer.ranges[5].Bounds.SignedMaximum, 0);
    // A caller may first ask with room for the description alone and still succeed; it then gets
    // those 40 bytes. Below that size the request fails, but it reports the full 152 so that the
    // caller can allocate.
    size = sizeof(KSPROPERTY_DESCRIPTION);
    ASSERT_EQ(Request(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, kSupport, WaveNodeVolume, &answer, &size,
                      nullptr, 0, TRUE),
              STATUS_SUCCESS);
    EXPECT_EQ(size, sizeof(KSPROPERTY_DESCRIPTION));
    size = 2;
    EXPECT_EQ(Request(KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL, kSupport, WaveNodeVolume, &answer, &size,
                      nullptr, 0, TRUE),
              STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, full);
}

TEST_F(WavePropertyTest, TheAllRecordOf3DMovesSixtyBytesThroughTheVoicesSixtyFourByteRecord)
{
    FakeVoice* voice = VoiceOnStream();
    KSDS3D_BUFFER_ALL all = {};
    all.Position = {3.0f, 0.0f, 1.0f};
    all.MinDistance = 1.0f;
    all.MaxDistance = 100.0f;
    const ULONG instance = 5;
    ULONG size = sizeof(all);
    ASSERT_EQ(Request(KSPROPSETID_DirectSound3DBuffer, 0, kSet, WaveNode3D, &all, &size, &instance, 4, TRUE),
              STATUS_SUCCESS);
    ASSERT_EQ(voice->calls.size(), 1u);
    const FakeVoice::Call& call = voice->calls[0];
    // The KS set is translated into the DirectSound set that the voice knows, and the instance
    // data becomes the InstanceId.
    EXPECT_TRUE(IsEqualGUID(call.property.Set, DSPROPSETID_DirectSound3DBuffer));
    EXPECT_EQ(call.property.InstanceId, 5u);
    // The voice's record starts with a 4-byte word giving its own length, so the client's 60 bytes
    // sit at offset 4 and 4 + 60 = 64.
    ASSERT_EQ(call.data.size(), 64u);
    ULONG sizeWord = 0;
    std::memcpy(&sizeWord, call.data.data(), 4);
    EXPECT_EQ(sizeWord, 64u);
    EXPECT_EQ(std::memcmp(call.data.data() + 4, &all, 60), 0);
    // The first 3D property turned the stream's voice into a 3D one; no flag had been set by hand.
    EXPECT_EQ(m_stream->VoiceCreationFlags(), kVoiceCreation3D);

    // A GET hands back the 60 bytes after the voice's size word.
    voice->answer.assign(64, 0);
    // Each byte holds its own offset, so a shift would show. With the size word skipped, got[0] is
    // 4 and got[59] is 63.
    for (ULONG i = 4; i < 64; ++i)
        voice->answer[i] = static_cast<UCHAR>(i);
    UCHAR got[64] = {};
    size = 60;
    ASSERT_EQ(Request(KSPROPSETID_DirectSound3DListener, 0, kGet, WaveNode3D, got, &size, &instance, 4, TRUE),
              STATUS_SUCCESS);
    EXPECT_EQ(size, 60u);
    EXPECT_EQ(got[0], 4);
    EXPECT_EQ(got[59], 63);
    EXPECT_TRUE(IsEqualGUID(voice->calls.back().property.Set, DSPROPSETID_DirectSound3DListener));
}

// The sizes are one below each need: 59 of the 60-byte record, 3 of the 4-byte instance, 51 of the
// 52 bytes that the environment record and its lock word take. Engine info 6 can be set but not
// read, so its GET fails even at full size.
TEST_F(WavePropertyTest, DirectSound3DRequestsAreCheckedBeforeTheVoiceSeesThem)
{
    FakeVoice* voice = VoiceOnStream();
    UCHAR value[64] = {};
    const ULONG instance = 0;
    struct Case {
        const char* what;
        const GUID* set;
        ULONG id;
        ULONG verb;
        ULONG node;
        ULONG valueSize;
        ULONG instanceSize;
        NTSTATUS expected;
    };
    const Case cases[] = {
        {"all, 59 bytes", &KSPROPSETID_DirectSound3DBuffer, 0, kSet, WaveNode3D, 59, 4, STATUS_BUFFER_TOO_SMALL},
        {"all get, 59 bytes", &KSPROPSETID_DirectSound3DListener, 0, kGet, WaveNode3D, 59, 4,
         STATUS_BUFFER_TOO_SMALL},
        {"no instance", &KSPROPSETID_DirectSound3DBuffer, 1, kSet, WaveNode3D, 12, 0, STATUS_BUFFER_TOO_SMALL},
        {"short instance", &KSPROPSETID_DirectSound3DListener, 1, kGet, WaveNode3D, 12, 3, STATUS_BUFFER_TOO_SMALL},
        {"other node", &KSPROPSETID_DirectSound3DBuffer, 1, kSet, WaveNodeSum, 12, 4, STATUS_UNSUCCESSFUL},
        {"environment, short instance", &DSPROPSETID_EAX2_ListenerProperties, 1, kSet, WaveNode3D, 4, 2,
         STATUS_BUFFER_TOO_SMALL},
        {"engine info 6, 51 bytes", &DSPROPSETID_EngineInfo, 6, kSet, WaveNode3D, 51, 4, STATUS_BUFFER_TOO_SMALL},
        {"engine info 6 get", &DSPROPSETID_EngineInfo, 6, kGet, WaveNode3D, 52, 4, STATUS_UNSUCCESSFUL},
    };
    // The environment sets need a 3D voice first.
    ULONG flags = kVoiceCreation3D;
    // Without this flag the short-instance environment case would be stopped for lacking a 3D
    // voice, and its size check would go untested.
    ASSERT_EQ(m_stream->CreationFlags(kLevelVerbSet, &flags), STATUS_SUCCESS);
    for (const Case& c : cases) {
        ULONG size = c.valueSize;
        EXPECT_EQ(Request3D(*c.set, c.id, c.verb, c.node, value, &size, &instance, c.instanceSize), c.expected)
            << c.what;
    }
    EXPECT_TRUE(voice->calls.empty());
    // Ids past 8 are not DirectSound 3D properties.
    PCPROPERTY_ITEM beyond = *FindItem(kWave3DAutomation, KSPROPSETID_DirectSound3DBuffer, 8);
    // The item is a copy with its id changed, because the table has no id 9 for this set. The
    // handler is still the real one, so its own limit on ids is what answers.
    beyond.Id = 9;
    PCPROPERTY_REQUEST request = {};
    request.MajorTarget = m_world.miniport;
    request.MinorTarget = static_cast<IMiniportWaveCyclicStream*>(m_stream);
    request.Node = WaveNode3D;
    request.PropertyItem = &beyond;
    request.Verb = kSet;
    request.Instance = const_cast<ULONG*>(&instance);
    request.InstanceSize = 4;
    request.Value = value;
    request.ValueSize = 4;
    EXPECT_EQ(beyond.Handler(&request), STATUS_UNSUCCESSFUL);
    // Without a stream a 3D request is accepted and does nothing.
    request.MinorTarget = nullptr;
    request.PropertyItem = FindItem(kWave3DAutomation, KSPROPSETID_DirectSound3DBuffer, 1);
    EXPECT_EQ(request.PropertyItem->Handler(&request), STATUS_SUCCESS);
    EXPECT_TRUE(voice->calls.empty());
}

TEST_F(WavePropertyTest, EnvironmentSetsGoToTheVoiceUnderTheirOwnSet)
{
    FakeVoice* voice = VoiceOnStream();
    const ULONG instance = 2;
    LONG room = -1000;
    ULONG size = sizeof(room);
    // A 2-D voice has no environment.
    EXPECT_EQ(Request(DSPROPSETID_EAX2_ListenerProperties, 1, kSet, WaveNode3D, &room, &size, &instance, 4, TRUE),
              STATUS_UNSUCCESSFUL);
    ULONG flags = kVoiceCreation3D;
    ASSERT_EQ(m_stream->CreationFlags(kLevelVerbSet, &flags), STATUS_SUCCESS);
    // Reset, since the refused request has written its answered size into the variable.
    size = sizeof(room);
    ASSERT_EQ(Request(DSPROPSETID_EAX2_ListenerProperties, kDsPropertyDeferred | 1, kSet, WaveNode3D, &room, &size,
                      &instance, 4, TRUE),
              STATUS_SUCCESS);
    ASSERT_EQ(voice->calls.size(), 1u);
    // Unlike the DirectSound 3D sets, an environment set is not translated: the voice gets the
    // same GUID and the id with its deferred bit still in place. The value also goes over as it
    // is, 4 bytes with no size word in front.
    EXPECT_TRUE(IsEqualGUID(voice->calls[0].property.Set, DSPROPSETID_EAX2_ListenerProperties));
    EXPECT_EQ(voice->calls[0].property.Id, kDsPropertyDeferred | 1);
    EXPECT_EQ(voice->calls[0].property.InstanceId, 2u);
    EXPECT_EQ(voice->calls[0].bytes, 4u);
    // A refusal of the voice comes back as a status.
    voice->result = E_INVALIDARG;
    size = sizeof(room);
    // The voice speaks in HRESULTs, and E_INVALIDARG must reach the port as the matching NTSTATUS.
    // This call did get to the voice, so it counts among those recorded.
    EXPECT_EQ(Request(DSPROPSETID_I3DL2_BufferProperties, 0, kGet, WaveNode3D, &room, &size, &instance, 4, TRUE),
              STATUS_INVALID_PARAMETER);
    // The engine-info environment goes to the engine's global reverb.
    struct {
        I3DL2_LISTENER_RECORD environment;
        ULONG locked;
    } reverb = {kI3DL2DefaultEnvironment, 1};
    size = sizeof(reverb);
    EXPECT_EQ(Request(DSPROPSETID_EngineInfo, 6, kSet, WaveNode3D, &reverb, &size, &instance, 4, TRUE),
              STATUS_SUCCESS);
    // The two are the deferred EAX set and the refused I3DL2 read. The reverb request succeeded
    // without adding a third.
    EXPECT_EQ(voice->calls.size(), 2u);  // not the voice's
}

TEST_F(WavePropertyTest, BasicSupportOfTheEnvironmentSetsFollowsTheVoice)
{
    FakeVoice* voice = VoiceOnStream();
    KSPROPERTY_DESCRIPTION description = {};
    ULONG size = sizeof(description);
    // No 3D voice: no access at all.
    ASSERT_EQ(Request(DSPROPSETID_ZoomFX_BufferProperties, 2, kSupport, WaveNode3D, &description, &size, nullptr, 0,
                      TRUE),
              STATUS_SUCCESS);
    EXPECT_EQ(description.AccessFlags, 0u);
    ULONG flags = kVoiceCreation3D;
    ASSERT_EQ(m_stream->CreationFlags(kLevelVerbSet, &flags), STATUS_SUCCESS);
    // The voice now claims read access. The answer is that access plus the basic-support bit
    // itself, so kSupport | kGet, although the table allows all three verbs for this item.
    voice->support = KSPROPERTY_SUPPORT_GET;
    size = sizeof(description);
    ASSERT_EQ(Request(DSPROPSETID_ZoomFX_BufferProperties, 2, kSupport, WaveNode3D, &description, &size, nullptr, 0,
                      TRUE),
              STATUS_SUCCESS);
    EXPECT_EQ(size, 40u);
    EXPECT_EQ(description.AccessFlags, kSupport | kGet);
    EXPECT_EQ(description.DescriptionSize, 40u);
    EXPECT_TRUE(IsEqualGUID(description.PropTypeSet.Set, KSPROPSETID_Audio));
    EXPECT_EQ(description.PropTypeSet.Id, 11u);
    EXPECT_TRUE(IsEqualGUID(voice->supportSet, DSPROPSETID_ZoomFX_BufferProperties));
    // A caller may ask with a bare ULONG and gets just the access flags. The result is kSet
    // although the voice still claims GET, so engine info 6 answers from its own rule. Three bytes
    // are too few even for this short form.
    ULONG access = 0;
    size = 4;
    ASSERT_EQ(Request(DSPROPSETID_EngineInfo, 6, kSupport, WaveNode3D, &access, &size, nullptr, 0, TRUE),
              STATUS_SUCCESS);
    EXPECT_EQ(access, kSupport | kSet);
    EXPECT_EQ(size, 4u);
    size = 3;
    EXPECT_EQ(Request(DSPROPSETID_EngineInfo, 6, kSupport, WaveNode3D, &access, &size, nullptr, 0, TRUE),
              STATUS_UNSUCCESSFUL);
}

TEST_F(WavePropertyTest, TheSetOfTheThreeDNodeIsAcceptedOnlyThere)
{
    ULONG value = 0;
    ULONG size = 4;
    EXPECT_EQ(Request(KSPROPSETID_3DNodeAccepted, 1, kSet, WaveNode3D, &value, &size), STATUS_SUCCESS);
    // Built by hand because the lookup by node would go to the DAC's table. The item comes from
    // the 3D table and the node is foreign, so the handler itself has to refuse.
    PCPROPERTY_REQUEST request = {};
    request.MajorTarget = m_world.miniport;
    request.Node = WaveNodeDac;
    request.PropertyItem = FindItem(kWave3DAutomation, KSPROPSETID_3DNodeAccepted, 1);
    request.Verb = kGet;
    request.Value = &value;
    request.ValueSize = 4;
    EXPECT_EQ(request.PropertyItem->Handler(&request), STATUS_NOT_IMPLEMENTED);
}

TEST_F(WavePropertyTest, APowerChangeReachesThePhysicalRenderEndpoint)
{
    IPowerNotify* power = nullptr;
    ASSERT_EQ(m_world.miniport->QueryInterface(IID_IPowerNotify, reinterpret_cast<void**>(&power)), STATUS_SUCCESS);
    POWER_STATE state = {};
    state.DeviceState = PowerDeviceD3;
    power->PowerChangeNotify(state);
    EXPECT_EQ(m_world.Object()->PowerState(), static_cast<ULONG>(PowerDeviceD3));
    EXPECT_EQ(m_world.Object()->PhysicalRender()->PowerState(), static_cast<ULONG>(PowerDeviceD3));
    // The valid device states run from 1 (D0) to 4 (D3), so 7 is no state. The endpoint was in D3
    // before and must still be; a later D0 shows that a bad value does not block the next change.
    state.DeviceState = static_cast<DEVICE_POWER_STATE>(7);  // outside D0..D3: ignored
    power->PowerChangeNotify(state);
    EXPECT_EQ(m_world.Object()->PhysicalRender()->PowerState(), static_cast<ULONG>(PowerDeviceD3));
    state.DeviceState = PowerDeviceD0;
    power->PowerChangeNotify(state);
    EXPECT_EQ(m_world.Object()->PhysicalRender()->PowerState(), static_cast<ULONG>(PowerDeviceD0));
    power->Release();
}

}  // namespace

namespace {

// Wraps the 8-byte global reverb value, whose first word carries the preset and form bits and
// whose second is the room. The reverb belongs to the miniport, so no stream or voice is needed.
class WaveGlobalReverbTest : public WavePropertyTest {
protected:
    // The words go in on a GET too, since the first one may select a form. When an answer is
    // wanted the size is checked as well: 8 bytes on success, 0 on failure.
    NTSTATUS Reverb(ULONG verb, ULONG flags, ULONG room, ULONG* answer = nullptr)
    {
        ULONG words[2] = {flags, room};
        ULONG size = sizeof(words);
        const NTSTATUS status =
            Request(KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_GLOBAL_REVERB, verb, kFilter, words, &size);
        if (answer) {
            answer[0] = words[0];
            answer[1] = words[1];
            EXPECT_EQ(size, NT_SUCCESS(status) ? 8u : 0u);
        }
        return status;
    }
    std::vector<ULONG> Get()
    {
        ULONG answer[2] = {};
        // Flags of 0 ask for no particular form, so the answer shows the one now in use, such as
        // 0x105 after the new form was set.
        EXPECT_EQ(Reverb(kGet, 0, 0, answer), STATUS_SUCCESS);
        return {answer[0], answer[1]};
    }
};

TEST_F(WaveGlobalReverbTest, PlainAndNewFormsFollowTheirRules)
{
    ASSERT_NE(m_world.Object()->GlobalReverb(), nullptr);
    EXPECT_EQ(Get(), (std::vector<ULONG>{28, 0}));  // off until switched on
    struct Step {
        const char* what;
        ULONG flags;
        ULONG room;
        NTSTATUS expected;
        std::vector<ULONG> after;
    };
    // The steps build on each other and cannot be reordered. Index 28 switches off but keeps 5 in
    // mind, so the next 0 brings 5 back, while a 0 sent when already on selects preset 0. In the
    // new form the low byte is the index: 0x105 is 5 switched on, 0x205 the same 5 switched off,
    // and 0x11C is 0x100 + 28. Most refusals leave the state alone, but that last one moves the
    // report to the plain form.
    const Step steps[] = {
        {"preset 5, medium", 5, 1, STATUS_SUCCESS, {5, 1}},
        {"off keeps the index", 28, 1, STATUS_SUCCESS, {28, 1}},
        {"0 while off: back to 5", 0, 1, STATUS_SUCCESS, {5, 1}},
        {"0 while on: silence preset", 0, 1, STATUS_SUCCESS, {0, 1}},
        {"new form, 5 large", 0x105, 2, STATUS_SUCCESS, {0x105, 2}},
        {"new form, off", 0x205, 2, STATUS_SUCCESS, {0x205, 2}},
        {"both forms", 0x305, 2, STATUS_INVALID_PARAMETER, {0x205, 2}},
        {"new form of 28 (the plain form reports again)", 0x11C, 2, STATUS_INVALID_PARAMETER, {28, 2}},
        {"no such room", 5, 3, STATUS_INVALID_PARAMETER, {28, 2}},
        {"switch the form only", 0x400, 0, STATUS_SUCCESS, {0x205, 2}},
        {"new form past the presets", 0x11D, 2, STATUS_INVALID_PARAMETER, {0x205, 2}},
        {"new form of 255", 0x2FF, 2, STATUS_INVALID_PARAMETER, {0x205, 2}},
        {"plain again", 7, 0, STATUS_SUCCESS, {7, 0}},
        {"plain past the presets", 29, 0, STATUS_INVALID_PARAMETER, {7, 0}},
        {"plain with a high bit", 0x1007, 0, STATUS_INVALID_PARAMETER, {7, 0}},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(Reverb(kSet, s.flags, s.room), s.expected) << s.what;
        // Read back after refusals as well, because a refused request may still change what is
        // reported. The 0x400 step also shows that its room of 0 is ignored: the room stays 2.
        EXPECT_EQ(Get(), s.after) << s.what;
    }
    // A GET asking for both forms is refused and answers nothing.
    ULONG answer[2] = {};
    EXPECT_EQ(Reverb(kGet, 0x300, 0, answer), STATUS_INVALID_PARAMETER);
}

}  // namespace

namespace {

TEST_F(WavePropertyTest, TheStreamsFrequencyAndFlagsReachItsVoice)
{
    FakeVoice* voice = VoiceOnStream();
    ULONG rate = 22050;
    ASSERT_EQ(m_stream->Frequency(kLevelVerbSet, &rate), STATUS_SUCCESS);
    EXPECT_EQ(voice->frequency, 22050u);
    ULONG answer = 0;
    ASSERT_EQ(m_stream->Frequency(kLevelVerbGet, &answer), STATUS_SUCCESS);
    EXPECT_EQ(answer, 22050u);
    // One below 100 Hz, the lowest buffer frequency DirectSound allows.
    rate = 99;
    EXPECT_EQ(m_stream->Frequency(kLevelVerbSet, &rate), STATUS_INVALID_PARAMETER);
    ULONG flags = 0;
    ASSERT_EQ(m_stream->CreationFlags(kLevelVerbGet, &flags), STATUS_SUCCESS);
    EXPECT_EQ(flags, 0u);
    // 3 is neither the get nor the set verb.
    EXPECT_EQ(m_stream->CreationFlags(3, &flags), STATUS_INVALID_PARAMETER);
    // A voice that cannot take a new format keeps the stream's.
    auto format = DataFormat(2, 96000, 16);
    // The fake voice refuses the new format, so the stream must not store it: voice and stream
    // would then disagree about the rate. The old 48 kHz has to remain.
    EXPECT_EQ(m_stream->SetFormat(&format.DataFormat), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(m_stream->Format().Format.nSamplesPerSec, 48000u);
}

TEST_F(WavePropertyTest, AVoiceWithoutThePropertySetRefusesTheDirectSoundSets)
{
    // Set before the stream adopts the voice, so the voice has lacked the property set from the
    // stream's first contact with it.
    m_voice.propertySet = false;
    VoiceOnStream();
    float position[3] = {1.0f, 0.0f, 0.0f};
    const ULONG instance = 0;
    ULONG size = sizeof(position);
    EXPECT_EQ(Request(KSPROPSETID_DirectSound3DBuffer, 1, kSet, WaveNode3D, position, &size, &instance, 4, TRUE),
              STATUS_UNSUCCESSFUL);
    // Whatever the handler takes on the voice for the length of a call must also be given back on
    // the path that refuses. A count of 2 here would be such a leftover.
    EXPECT_EQ(m_voice.refs, 1u);  // only the stream's reference is left
}

}  // namespace

namespace {

TEST_F(WavePropertyTest, ACurrentFormatTheStreamOffersBecomesTheDeviceFormat)
{
    // This is the second format that SetUp gave the stream. Being offered is what makes it
    // acceptable, and the change from the first one, 48 kHz, is visible in the answers below.
    WAVEFORMATEXTENSIBLE format = Pcm(2, 44100, 16);
    ULONG size = sizeof(format);
    ASSERT_EQ(Request(KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_CURRENT_FORMAT, kSet, kFilter, &format, &size),
              STATUS_SUCCESS);
    WAVEFORMATEXTENSIBLE answer = {};
    size = sizeof(answer) + 8;  // a longer buffer is answered with 40 bytes
    std::vector<BYTE> value(size, 0);
    ASSERT_EQ(Request(KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_CURRENT_FORMAT, kGet, kFilter, value.data(), &size),
              STATUS_SUCCESS);
    EXPECT_EQ(size, sizeof(answer));
    std::memcpy(&answer, value.data(), sizeof(answer));
    EXPECT_EQ(answer.Format.nSamplesPerSec, 44100u);
    ULONG rate = 0;
    size = sizeof(rate);
    // The same rate is read through another property set and a node, so both answers have to come
    // from the one device format that was just replaced.
    ASSERT_EQ(Request(KSPROPSETID_Audio, KSPROPERTY_AUDIO_SAMPLING_RATE, kGet, WaveNodeSrc, &rate, &size),
              STATUS_SUCCESS);
    EXPECT_EQ(rate, 44100u);
    // An inconsistent record is refused before the stream is asked.
    format.Format.nBlockAlign = 3;
    // Two channels of 16 bits make a block of 4 bytes, so 3 contradicts the rest of the record.
    // The status tells the two refusals apart: invalid parameter for a broken record, not
    // supported for a sound one that the stream lacks.
    size = sizeof(format);
    EXPECT_EQ(Request(KSPROPSETID_EffectControl, KSPROPERTY_EFFECT_CURRENT_FORMAT, kSet, kFilter, &format, &size),
              STATUS_INVALID_PARAMETER);
}

TEST_F(WavePropertyTest, ContentIdsNeedAStreamThatForwardsThem)
{
    // The stream in miniature has no content-protection interface.
    EXPECT_FALSE(NT_SUCCESS(Stream()->SetContentId(1, nullptr)));
}

}  // namespace

namespace {

TEST_F(WavePropertyTest, AStreamTheEngineCannotPlaceStaysATwoDimensionalVoice)
{
    // The engine places mono and stereo voices only.
    CMiniportWaveStreamRender* stream = Stream(6);
    const DS3DVECTOR right = {2.0f, 0.0f, 0.0f};
    const ULONG instance = 0;
    ULONG size = sizeof(right);
    DS3DVECTOR value = right;
    // The position is a valid 12-byte vector with a proper instance, so the refusal is due to the
    // six channels alone.
    EXPECT_EQ(Request(KSPROPSETID_DirectSound3DBuffer, 1, kSet, WaveNode3D, &value, &size, &instance, 4, TRUE),
              STATUS_UNSUCCESSFUL);
    // The 3D flag must not stick after the failure, since the environment sets take it as proof of
    // a 3D voice. Setting the flag directly has to fail in the same way, and neither route may
    // leave a voice behind.
    EXPECT_EQ(stream->VoiceCreationFlags(), 0u);
    ULONG flags = kVoiceCreation3D;
    EXPECT_EQ(stream->CreationFlags(kLevelVerbSet, &flags), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(stream->VoiceCreationFlags(), 0u);
    EXPECT_EQ(stream->Voice(), nullptr);
}

}  // namespace
