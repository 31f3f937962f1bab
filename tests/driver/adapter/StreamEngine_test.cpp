#include "StreamEngine.h"

#include "EndpointType.h"

#include "nt/dbg.h"
#include "nt/sim.h"
#include "nt/verifier.h"
#include "support/StreamFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using kx::test::PcmFormat;

namespace {

// A terminal or unit of the graph as the stream sees it: id, node kind,
// endpoint type and jack records; optionally also a processing node.
class FakeUnit : public IUACNode, public IUACTerminal, public IStreamProcessingNode, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    FakeUnit(ULONG id, ULONG kind, ULONG endpointType, std::vector<bool> jacks = {}, bool processing = false)
        : CUnknown(nullptr), m_id(id), m_kind(kind), m_type(endpointType), m_jacks(std::move(jacks)),
          m_processing(processing)
    {
    }
    // IUACNode
    STDMETHODIMP_(ULONG) GetId() override { return m_id; }
    STDMETHODIMP_(ULONG) GetType() override { return m_kind; }
    STDMETHODIMP_(ULONG) GetSourceCount() override { return 0; }
    STDMETHODIMP GetSources(ULONG* count, ULONG*) override { return *count = 0, STATUS_SUCCESS; }
    STDMETHODIMP ApplySettings() override { return STATUS_SUCCESS; }
    STDMETHODIMP Refresh() override { return STATUS_SUCCESS; }
    STDMETHODIMP SetSources(ULONG, const ULONG*) override { return STATUS_NOT_SUPPORTED; }
    // IUACTerminal
    STDMETHODIMP GetEndpointType(ULONG* type) override { return *type = m_type, STATUS_SUCCESS; }
    STDMETHODIMP GetEndpointTypeCount(ULONG* count) override { return *count = 1, STATUS_SUCCESS; }
    STDMETHODIMP GetEndpointTypes(ULONG* types) override { return *types = m_type, STATUS_SUCCESS; }
    STDMETHODIMP SetEndpointType(ULONG) override { return STATUS_NOT_SUPPORTED; }
    STDMETHODIMP GetJackCount(ULONG* count) override { return *count = ULONG(m_jacks.size()), STATUS_SUCCESS; }
    STDMETHODIMP GetJacks(ULONG bytes, PVOID buffer) override
    {
        if (bytes < m_jacks.size() * kUacJackRecordBytes)
            return STATUS_BUFFER_TOO_SMALL;
        auto* b = static_cast<UCHAR*>(buffer);
        std::memset(b, 0, bytes);
        for (size_t j = 0; j < m_jacks.size(); ++j)
            b[j * kUacJackRecordBytes + 28] = m_jacks[j] ? 1 : 0;
        return STATUS_SUCCESS;
    }
    STDMETHODIMP GetPinInfo(CapabilityRecord*) override { return STATUS_NOT_SUPPORTED; }
    // IStreamProcessingNode: halves channel 0, swaps channels 0 and 1.
    STDMETHODIMP Process(const WAVEFORMATEXTENSIBLE*, FLOAT* const* channels, ULONG count, ULONG frames) override
    {
        for (ULONG f = 0; f < frames; ++f)
            channels[0][f] *= 0.5f;
        if (count >= 2)
            for (ULONG f = 0; f < frames; ++f)
                std::swap(channels[0][f], channels[1][f]);
        return STATUS_SUCCESS;
    }
    STDMETHODIMP Reset() override { return ++m_resets, STATUS_SUCCESS; }
    STDMETHODIMP_(BOOLEAN) IsActive() override { return m_active; }

    ULONG RefCount() const { return ULONG(m_lRefCount); }
    ULONG m_resets = 0;
    BOOLEAN m_active = TRUE;

private:
    ULONG m_id, m_kind, m_type;
    std::vector<bool> m_jacks;
    bool m_processing;
};

