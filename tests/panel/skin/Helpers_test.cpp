// The small helpers every panel subsystem shares: text conversion and
// formatting, locks, and flushing pending mouse input.
#include "support/SkinTestSupport.h"

#include "skin/CriticalSection.h"
#include "skin/FormatString.h"
#include "skin/MouseMessages.h"
#include "skin/TextConversion.h"

#include <memory>
#include <thread>

using namespace kx::skintest;

namespace {

TEST(PanelHelpers, WideTextConvertsToNewNarrowArrays)
{
    // The unique_ptr<char[]> takes over the returned array and frees it with delete[].
    std::unique_ptr<char[]> utf8(WideToMultiByte(u"Gr\u00fc\u00dfe", CP_UTF8));
    ASSERT_NE(utf8, nullptr);
    // The literal is split before the e because a hex escape takes in the hex digits that follow
    // it, so the e would become part of \x9f.
    EXPECT_STREQ(utf8.get(), "Gr\xc3\xbc\xc3\x9f" "e");
    std::unique_ptr<char[]> ansi(WideToAnsi(u"Mornvale"));
    EXPECT_STREQ(ansi.get(), "Mornvale");
    // Null and empty input give a null pointer, not an empty string, so a caller has to check
    // before reading.
    EXPECT_EQ(WideToMultiByte(nullptr, CP_UTF8), nullptr);
    EXPECT_EQ(WideToAnsi(u""), nullptr);
}

TEST(PanelHelpers, FormatStringGrowsToTheWholeText)
{
    EXPECT_EQ(FormatString(u"%s=%d (%x)", u"Level", -3, 255u), u"Level=-3 (ff)");
    const std::u16string longText(1000, u'z');
    // 1000 letters and two brackets make 1002.
    EXPECT_EQ(FormatString(u"[%s]", longText.c_str()).size(), 1002u);
    EXPECT_EQ(FormatString(nullptr), u"");
}

TEST(PanelHelpers, ACriticalSectionKeepsTwoThreadsApart)
{
    CRITICAL_SECTION section;
    CriticalSectionInit(&section);
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            CriticalSectionScope hold(&section);
            // The increment is a read, an add and a write. Without the lock the threads could
            // overwrite each other's result and end below 20000.
            ++counter;
        }
    };
    std::thread other(work);
    work();
    // The join comes before the count is read and the section deleted, as the thread uses both by
    // reference.
    other.join();
    EXPECT_EQ(counter, 20000);
    CriticalSectionDelete(&section);
}

class PanelInput : public SkinDesktop {};

TEST_F(PanelInput, FlushingMouseMessagesKeepsEveryOtherMessage)
{
    auto dialog = MakeDialog(100, 60);
    MoveTo(*dialog, 10, 10);
    POINT pt{20, 20};
    dialog->ClientToScreen(&pt);
    kx::win32::InputMouseMove(pt.x, pt.y);
    kx::win32::InputMouseClick(kx::win32::MouseButton::Left);
    dialog->PostMessage(WM_APP + 5, 0, 0);
    FlushMouseMessages();
    MSG msg;
    int mouse = 0, other = 0;
    // A null window takes messages for any window of this thread, so a leftover mouse message
    // would be counted.
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST)
            ++mouse;
        else if (msg.message == WM_APP + 5)
            ++other;
    }
    EXPECT_EQ(mouse, 0);
    EXPECT_EQ(other, 1);
}

}  // namespace
