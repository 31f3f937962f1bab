// The render gate's three events as the chain and the microphone objects
// use them: SetEventInArray tells the state it replaced.
#include "EventArray.h"

#include "nt/sim.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(EventArrayTest, SetReturnsThePreviousStateAndIgnoresWhatIsNotThere)
{
    NtSimReset();
    std::unique_ptr<CEventArray> events(new CEventArray());
    ASSERT_TRUE(events->Init());
    for (ULONG i = 0; i < kEngineEvents; ++i) {
        EXPECT_EQ(SetEventInArray(events.get(), i), 1) << "made signalled, event " << i;
        ClearEventInArray(events.get(), i);
        EXPECT_EQ(SetEventInArray(events.get(), i), 0) << "after a clear, event " << i;
        EXPECT_EQ(events->Wait(i), STATUS_SUCCESS);  // signalled: no wait
    }
    EXPECT_EQ(SetEventInArray(events.get(), kEngineEvents), 0);
    ClearEventInArray(events.get(), kEngineEvents);
    EXPECT_EQ(SetEventInArray(nullptr, kEffectChainEvent), 0);
    ClearEventInArray(nullptr, kEffectChainEvent);
}

}  // namespace
