#include "AudioHal.h"

#include "nt/sim.h"
#include "nt/verifier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string>* g_events = nullptr;

// A unit of the graph, optionally a selector or a selector listener.
class CFakeUnit : public IUACNode, public IUACSelector, public IUACSelectorListener, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    CFakeUnit(ULONG id, ULONG type, std::vector<ULONG> sources, bool selector = false, bool listener = false)
        : CUnknown(nullptr), m_id(id), m_type(type), m_sources(std::move(sources)), m_isSelector(selector),
          m_isListener(listener)
    {
    }

    STDMETHODIMP_(ULONG) GetId() override { return m_id; }
    STDMETHODIMP_(ULONG) GetType() override { return m_type; }
    STDMETHODIMP_(ULONG) GetSourceCount() override { return static_cast<ULONG>(m_sources.size()); }
    STDMETHODIMP GetSources(ULONG* count, ULONG* ids) override
    {
        ULONG n = *count < m_sources.size() ? *count : static_cast<ULONG>(m_sources.size());
        for (ULONG i = 0; i < n; ++i)
            ids[i] = m_sources[i];
        *count = n;
        return STATUS_SUCCESS;
    }
    STDMETHODIMP ApplySettings() override
    {
        g_events->push_back("apply " + std::to_string(m_id));
        return m_applyStatus;
    }
    STDMETHODIMP Refresh() override { return STATUS_SUCCESS; }
    STDMETHODIMP SetSources(ULONG, const ULONG*) override { return STATUS_SUCCESS; }

    STDMETHODIMP_(ULONG) GetSelected() override { return 2; }
    STDMETHODIMP Select(ULONG) override { return STATUS_SUCCESS; }
    STDMETHODIMP GetInputCount(ULONG* count) override
    {
        *count = GetSourceCount();
        return STATUS_SUCCESS;
    }
    STDMETHODIMP AddListener(IUACSelectorListener*) override { return STATUS_SUCCESS; }

    STDMETHODIMP SetSelectorInput(ULONG input) override
    {
        g_events->push_back("unit " + std::to_string(m_id) + " feeds input " + std::to_string(input));
        return STATUS_SUCCESS;
    }
    STDMETHODIMP SelectionChanged(ULONG selected) override
    {
        g_events->push_back("unit " + std::to_string(m_id) + " sees " + std::to_string(selected));
        return STATUS_SUCCESS;
    }

    NTSTATUS m_applyStatus = STATUS_SUCCESS;

private:
    ULONG m_id, m_type;
    std::vector<ULONG> m_sources;
    bool m_isSelector, m_isListener;
};

NTSTATUS CFakeUnit::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (IsEqualGUID(iid, IID_IUACNode))
        *object = static_cast<IUACNode*>(this);
    else if (m_isSelector && IsEqualGUID(iid, IID_IUACSelector))
        *object = static_cast<IUACSelector*>(this);
    else if (m_isListener && IsEqualGUID(iid, IID_IUACSelectorListener))
        *object = static_cast<IUACSelectorListener*>(this);
    else
        return CUnknown::NonDelegatingQueryInterface(iid, object);
    NonDelegatingAddRef();
    return STATUS_SUCCESS;
}

// A function object whose hardware start adds the units it was given.
class CTestHal : public CAudioHal {
public:
    explicit CTestHal(std::vector<CFakeUnit*> units) : CAudioHal(nullptr), m_units(std::move(units)) {}
    STDMETHODIMP StartHardware() override
    {
        for (CFakeUnit* unit : m_units) {
            NTSTATUS status = AddUnit(unit);
            if (!NT_SUCCESS(status))
                return status;
        }
        return m_startStatus;
    }
    NTSTATUS m_startStatus = STATUS_SUCCESS;

private:
    std::vector<CFakeUnit*> m_units;
};

constexpr ULONG kTag = KX_POOL_TAG("Test");

class AudioHalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NtSimReset();
        g_events = &m_events;
    }
    void TearDown() override
    {
        for (CFakeUnit* unit : m_units)
            unit->Release();
        EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u);
        g_events = nullptr;
    }

    CFakeUnit* Unit(ULONG id, ULONG type, std::vector<ULONG> sources, bool selector = false, bool listener = false)
    {
        auto* unit = new (NonPagedPool, kTag) CFakeUnit(id, type, std::move(sources), selector, listener);
        unit->AddRef();
        m_units.push_back(unit);
        return unit;
    }

    CTestHal* Hal(std::vector<CFakeUnit*> units)
    {
        auto* hal = new (NonPagedPool, kTag) CTestHal(std::move(units));
        hal->AddRef();
        return hal;
    }

    std::vector<std::string> m_events;
    std::vector<CFakeUnit*> m_units;
};

TEST_F(AudioHalTest, SelectorInputChainsLearnTheirInputFromTheTopDown)
{
    // 12 (two sources) -> 11 -> 10 -> selector input 1; 20 -> selector input 2.
    auto* top = Unit(12, 6, {1, 2}, false, true);
    auto* middle = Unit(11, 6, {12}, false, true);
    auto* lower = Unit(10, 6, {11}, false, true);
    auto* second = Unit(20, 6, {1}, false, true);
    auto* selector = Unit(30, UacNodeSelector, {10, 20}, true);
    CTestHal* hal = Hal({top, middle, lower, second, selector});
    ASSERT_EQ(hal->Init(nullptr, nullptr, nullptr, nullptr), STATUS_SUCCESS);
    EXPECT_EQ(m_events, (std::vector<std::string>{"unit 11 feeds input 1", "unit 11 sees 2", "unit 10 feeds input 1",
                                                  "unit 10 sees 2", "unit 20 feeds input 2", "unit 20 sees 2"}));
    hal->Release();
}

