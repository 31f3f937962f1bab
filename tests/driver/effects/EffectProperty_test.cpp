// The effect property frame: binding, persistence under the value index, the
// read selector, and the creation of a miniport's render-side objects.
#include "DriverContext.h"
#include "EffectPropertyTable.h"
#include "PortClassDevice.h"
#include "Settings.h"
#include "SettingsInterfaces.h"
#include "support/PropertyDoubles.h"
#include "support/StreamDoubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using kx::test::CFakeStream;
using kx::test::CQuietWaveHost;
using kx::test::CTestHal;
using kx::test::CTestList;

namespace {

constexpr ULONG kModeDefault = 3;
// Value name, size in bytes and the default that stands in when no usable value is stored.
const EFFECT_VALUE kModeValue = {u"OptionWord", 4, &kModeDefault};

// A small object on the frame: value {item, value}; item 0 is the engine's
// option word, item 1 a float level in 0..1 kept by the object. A GET
// needs a pending selector.
class CTestModeProperty : public CEffectProperty {
public:
    // The selector is sized for the 8-byte {item, value} pair that SetValue and GetValue exchange.
    // The mode of 0 is a placeholder until Load replaces it.
    CTestModeProperty() : m_Selector(8), m_Mode(0), m_Level(0) {}

    static NTSTATUS Create(const EFFECT_PROPERTY_CONTEXT& c, IEffectProperty** object)
    {
        // The IID must name the interface that Engine() casts m_EffectInterface to; the two have
        // to be changed together.
        return Complete(new (NonPagedPool, KX_POOL_TAG("Livi")) CTestModeProperty(), c.Settings, c.Stream,
                        c.StreamIndex, c.Engine, &IID_IEngineOption, object);
    }

    STDMETHODIMP SetValue(PVOID value, ULONG size) override
    {
        // Checked before any copy: the code below reads 4 bytes at offset 0 and 4 more at offset
        // 4.
        if (!value || size < 8)
            return STATUS_UNSUCCESSFUL;
        // The selector looks first, because a read request arrives as a SET with bit 31 of the
        // item raised. Taken further down, such an item would match neither 0 nor 1 and be
        // refused.
        if (m_Selector.Take(value, size))
            return STATUS_SUCCESS;
        ULONG item;
        memcpy(&item, value, 4);
        if (item == 1) {
            float level;
            memcpy(&level, static_cast<UCHAR*>(value) + 4, 4);
            // The range check comes before the assignment, so a refused level leaves the old one
            // in place. The level stays in the object: it is neither stored nor sent to the
            // engine.
            if (!FloatInRange(level, 0.0f, 1.0f))
                return STATUS_INVALID_PARAMETER;
            m_Level = level;
            return STATUS_SUCCESS;
        }
        if (item != 0)
            return STATUS_INVALID_PARAMETER;
        LONG mode;
        memcpy(&mode, static_cast<UCHAR*>(value) + 4, 4);
        // The engine decides first. If it refuses the mode, both the member and the stored value
        // keep their old contents, so a restart can't bring back a mode that was turned down.
        const NTSTATUS status = Engine()->SetOptionWord(mode);
        if (NT_SUCCESS(status)) {
            m_Mode = mode;
            StoreValue(kModeValue, &m_Mode);
        }
        return status;
    }
    STDMETHODIMP GetValue(PVOID value, ULONG size) override
    {
        // Fails when no selector is pending; otherwise it fills in the item word, and the value is
        // added behind it at offset 4.
        const NTSTATUS status = m_Selector.Answer(value, size);
        if (!NT_SUCCESS(status))
            return status;
        if (m_Selector.Word(0) == 0)
            memcpy(static_cast<UCHAR*>(value) + 4, &m_Mode, 4);
        else if (m_Selector.Word(0) == 1)
            memcpy(static_cast<UCHAR*>(value) + 4, &m_Level, 4);
        else
            return STATUS_INVALID_PARAMETER;
        return STATUS_SUCCESS;
    }

private:
    IEngineOption* Engine() const { return static_cast<IEngineOption*>(m_EffectInterface); }
    // Runs during creation: takes the stored mode, or the default, and hands it to the engine,
    // whose status becomes the result.
    NTSTATUS Load() override
    {
        LoadValue(kModeValue, &m_Mode);
        return Engine()->SetOptionWord(m_Mode);
    }

