// A booted device's settings store, an engine with the SFX virtualiser of
// the effect-node library and the virtual surround engines of the effect
// chain's, and the render-side property objects that a
// capability record selects, made as the wave miniport makes them; Restart
// does what a restart of the PC does (registry kept, everything else new).
#pragma once

#include "DriverContext.h"
#include "EffectChainInterface.h"
#include "EffectPropertyTable.h"
#include "PortClassDevice.h"
#include "Settings.h"
#include "SfxVirtualizer.h"
#include "SurroundFft.h"
#include "VirtualSurround.h"
#include "support/PropertyDoubles.h"
#include "support/StreamDoubles.h"

#include "nt/verifier.h"

#include <gtest/gtest.h>

namespace kx::test {

class PropertyObjectTest : public PortClassDeviceTest {
protected:
    void SetUp() override
    {
        PortClassDeviceTest::SetUp();
        static const ENGINE_NEIGHBOUR_SERVICES services = {.CreateSfxVirtualizer = CreateSfxVirtualizer,
                                                           .CreateSurroundEngine = CreateSurroundEngine};
        EngineSetNeighbourServices(&services);
        m_Stream.m_EndpointType = 5;
    }
    void TearDown() override
    {
        Stop();
        EngineSetNeighbourServices(nullptr);
        ReleaseSurroundFftSpec();
        PortClassDeviceTest::TearDown();
    }
    // The engine and the objects of `features` and `decoders` (words 0 and
    // 16 of the record).
    NTSTATUS Start(ULONG features, ULONG decoders = 0)
    {
        m_Features = features;
        m_Decoders = decoders;
        EXPECT_EQ(CreateDriverContext(&m_Engine, &m_Host, nullptr), S_OK);
        m_Context = static_cast<CWdmDriverContext*>(m_Engine);
        m_Hal.m_Device = FunctionalDevice();
        m_Hal.m_Record = {};
        m_Hal.m_Record.features = features;
        m_Hal.m_Record.decoders = decoders;
        IUnknown* reverb = nullptr;
        const NTSTATUS status = CreateEffectProperties(&m_List, &m_Hal, &m_Stream, 0, m_Engine, &reverb);
        if (reverb)
            reverb->Release();
        return status;
    }
    void Stop()
    {
        m_List.FreeEffectProperties();
        if (m_Engine) {
            EXPECT_EQ(m_Engine->Release(), 0u);
        }
        m_Engine = nullptr;
        m_Context = nullptr;
    }
    void Restart()
    {
        Stop();
        Replug();
        ASSERT_TRUE(NT_SUCCESS(Start(m_Features, m_Decoders)));
    }
    IEffectProperty* Object(ULONG listId) { return m_List.FindEffectProperty(listId); }
    CEngineParameters* Parameters() const { return m_Context->Parameters(); }

    // The stored bytes of a value (value index 5 x 256 + 0).
    ULONG ReadStored(PCWSTR name, VOID* buffer, ULONG bytes)
    {
        memset(buffer, 0xEE, bytes);
        return NT_SUCCESS(AccessIndexedSetting(FunctionalDevice(), SettingRead, buffer, bytes, name, 1280)) ? 1 : 0;
    }
    NTSTATUS WriteStored(PCWSTR name, const VOID* buffer, ULONG bytes)
    {
        return AccessIndexedSetting(FunctionalDevice(), SettingWrite, const_cast<VOID*>(buffer), bytes, name, 1280);
    }

    CQuietWaveHost m_Host;
    CFakeStream m_Stream;
    CTestHal m_Hal;
    CTestList m_List;
    IStreamManager* m_Engine = nullptr;
    CWdmDriverContext* m_Context = nullptr;
    ULONG m_Features = 0;
    ULONG m_Decoders = 0;
};

}  // namespace kx::test