TEST_F(AudioHalTest, ACycleOfSingleSourceUnitsEndsTheWalk)
{
    auto* a = Unit(1, 6, {2}, false, true);
    auto* b = Unit(2, 6, {1}, false, true);
    auto* selector = Unit(3, UacNodeSelector, {1}, true);
    CTestHal* hal = Hal({a, b, selector});
    ASSERT_EQ(hal->Init(nullptr, nullptr, nullptr, nullptr), STATUS_SUCCESS);
    EXPECT_FALSE(m_events.empty());
    hal->Release();
}

TEST_F(AudioHalTest, ListsAnswerByIndexAndIdWithoutAddingReferences)
{
    auto* first = Unit(7, 2, {});
    auto* same = Unit(7, 3, {});
    CTestHal* hal = Hal({first, same});
    ASSERT_EQ(hal->Init(nullptr, nullptr, nullptr, nullptr), STATUS_SUCCESS);
    IUACNode* found = nullptr;
    ASSERT_EQ(hal->FindUnitById(7, &found), STATUS_SUCCESS);
    EXPECT_EQ(found, static_cast<IUACNode*>(same));  // the later one in list order
    EXPECT_EQ(hal->FindUnitById(8, &found), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(hal->GetUnitCount(), 2u);
    IUACNode* unit = reinterpret_cast<IUACNode*>(1);
    EXPECT_EQ(hal->GetUnit(2, &unit), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(unit, nullptr);
    IStreamEngine* stream = reinterpret_cast<IStreamEngine*>(1);
    EXPECT_EQ(hal->GetStream(0, &stream), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(stream, nullptr);
    hal->Release();
}

TEST_F(AudioHalTest, EnteringD0ReappliesSettingsFirstAndStopsAtAFailure)
{
    auto* a = Unit(1, 6, {});
    auto* b = Unit(2, 6, {});
    auto* c = Unit(3, 6, {});
    CTestHal* hal = Hal({a, b, c});
    ASSERT_EQ(hal->Init(nullptr, nullptr, nullptr, nullptr), STATUS_SUCCESS);
    POWER_STATE state;
    state.DeviceState = PowerDeviceD0;
    hal->PowerChangeState(state);  // already in D0: nothing
    EXPECT_TRUE(m_events.empty());
    state.DeviceState = PowerDeviceD3;
    hal->PowerChangeState(state);
    EXPECT_EQ(hal->GetPowerState(), static_cast<ULONG>(AudioHalD3));
    b->m_applyStatus = STATUS_DEVICE_NOT_CONNECTED;
    state.DeviceState = PowerDeviceD0;
    hal->PowerChangeState(state);
    EXPECT_EQ(m_events, (std::vector<std::string>{"apply 1", "apply 2"}));
    EXPECT_EQ(hal->GetPowerState(), static_cast<ULONG>(AudioHalD0));
    hal->Release();
}

TEST_F(AudioHalTest, CallbackObjectReachesEveryRegistration)
{
    CTestHal* hal = Hal({});
    ASSERT_EQ(hal->Init(nullptr, nullptr, nullptr, nullptr), STATUS_SUCCESS);
    int calls = 0;
    auto count = [](PVOID context, PVOID, PVOID) { ++*static_cast<int*>(context); };
    PVOID one = nullptr, two = nullptr;
    ASSERT_EQ(hal->RegisterCallback(count, &calls, &one), STATUS_SUCCESS);
    ASSERT_EQ(hal->RegisterCallback(count, &calls, &two), STATUS_SUCCESS);
    ExNotifyCallback(hal->GetCallbackObject(), nullptr, nullptr);
    EXPECT_EQ(calls, 2);
    hal->UnregisterCallback(one);
    hal->UnregisterCallback(two);
    hal->Release();
}

TEST_F(AudioHalTest, EveryFailedInitStepFreesWhatItMade)
{
    // Fail each pool allocation of Init in turn: the status is the
    // allocation failure and nothing stays allocated.
    for (ULONG n = 1; n <= 8; ++n) {
        auto* unit = Unit(100 + n, 6, {});
        CTestHal* hal = Hal({unit});
        ULONG before = NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY);
        NtVerifierFailNthAllocation(n);
        NTSTATUS status = hal->Init(nullptr, nullptr, nullptr, nullptr);
        bool injected = NtVerifierInjectedFailureCount() > 0;
        NtVerifierClearFaultInjection();
        if (injected)
            EXPECT_EQ(status, STATUS_INSUFFICIENT_RESOURCES) << n;
        else
            EXPECT_EQ(status, STATUS_SUCCESS) << n;
        if (!NT_SUCCESS(status)) {
            EXPECT_EQ(hal->GetUnitCount(), 0u);
            EXPECT_LE(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), before + 1) << n;  // the callback object at most
        }
        hal->Release();
    }
    CTestHal* failing = Hal({});
    failing->m_startStatus = STATUS_DEVICE_CONFIGURATION_ERROR;
    EXPECT_EQ(failing->Init(nullptr, nullptr, nullptr, nullptr), STATUS_DEVICE_CONFIGURATION_ERROR);
    failing->Release();
}

}  // namespace
