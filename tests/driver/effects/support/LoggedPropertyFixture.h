// A render stream's effect property objects over the logging engine (or the
// real one): makes an object by its property id, reads and writes its
// registry values under the stream's value index (endpoint type 3, stream
// 0: suffix 768) and replugs the device as a restart does.
#pragma once

#include "CapabilityRecord.h"
#include "DriverContext.h"
#include "EffectPropertyTable.h"
#include "PortClassDevice.h"
#include "Settings.h"
#include "support/FakeEngine.h"
#include "support/StreamDoubles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kx::test {

class LoggedPropertyFixture : public PortClassDeviceTest {
protected:
    static constexpr LONG kValueIndex = 768;

    void TearDown() override
    {
        Drop();
        if (m_RealEngine)
            m_RealEngine->Release();
        m_RealEngine = nullptr;
        EXPECT_EQ(m_Fake.m_Refs, 0) << "every object gave the engine back";
        PortClassDeviceTest::TearDown();
    }
    // The driver context instead of the logging engine.
    void UseRealEngine()
    {
        ASSERT_EQ(CreateDriverContext(&m_RealEngine, &m_Host, nullptr), S_OK);
    }
    CWdmDriverContext* Real() const { return static_cast<CWdmDriverContext*>(m_RealEngine); }
    IStreamManager* Engine() { return m_RealEngine ? m_RealEngine : static_cast<IStreamManager*>(&m_Fake); }
    void Drop()
    {
        if (m_Object)
            m_Object->Release();
        m_Object = nullptr;
    }
    NTSTATUS TryMake(ULONG propertyId)
    {
        Drop();
        const EFFECT_PROPERTY_CONTEXT context = {FunctionalDevice(), &m_Stream, 0, Engine(), &m_Capabilities, nullptr};
        return FindEffectPropertyRow(propertyId)->Create(context, &m_Object);
    }
    IEffectProperty* Make(ULONG propertyId)
    {
        EXPECT_EQ(TryMake(propertyId), STATUS_SUCCESS);
        return m_Object;
    }
    // A restart: the device's registry keys stay, the objects and engine go.
    void Restart()
    {
        Drop();
        const bool real = m_RealEngine != nullptr;
        if (real) {
            m_RealEngine->Release();
            m_RealEngine = nullptr;
        }
        Replug();
        if (real)
            UseRealEngine();
        m_Fake.m_Log.m_Calls.clear();
    }
    template <class T>
    NTSTATUS Store(const char16_t* name, const T& value)
    {
        return AccessIndexedSetting(FunctionalDevice(), SettingWrite, const_cast<T*>(&value), sizeof(T), name,
                                    kValueIndex);
    }
    template <class T>
    T Stored(const char16_t* name)
    {
        T value;
        memset(&value, 0xEE, sizeof(value));
        EXPECT_EQ(AccessIndexedSetting(FunctionalDevice(), SettingRead, &value, sizeof(T), name, kValueIndex),
                  STATUS_SUCCESS)
            << "no stored value";
        return value;
    }
    template <class T>
    NTSTATUS Set(const T& record)
    {
        T copy = record;
        return m_Object->SetValue(&copy, sizeof(copy));
    }
    // GET through a read selector: the record's first word (and more) name
    // the item; bit 31 marks the naming SET.
    template <class T>
    NTSTATUS Select(const T& selector, T* answer)
    {
        T named = selector;
        ULONG first;
        memcpy(&first, &named, sizeof(first));
        first |= 0x80000000u;
        memcpy(&named, &first, sizeof(first));
        const NTSTATUS status = m_Object->SetValue(&named, sizeof(named));
        if (!NT_SUCCESS(status))
            return status;
        return m_Object->GetValue(answer, sizeof(*answer));
    }
    std::vector<std::string>& Calls() { return m_Fake.m_Log.m_Calls; }

    CFakeEngine m_Fake;
    CQuietWaveHost m_Host;
    IStreamManager* m_RealEngine = nullptr;
    CFakeStream m_Stream;
    CapabilityRecord m_Capabilities = {};  // what the stream offers (word 0 for the objects that read it)
    IEffectProperty* m_Object = nullptr;
};

}  // namespace kx::test