NTSTATUS FakeUnit::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (IsEqualIID(iid, IID_IUACNode))
        *object = static_cast<IUACNode*>(this);
    else if (IsEqualIID(iid, IID_IUACTerminal) && (m_kind == UacNodeInputTerminal || m_kind == UacNodeOutputTerminal))
        *object = static_cast<IUACTerminal*>(this);
    else if (IsEqualIID(iid, IID_IStreamProcessingNode) && m_processing)
        *object = static_cast<IStreamProcessingNode*>(this);
    else
        return CUnknown::NonDelegatingQueryInterface(iid, object);
    static_cast<IUnknown*>(*object)->AddRef();
    return STATUS_SUCCESS;
}

// Exposes the user lists the destructor waits on.
class TestEngine : public CStreamEngine {
public:
    TestEngine() : CStreamEngine(nullptr) {}
    using CStreamEngine::IsAnyTerminalConnected;
    using CStreamEngine::UserListAt;
};

struct Deleter {
    template <class T>
    void operator()(T* p) const
    {
        static_cast<IUnknown*>(static_cast<IUACNode*>(p))->Release();
    }
};

FakeUnit* NewUnit(ULONG id, ULONG kind, ULONG type, std::vector<bool> jacks = {}, bool processing = false)
{
    auto* u = new (NonPagedPool, KX_POOL_TAG("Test")) FakeUnit(id, kind, type, std::move(jacks), processing);
    static_cast<IUACNode*>(u)->AddRef();
    return u;
}

class StreamEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NtSimReset();
        DbgLogClear();
        m_engine = new (NonPagedPool, KX_POOL_TAG("Test")) TestEngine;
        static_cast<IStreamEngine*>(m_engine)->AddRef();
    }
    void TearDown() override
    {
        if (m_engine)
            static_cast<IStreamEngine*>(m_engine)->Release();
        for (FakeUnit* u : m_units)
            static_cast<IUACNode*>(u)->Release();
        EXPECT_EQ(NtPoolOutstandingBlocksWithTag(NT_POOL_OWNER_ANY, kStreamTag), 0u);
    }
    FakeUnit* Attach(ULONG id, ULONG kind, ULONG type, std::vector<bool> jacks = {}, bool processing = false)
    {
        FakeUnit* u = NewUnit(id, kind, type, std::move(jacks), processing);
        m_units.push_back(u);
        EXPECT_EQ(m_engine->AttachUnit(u), STATUS_SUCCESS);
        return u;
    }
    void AddFormats()
    {
        for (WORD channels : {2, 8, 6, 2}) {
            WAVEFORMATEXTENSIBLE f = PcmFormat(channels == 2 && m_engine->GetFormatCount() ? 44100 : 48000,
                                               channels, 16);
            ASSERT_EQ(m_engine->AddFormat(&f), STATUS_SUCCESS);
        }
    }

    TestEngine* m_engine = nullptr;
    std::vector<FakeUnit*> m_units;
};

}  // namespace

