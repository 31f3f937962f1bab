// A microphone object (the voice changer or the microphone effect node)
// made by its creation routine on an engine of its own, for the tests of
// one object; every pool block goes back by the end.
#pragma once

#include "DriverContext.h"
#include "support/VoiceTestSupport.h"

#include "nt/sim.h"

namespace kx::test {

// Object: the class; Face: the interface its creation routine hands out.
template <class Object, class Face>
class MicObjectTest : public VoicePoolTest {
protected:
    void SetUp() override
    {
        NtSimReset();
        VoicePoolTest::SetUp();
        ASSERT_EQ(CreateDriverContext(&m_Engine, nullptr, nullptr), S_OK);
        IUnknown* object = nullptr;
        ASSERT_EQ(Object::Create(static_cast<CWdmDriverContext*>(m_Engine), &object), S_OK);
        m_Object = static_cast<Object*>(static_cast<Face*>(object));
    }
    void TearDown() override
    {
        if (m_Object)
            m_Object->Release();
        EXPECT_EQ(m_Engine->Release(), 0u);
        VoicePoolTest::TearDown();
    }
    IStreamManager* m_Engine = nullptr;
    Object* m_Object = nullptr;
};

}  // namespace kx::test