    CReadSelector m_Selector;
    LONG m_Mode;
    float m_Level;
};

class EffectPropertyTest : public kx::test::PortClassDeviceTest {
protected:
    void SetUp() override
    {
        PortClassDeviceTest::SetUp();
        StartEngine();
    }
    void TearDown() override
    {
        // The object was made on this engine, so it is released before the engine, and the base
        // class's device goes last.
        Drop();
        m_Engine->Release();
        PortClassDeviceTest::TearDown();
    }
    // Kept apart from SetUp so that a test can bring up a second engine after Replug.
    void StartEngine()
    {
        ASSERT_EQ(CreateDriverContext(&m_Engine, &m_Host, nullptr), S_OK);
        m_Context = static_cast<CWdmDriverContext*>(m_Engine);
    }
    void Drop()
    {
        if (m_Object)
            m_Object->Release();
        m_Object = nullptr;
    }
    // Replaces the fixture's previous object. The fixture owns the result, so callers don't
    // release it.
    IEffectProperty* Make()
    {
        Drop();
        const EFFECT_PROPERTY_CONTEXT context = {FunctionalDevice(), &m_Stream, 0, m_Engine, nullptr};
        EXPECT_EQ(CTestModeProperty::Create(context, &m_Object), STATUS_SUCCESS);
        return m_Object;
    }
    // A full read: a SET with the selector bit names the item, then a GET collects the answer. It
    // uses up the selector it placed.
    LONG Read(IEffectProperty* object, ULONG item)
    {
        ULONG selector[2] = {item | kReadSelectorBit, 0};
        EXPECT_EQ(object->SetValue(selector, sizeof(selector)), STATUS_SUCCESS);
        LONG answer[2] = {};
        EXPECT_EQ(object->GetValue(answer, sizeof(answer)), STATUS_SUCCESS);
        EXPECT_EQ(static_cast<ULONG>(answer[0]), item) << "bit 31 cleared";
        return answer[1];
    }