TEST_F(StreamEngineTest, FindFormatMatchesAndRefusesOversizedRecords)
{
    ASSERT_EQ(m_engine->Init(StreamRender), STATUS_SUCCESS);
    AddFormats();
    WAVEFORMATEXTENSIBLE stored = PcmFormat(48000, 8, 16);

    WAVEFORMATEXTENSIBLE exact = stored;
    EXPECT_EQ(m_engine->FindFormat(&exact), STATUS_SUCCESS);
    EXPECT_EQ(std::memcmp(&exact, &stored, sizeof(stored)), 0);

    WAVEFORMATEXTENSIBLE otherSub = stored;
    otherSub.SubFormat = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
    EXPECT_EQ(m_engine->FindFormat(&otherSub), STATUS_NO_MATCH);

    // A plain PCM record matches a stored plain record on tag, channels,
    // rate and bits, and takes its first 16 bytes.
    WAVEFORMATEXTENSIBLE plainStored = {};
    plainStored.Format = PcmFormat(32000, 2, 16).Format;
    plainStored.Format.wFormatTag = WAVE_FORMAT_PCM;
    plainStored.Format.cbSize = 0;
    ASSERT_EQ(m_engine->AddFormat(&plainStored), STATUS_SUCCESS);
    WAVEFORMATEXTENSIBLE plain = plainStored;
    plain.Format.nAvgBytesPerSec = 1;
    plain.Format.nBlockAlign = 3;
    plain.Format.cbSize = 5;
    EXPECT_EQ(m_engine->FindFormat(&plain), STATUS_SUCCESS);
    EXPECT_EQ(plain.Format.nAvgBytesPerSec, plainStored.Format.nAvgBytesPerSec);
    EXPECT_EQ(plain.Format.nBlockAlign, 4);
    EXPECT_EQ(plain.Format.cbSize, 0);
    plain.Format.nSamplesPerSec = 44100;
    EXPECT_EQ(m_engine->FindFormat(&plain), STATUS_NO_MATCH);

    // cbSize from outside: anything past the 40-byte record is refused
    // before a byte beyond it is read.
    for (WORD cbSize : {WORD(23), WORD(0x100), WORD(0xFFFF)}) {
        WAVEFORMATEXTENSIBLE hostile = stored;
        hostile.Format.cbSize = cbSize;
        EXPECT_EQ(m_engine->FindFormat(&hostile), STATUS_INVALID_PARAMETER) << cbSize;
        EXPECT_EQ(m_engine->AddFormat(&hostile), STATUS_INVALID_PARAMETER) << cbSize;
    }
}

TEST_F(StreamEngineTest, EndpointTypeChoosesTheFormatList)
{
    struct Case {
        ULONG direction;
        std::vector<std::pair<ULONG, ULONG>> terminals;  // node kind, endpoint type
        ULONG type;
        ULONG formats;
    };
    const Case cases[] = {
        {StreamRender, {{UacNodeOutputTerminal, EndpointHeadphones}}, EndpointHeadphones, 2},
        {StreamRender, {{UacNodeOutputTerminal, EndpointSpeaker}}, EndpointSpeaker, 4},
        {StreamRender, {{UacNodeOutputTerminal, EndpointSpeaker}, {UacNodeOutputTerminal, EndpointHeadset}},
         EndpointHeadset, 2},
        {StreamCapture, {{UacNodeInputTerminal, EndpointMic}, {UacNodeInputTerminal, EndpointLine}},
         EndpointRecording, 4},
        {StreamCapture, {{UacNodeInputTerminal, EndpointSpdif}, {UacNodeOutputTerminal, EndpointLine}},
         EndpointSpdif, 4},
        {StreamCapture, {{UacNodeInputTerminal, EndpointStream}, {UacNodeInputTerminal, EndpointMic}},
         EndpointMic, 4},
    };
    for (const Case& c : cases) {
        TearDown();
        m_units.clear();
        SetUp();
        ASSERT_EQ(m_engine->Init(c.direction), STATUS_SUCCESS);
        AddFormats();
        ULONG id = 1;
        for (auto [kind, type] : c.terminals)
            Attach(id++, kind, type);
        EXPECT_EQ(m_engine->GetEndpointType(), c.type);
        EXPECT_EQ(m_engine->GetFormatCount(), c.formats);
        WAVEFORMATEXTENSIBLE f = {};
        EXPECT_EQ(m_engine->GetFormat(c.formats, &f), STATUS_INVALID_PARAMETER);
        ASSERT_EQ(m_engine->GetFormat(c.formats - 1, &f), STATUS_SUCCESS);
        if (c.formats == 2) {
            EXPECT_EQ(f.Format.nChannels, 2);
        }
    }
}

