// Running a slot-interface node (IVoiceClarity, IAudioBrilliant, ...) as
// its mixer or chain does, and the test fixture of the node tests.
#pragma once

#include "nt/sim.h"
#include "nt/verifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace nodetest {

typedef std::vector<std::vector<float>> Planar;

// Every channel through the node in place, in calls of `call` frames.
template <class TNode>
Planar RunInPlace(TNode* node, Planar x, unsigned call = 128)
{
    const size_t n = x[0].size();
    std::vector<float*> ch(x.size());
    for (size_t at = 0; at < n; at += call) {
        const unsigned frames = static_cast<unsigned>(std::min<size_t>(call, n - at));
        for (size_t c = 0; c < x.size(); ++c)
            ch[c] = &x[c][at];
        node->Process(ch.data(), static_cast<unsigned>(x.size()), ch.data(), static_cast<unsigned>(x.size()), frames);
    }
    return x;
}

// A signal in the engine's 16-bit scale.
inline std::vector<float> Scaled(std::vector<float> x, float gain = 8000.0f)
{
    for (float& v : x)
        v *= gain;
    return x;
}

// A fresh simulated kernel; nothing left in the pool afterwards, and no
// allocation failure left armed.
class NodeTest : public ::testing::Test {
protected:
    void SetUp() override { NtSimReset(); }
    void TearDown() override
    {
        NtVerifierFailNthAllocation(0);
        EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u);
    }
};

}  // namespace nodetest