    CQuietWaveHost m_Host;
    IStreamManager* m_Engine = nullptr;
    CWdmDriverContext* m_Context = nullptr;
    CFakeStream m_Stream;
    IEffectProperty* m_Object = nullptr;
};

TEST_F(EffectPropertyTest, LoadsItsRegistryValueUnderTheValueIndexAndAppliesIt)
{
    const LONG stored = 2;
    // Written directly to the registry before the object exists, so the value can reach it through
    // Load alone. The index 768 has to agree with the one LoadValue uses for this stream.
    ASSERT_EQ(AccessIndexedSetting(FunctionalDevice(), SettingWrite, const_cast<LONG*>(&stored), 4,
                                   u"OptionWord", 768),
              STATUS_SUCCESS);
    IEffectProperty* object = Make();
    EXPECT_EQ(Read(object, 0), 2);
    EXPECT_EQ(m_Context->Parameters()->m_OptionWord, 2);
}

TEST_F(EffectPropertyTest, DefaultsWhenTheStoredValueIsLongerThanTheRecord)
{
    // Eight bytes where the record has four. The value must be rejected as a whole, not cut to its
    // first word 7, so the read gives 3.
    const ULONG tooLong[2] = {7, 7};
    ASSERT_EQ(AccessIndexedSetting(FunctionalDevice(), SettingWrite, const_cast<ULONG*>(tooLong), 8,
                                   u"OptionWord", 768),
              STATUS_SUCCESS);
    EXPECT_EQ(Read(Make(), 0), static_cast<LONG>(kModeDefault));
}

TEST_F(EffectPropertyTest, ASetIsPersistedAndSurvivesARestart)
{
    LONG set[2] = {0, 5};
    ASSERT_EQ(Make()->SetValue(set, sizeof(set)), STATUS_SUCCESS);
    // Object, engine, device: everything that held the 5 in memory is gone before the new engine
    // starts, so it can come back from the registry alone.
    Drop();
    m_Engine->Release();
    Replug();
    StartEngine();
    EXPECT_EQ(Read(Make(), 0), 5);
    EXPECT_EQ(m_Context->Parameters()->m_OptionWord, 5);
}

TEST_F(EffectPropertyTest, AGetNeedsOnePendingSelector)
{
    IEffectProperty* object = Make();
    LONG answer[2] = {};
    EXPECT_EQ(object->GetValue(answer, sizeof(answer)), STATUS_UNSUCCESSFUL);
    // This read consumes its own selector, so the GET after it must fail just like the first.
    Read(object, 0);
    EXPECT_EQ(object->GetValue(answer, sizeof(answer)), STATUS_UNSUCCESSFUL);
}

TEST_F(EffectPropertyTest, NonFiniteFloatsAreRefusedAtTheBoundary)
{
    IEffectProperty* object = Make();
    for (float bad : {NAN, INFINITY, -INFINITY, 1.5f, -0.1f}) {
        // Item 1 as a little-endian word, followed by the float's bytes.
        UCHAR value[8] = {1, 0, 0, 0};
        memcpy(value + 4, &bad, 4);
        EXPECT_EQ(object->SetValue(value, sizeof(value)), STATUS_INVALID_PARAMETER) << bad;
    }
}

TEST_F(EffectPropertyTest, InterfaceAnswersAndNeutralSlots)
{
    IEffectProperty* object = Make();
    PVOID face = nullptr;
    EXPECT_EQ(object->QueryInterface(IID_IEffectProperty, &face), STATUS_SUCCESS);
    EXPECT_EQ(face, object);
    // A successful query adds a reference, which is given back here; the fixture still holds its
    // own.
    static_cast<IEffectProperty*>(face)->Release();
    EXPECT_EQ(object->QueryInterface(IID_IStreamManager, &face), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(face, nullptr);
    EXPECT_EQ(object->Reserved(), STATUS_NOT_IMPLEMENTED);
    EXPECT_EQ(object->ProcessCapture(nullptr, 0), STATUS_NOT_IMPLEMENTED);
    EXPECT_EQ(object->Reset(), STATUS_NOT_IMPLEMENTED);
}

TEST_F(EffectPropertyTest, WithoutAnEngineNothingIsMade)
{
    const EFFECT_PROPERTY_CONTEXT context = {FunctionalDevice(), &m_Stream, 0, nullptr, nullptr};
    // Starts as a non-null value, so the test sees whether a failed Create clears it.
    IEffectProperty* object = reinterpret_cast<IEffectProperty*>(1);
    EXPECT_EQ(CTestModeProperty::Create(context, &object), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(object, nullptr);
}

// --- creation of a miniport's objects ------------------------------------------

TEST_F(EffectPropertyTest, CaptureStreamsMakeNothingAndLeaveTheReverbAlone)
{
    CTestHal hal;
    // Every feature bit is set, so the empty list comes from the capture direction and not from
    // missing capabilities.
    hal.m_Record.features = ~0u;
    m_Stream.m_Direction = StreamCapture;
    CTestList list;
    IUnknown* reverb = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(CreateEffectProperties(&list, &hal, &m_Stream, 0, m_Engine, &reverb), STATUS_SUCCESS);
    EXPECT_TRUE(list.m_Entries.empty());
    EXPECT_EQ(reverb, nullptr);
}

TEST_F(EffectPropertyTest, RenderStreamsTakeTheGlobalReverbAndPassAPowerFailureOn)
{
    CTestHal hal;
    hal.m_Device = FunctionalDevice();
    hal.m_Status = STATUS_DEVICE_POWER_FAILURE;
    CTestList list;
    IUnknown* reverb = nullptr;
    // The failure status is returned, yet the reverb has already been handed out, and the caller
    // has to release it.
    EXPECT_EQ(CreateEffectProperties(&list, &hal, &m_Stream, 0, m_Engine, &reverb), STATUS_DEVICE_POWER_FAILURE);
    ASSERT_NE(reverb, nullptr);
    reverb->Release();
    EXPECT_EQ(list.m_Frees, 0u);

    // With this other failure the caller gets no reverb: the pointer must be cleared, although it
    // still held the one released above.
    hal.m_Status = STATUS_DEVICE_NOT_CONNECTED;
    EXPECT_EQ(CreateEffectProperties(&list, &hal, &m_Stream, 0, m_Engine, &reverb), STATUS_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(reverb, nullptr);
}

TEST(EffectPropertyTable, RowsFollowTheCapabilityWords)
{
    CapabilityRecord record = {};
    // Row 3000 needs both 3D bits, so one leaves it unselected; the full mask below selects it.
    record.engine = 1;  // one of the two 3D bits
    record.decoders = kCapPl2xDecoder;
    record.features = kCapKaraokeVocalFade;
    const struct {
        ULONG id;
        // The list id can differ from the row id, and rows may share one: 18 and 12 both go under
        // 32780.
        ULONG listId;
        BOOLEAN selected;
    } cases[] = {{3000, 3000, FALSE}, {14, 14, TRUE},  {15, 15, FALSE}, {16, 16, TRUE},
                 {3003, 35769, FALSE}, {18, 32780, FALSE}, {12, 32780, FALSE}, {5, 5, FALSE}};
    for (const auto& c : cases) {
        const EFFECT_PROPERTY_ROW* row = FindEffectPropertyRow(c.id);
        ASSERT_NE(row, nullptr) << c.id;
        EXPECT_EQ(row->ListId, c.listId) << c.id;
        EXPECT_EQ(CapabilitySelects(*row, record), c.selected) << c.id;
    }
    record.engine = kCap3dEngineMask;
    EXPECT_TRUE(CapabilitySelects(*FindEffectPropertyRow(3000), record));
    // These ids have no row in the table, so the lookup must answer null.
    for (ULONG own : {1u, 2u, 3u, 4u, 11u})
        EXPECT_EQ(FindEffectPropertyRow(own), nullptr) << own;
}

}  // namespace
