#include "StatusInterrupt.h"

#include "TopologyNotification.h"
#include "support/UnitGraphFixture.h"

#include "nt/sim.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using StatusInterruptTest = kx::test::UnitGraphTest;

struct Heard {
    std::vector<AudioHalNotification> records;
    static VOID Callback(PVOID context, PVOID argument1, PVOID)
    {
        if (argument1)
            static_cast<Heard*>(context)->records.push_back(*static_cast<AudioHalNotification*>(argument1));
    }
};

class JackStatusTest : public kx::test::UnitGraphTest {
protected:
    // Unplugs the first jack; the function's listeners hear of the terminal.
    void ExpectTerminalNodeReported(const headset::Fixture& fixture)
    {
        ASSERT_EQ(Start(fixture), STATUS_SUCCESS) << fixture.name;
        ASSERT_EQ(m_function->Start(), STATUS_SUCCESS);
        Heard heard;
        PVOID registration = nullptr;
        ASSERT_EQ(m_function->RegisterCallback(Heard::Callback, &heard, &registration), STATUS_SUCCESS);
        NtSimAdvance(20 * 10000);
        EXPECT_TRUE(heard.records.empty());
        ASSERT_TRUE(m_headset->SetJackPlugged(0, false));
        NtSimAdvance(50 * 10000);
        ASSERT_EQ(heard.records.size(), 1u) << fixture.name;
        EXPECT_EQ(heard.records[0].kind, static_cast<ULONG>(AudioHalNotifyControl));
        EXPECT_EQ(heard.records[0].subKind, static_cast<ULONG>(AudioHalNotifyNodeChanged));
        IUACNode* node = nullptr;
        ASSERT_EQ(m_function->FindUnitById(heard.records[0].value, &node), STATUS_SUCCESS);
        // The terminal's state node: the terminal itself, or the output-type
        // node of a terminal with several types.
        EXPECT_TRUE(node->GetType() == UacNodeOutputTerminal || node->GetType() == UacNodeOutputType) << fixture.name;
        m_function->UnregisterCallback(registration);
        EXPECT_EQ(m_function->Stop(), STATUS_SUCCESS);
    }
};

TEST_F(JackStatusTest, ClassOneHeadsetReportsTheHeadphoneTerminal) { ExpectTerminalNodeReported(headset::StereoHeadset()); }

TEST_F(JackStatusTest, ClassTwoHeadsetReportsItsOutputTerminal) { ExpectTerminalNodeReported(headset::SurroundHeadset()); }

TEST_F(StatusInterruptTest, StopReturnsWhileATransferIsPendingAndAfterUnplug)
{
    ASSERT_EQ(Start(headset::StereoHeadset()), STATUS_SUCCESS);
    ASSERT_EQ(m_function->Start(), STATUS_SUCCESS);
    NtSimAdvance(30 * 10000);
    EXPECT_EQ(m_function->Stop(), STATUS_SUCCESS);
    ASSERT_EQ(m_function->Start(), STATUS_SUCCESS);  // and again
    ASSERT_EQ(m_port->Unplug(), STATUS_SUCCESS);
    NtSimAdvance(30 * 10000);
    EXPECT_EQ(m_function->Stop(), STATUS_SUCCESS);
}

TEST(StatusMessage, EntityOfTableOfMessages)
{
    struct Case {
        std::vector<UCHAR> message;
        USHORT classVersion;
        BOOLEAN named;
        ULONG entity;
    };
    const Case cases[] = {
        {{0x80, 0x05}, 0x0100, TRUE, 5},                    // AudioControl originator
        {{0x81, 0x05}, 0x0100, FALSE, 0},                   // AudioStreaming interface
        {{0xC0, 0x05}, 0x0100, FALSE, 0},                   // memory contents changed
        {{0x80}, 0x0100, FALSE, 0},                         // short
        {{0x00, 0x01, 0x00, 0x02, 0x00, 0x0A}, 0x0200, TRUE, 10},
        {{0x00, 0x01, 0x00, 0x02, 0x00}, 0x0200, FALSE, 0},  // short
    };
    for (const Case& c : cases) {
        ULONG entity = 0;
        EXPECT_EQ(CStatusInterruptMonitor::EntityOf(c.message.data(), ULONG(c.message.size()), c.classVersion,
                                                    &entity),
                  c.named);
        if (c.named) {
            EXPECT_EQ(entity, c.entity);
        }
    }
}

}  // namespace
