// A booted stereo headset whose headphone engine is open: a client plays
// two seconds of silence at 48 kHz on the headphone filter while the test
// reaches the engine (and its effect chain) behind it.
#pragma once

#include "support/BootedPc.h"

#include <gtest/gtest.h>

namespace kx::test {

class OpenEngineTest : public ::testing::Test, protected BootedPc {
protected:
    static constexpr ULONG kOpenEngineRate = 48000;

    void SetUp() override
    {
        Boot(headset::StereoHeadset(), "kx-open-engine-wire.wav");
        if (HasFatalFailure())
            return;
        SetHeadphoneRate(kOpenEngineRate);
        m_client.format = PlainStereoFormat(kOpenEngineRate);
        m_client.samples.assign(2 * kOpenEngineRate * 2, 0);
        m_client.Start();
        m_client.WaitOpened();
        ASSERT_EQ(m_client.open, STATUS_SUCCESS);
        m_engine = EngineOf(u"HPOut00Wave");
        ASSERT_NE(m_engine, nullptr);
    }
    void TearDown() override
    {
        m_client.Wait();
        Shutdown();
    }

    ClientThread m_client;
    IStreamManager* m_engine = nullptr;
};

}  // namespace kx::test