TEST_F(StreamEngineTest, StereoEndpointWithoutStereoFormatsKeepsTheDevicesOwn)
{
    // A surround headset switched to headphones offers only its 8-channel
    // formats; the endpoint must not lose them all.
    ASSERT_EQ(m_engine->Init(StreamRender), STATUS_SUCCESS);
    for (DWORD rate : {48000u, 96000u}) {
        WAVEFORMATEXTENSIBLE f = PcmFormat(rate, 8, 16);
        ASSERT_EQ(m_engine->AddFormat(&f), STATUS_SUCCESS);
    }
    Attach(1, UacNodeOutputTerminal, EndpointHeadphones);
    ASSERT_EQ(m_engine->GetEndpointType(), ULONG(EndpointHeadphones));
    ASSERT_EQ(m_engine->GetFormatCount(), 2u);
    WAVEFORMATEXTENSIBLE f = {};
    ASSERT_EQ(m_engine->GetFormat(1, &f), STATUS_SUCCESS);
    EXPECT_EQ(f.Format.nChannels, 8);
    EXPECT_EQ(f.Format.nSamplesPerSec, 96000u);
}

TEST_F(StreamEngineTest, AttachingAnAttachedIdAddsNoReference)
{
    ASSERT_EQ(m_engine->Init(StreamRender), STATUS_SUCCESS);
    FakeUnit* unit = Attach(7, UacNodeOutputTerminal, EndpointSpeaker);
    ULONG refs = unit->RefCount();
    FakeUnit* twin = NewUnit(7, UacNodeOutputTerminal, EndpointHeadphones);
    m_units.push_back(twin);
    EXPECT_EQ(m_engine->AttachUnit(twin), STATUS_SUCCESS);
    EXPECT_EQ(twin->RefCount(), 1u);
    EXPECT_EQ(unit->RefCount(), refs);
    EXPECT_EQ(m_engine->GetUnitCount(), 1u);
    EXPECT_EQ(m_engine->AttachUnit(nullptr), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(m_engine->AddProcessingNode(nullptr), STATUS_INVALID_PARAMETER);
}

TEST_F(StreamEngineTest, ProcessingPassRunsTheUnitsNodesOnEveryWidth)
{
    ASSERT_EQ(m_engine->Init(StreamRender), STATUS_SUCCESS);
    ULONG before = NtPoolOutstandingBlocksWithTag(NT_POOL_OWNER_ANY, kStreamTag);
    EXPECT_EQ(m_engine->AllocateProcessingBuffers(), STATUS_SUCCESS);
    EXPECT_EQ(NtPoolOutstandingBlocksWithTag(NT_POOL_OWNER_ANY, kStreamTag), before);
    FakeUnit* unit = Attach(3, UacNodeOutputTerminal, EndpointSpeaker, {}, true);
    ASSERT_TRUE(m_engine->HasProcessingNodes());
    ASSERT_EQ(m_engine->AllocateProcessingBuffers(), STATUS_SUCCESS);
    EXPECT_EQ(NtPoolOutstandingBlocksWithTag(NT_POOL_OWNER_ANY, kStreamTag), before + 10);

    // 1200 frames: more than two 512-frame blocks. Left = L(f), right = R(f);
    // the node halves the left and swaps: out left = R, out right = L / 2.
    for (WORD bits : {16, 24, 32}) {
        WAVEFORMATEXTENSIBLE format = PcmFormat(48000, 2, bits);
        ULONG width = bits / 8, frames = 1200;
        std::vector<UCHAR> buffer(frames * 2 * width);
        auto put = [&](ULONG f, ULONG c, LONG v) {
            for (ULONG b = 0; b < width; ++b)
                buffer[(f * 2 + c) * width + b] = UCHAR(ULONG(v) >> (8 * b));
        };
        auto get = [&](ULONG f, ULONG c) {
            return headset::DecodeSample(buffer.data() + (f * 2 + c) * width, USHORT(width));
        };
        LONG scale = 1 << (bits - 16);
        for (ULONG f = 0; f < frames; ++f) {
            put(f, 0, LONG(f * 20) * scale);
            put(f, 1, -LONG(f * 10) * scale);
        }
        m_engine->ProcessBuffer(&format, buffer.data(), ULONG(buffer.size()));
        for (ULONG f = 0; f < frames; ++f) {
            ASSERT_EQ(get(f, 0), -LONG(f * 10) * scale) << bits << " frame " << f;
            ASSERT_EQ(get(f, 1), LONG(f * 10) * scale) << bits << " frame " << f;
        }
    }
    m_engine->ResetProcessingNodes();
    EXPECT_EQ(unit->m_resets, 1u);

    // An idle node leaves every bit of a 32-bit stream as it came (the pass
    // converts nothing; a float round trip would cut the low bits).
    unit->m_active = FALSE;
    const WAVEFORMATEXTENSIBLE wide = PcmFormat(48000, 2, 32);
    std::vector<LONG> samples = {0x7FFFFFFF, -0x7FFFFFFF, 0x12345671, -0x0ABCDEF3};
    const std::vector<LONG> before32 = samples;
    m_engine->ProcessBuffer(&wide, reinterpret_cast<PUCHAR>(samples.data()), ULONG(samples.size() * 4));
    EXPECT_EQ(samples, before32);
}

TEST_F(StreamEngineTest, JacksGateTheSubdevice)
{
    struct Case {
        std::vector<bool> jacks;
        ULONG type;
        BOOLEAN withStreamingTerminal;
        BOOLEAN connected;
    };
    const Case cases[] = {
        {{}, EndpointHeadphones, FALSE, TRUE},              // no jack records: always published
        {{false, false}, EndpointHeadphones, FALSE, FALSE}, // every jack unplugged
        {{false, true}, EndpointSpeaker, FALSE, TRUE},
        {{false}, EndpointSpeaker, TRUE, FALSE},            // a streaming terminal is not the device side
        {{true}, EndpointStream, FALSE, TRUE},              // only streaming terminals: nothing to unplug
    };
    for (const Case& c : cases) {
        TearDown();
        m_units.clear();
        SetUp();
        ASSERT_EQ(m_engine->Init(StreamRender), STATUS_SUCCESS);
        Attach(3, UacNodeOutputTerminal, c.type, c.jacks);
        if (c.withStreamingTerminal)
            Attach(4, UacNodeOutputTerminal, EndpointStream, {true});
        EXPECT_EQ(m_engine->IsAnyTerminalConnected(), c.connected);
        // Without a miniport creator nothing can be installed.
        EXPECT_EQ(m_engine->InstallSubdevice(nullptr, nullptr, nullptr), STATUS_UNSUCCESSFUL);
        // Nothing installed: removal has nothing to do.
        EXPECT_EQ(m_engine->RemoveSubdevice(nullptr), STATUS_SUCCESS);
    }
}

TEST_F(StreamEngineTest, NamesHoldFiftyCharacters)
{
    ASSERT_EQ(m_engine->Init(StreamRender), STATUS_SUCCESS);
    std::u16string fifty(50, u'x'), fiftyOne(51, u'y');
    EXPECT_EQ(m_engine->SetName(fifty.c_str()), STATUS_SUCCESS);
    EXPECT_EQ(m_engine->SetName(fiftyOne.c_str()), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(m_engine->SetName(nullptr), STATUS_INVALID_PARAMETER);
    WCHAR name[51];
    ASSERT_EQ(m_engine->GetName(name), STATUS_SUCCESS);
    EXPECT_EQ(std::u16string(name), fifty);
}

TEST_F(StreamEngineTest, DestructorWaitsABoundedTimeForItsUsers)
{
    ASSERT_EQ(m_engine->Init(StreamRender), STATUS_SUCCESS);
    static int straggler;
    ASSERT_NE(m_engine->UserListAt(1)->AddTail(&straggler), nullptr);
    ULONGLONG before = NtSimNow();
    static_cast<IStreamEngine*>(m_engine)->Release();
    m_engine = nullptr;
    ULONGLONG waitedMs = (NtSimNow() - before) / 10000;
    EXPECT_GE(waitedMs, ULONGLONG(kUserListWaitSteps) * kUserListWaitStepMs);
    EXPECT_LE(waitedMs, ULONGLONG(kUserListWaitSteps + 1) * kUserListWaitStepMs);
    EXPECT_TRUE(DbgLogContains("user list 1 still holds 1 entries"));
}
