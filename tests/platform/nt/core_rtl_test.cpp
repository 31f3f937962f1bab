// Counted strings, bounded formatting, lists, S-lists, lookaside lists and
// the DbgPrint log.
#include "support/core_fixture.h"

#include "base/wstring.h"

#include <string>

namespace kx::nt::test {
namespace {

using RtlTest = CoreTest;

UNICODE_STRING Us(const char16_t* s)
{
    UNICODE_STRING u;
    RtlInitUnicodeString(&u, s);
    return u;
}

TEST_F(RtlTest, CompareUnicodeStringTable)
{
    struct Case {
        const char16_t* a;
        const char16_t* b;
        BOOLEAN insensitive;
        int sign;
    } cases[] = {
        {u"abc", u"abc", FALSE, 0},       {u"abc", u"ABC", FALSE, 1},     {u"abc", u"ABC", TRUE, 0},
        {u"abc", u"abd", TRUE, -1},       {u"ab", u"abc", FALSE, -1},     {u"", u"", FALSE, 0},
        {u"\u00e9t\u00e9", u"\u00c9T\u00c9", TRUE, 0},
        {u"\\Callback\\X", u"\\CALLBACK\\x", TRUE, 0},
    };
    for (const Case& c : cases) {
        UNICODE_STRING a = Us(c.a), b = Us(c.b);
        LONG r = RtlCompareUnicodeString(&a, &b, c.insensitive);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << kx::WideToUtf8(c.a) << " vs " << kx::WideToUtf8(c.b);
        EXPECT_EQ(RtlEqualUnicodeString(&a, &b, c.insensitive), c.sign == 0 ? TRUE : FALSE);
    }
}

TEST_F(RtlTest, CountedStringsNeedNoTerminator)
{
    const char16_t text[] = u"abcdef";
    UNICODE_STRING a{4, 4, const_cast<PWSTR>(text)};          // "ab"
    UNICODE_STRING b{4, 4, const_cast<PWSTR>(text + 3)};      // "de"
    UNICODE_STRING ab = Us(u"ab");
    EXPECT_TRUE(RtlEqualUnicodeString(&a, &ab, FALSE));
    EXPECT_LT(RtlCompareUnicodeString(&a, &b, FALSE), 0);
    UNICODE_STRING full = Us(text);
    EXPECT_TRUE(RtlPrefixUnicodeString(&a, &full, FALSE));
    EXPECT_FALSE(RtlPrefixUnicodeString(&full, &a, FALSE));
}

TEST_F(RtlTest, InitCreateAppendAndFree)
{
    UNICODE_STRING s = Us(u"Volume");
    EXPECT_EQ(s.Length, 12);
    EXPECT_EQ(s.MaximumLength, 14);
    UNICODE_STRING empty = Us(nullptr);
    EXPECT_EQ(empty.Length, 0);
    EXPECT_EQ(empty.Buffer, nullptr);

    UNICODE_STRING owned;
    ASSERT_TRUE(RtlCreateUnicodeString(&owned, u"Kelvanex"));
    EXPECT_EQ(owned.Length, 16);
    EXPECT_EQ(NtPoolOutstandingBlocksWithTag(Owner(), KX_POOL_TAG("Strg")), 1u);
    RtlFreeUnicodeString(&owned);
    EXPECT_EQ(owned.Buffer, nullptr);
    EXPECT_EQ(NtPoolOutstandingBlocksWithTag(Owner(), KX_POOL_TAG("Strg")), 0u);

    WCHAR buffer[8];
    UNICODE_STRING dst{0, sizeof(buffer), buffer};
    EXPECT_EQ(RtlAppendUnicodeToString(&dst, u"abc"), STATUS_SUCCESS);
    EXPECT_EQ(RtlAppendUnicodeToString(&dst, u"defg"), STATUS_SUCCESS);
    EXPECT_EQ(RtlAppendUnicodeToString(&dst, u"hi"), STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(std::u16string(dst.Buffer, dst.Length / 2), u"abcdefg");

    ANSI_STRING ansi;
    UNICODE_STRING src = Us(u"Mic \u00e9");
    ASSERT_EQ(RtlUnicodeStringToAnsiString(&ansi, &src, TRUE), STATUS_SUCCESS);
    EXPECT_EQ(std::string(ansi.Buffer, ansi.Length), "Mic \xe9");
    UNICODE_STRING back;
    ASSERT_EQ(RtlAnsiStringToUnicodeString(&back, &ansi, TRUE), STATUS_SUCCESS);
    EXPECT_TRUE(RtlEqualUnicodeString(&back, &src, FALSE));
    RtlFreeAnsiString(&ansi);
    RtlFreeUnicodeString(&back);
}

TEST_F(RtlTest, IntegersAndGuidsRoundTrip)
{
    WCHAR buffer[16];
    UNICODE_STRING s{0, sizeof(buffer), buffer};
    ASSERT_EQ(RtlIntegerToUnicodeString(48000, 10, &s), STATUS_SUCCESS);
    EXPECT_EQ(std::u16string(s.Buffer, s.Length / 2), u"48000");
    ULONG v = 0;
    UNICODE_STRING hex = Us(u"0x1F");
    EXPECT_EQ(RtlUnicodeStringToInteger(&hex, 0, &v), STATUS_SUCCESS);
    EXPECT_EQ(v, 31u);
    UNICODE_STRING tiny{0, 4, buffer};
    EXPECT_EQ(RtlIntegerToUnicodeString(12345, 10, &tiny), STATUS_BUFFER_OVERFLOW);

    const GUID g = {0x2ED7E5AC, 0x9763, 0x455D, {0x95, 0x95, 0xD8, 0xB5, 0x6F, 0x0A, 0xE4, 0x4D}};
    UNICODE_STRING text;
    ASSERT_EQ(RtlStringFromGUID(g, &text), STATUS_SUCCESS);
    EXPECT_EQ(std::u16string(text.Buffer, text.Length / 2), u"{2ED7E5AC-9763-455D-9595-D8B56F0AE44D}");
    GUID parsed{};
    EXPECT_EQ(RtlGUIDFromString(&text, &parsed), STATUS_SUCCESS);
    EXPECT_TRUE(IsEqualGUID(parsed, g));
    RtlFreeUnicodeString(&text);
    UNICODE_STRING bad = Us(u"{2ED7E5AC-9763-455D-9595-D8B56F0AE44}");
    EXPECT_EQ(RtlGUIDFromString(&bad, &parsed), STATUS_INVALID_PARAMETER);
}

TEST_F(RtlTest, BoundedFormattingReportsTruncation)
{
    WCHAR w[64];
    int dummy = 0;
    EXPECT_EQ(RtlStringCchPrintfW(w, 64, u"\\Callback\\StreamEngineAddr%p", &dummy), STATUS_SUCCESS);
    EXPECT_EQ(kx::WideLength(w), 26u + 16u);
    EXPECT_EQ(RtlStringCchPrintfW(w, 64, u"%s=%S %d %02d %x", u"Rate", "Hz", -5, 7, 0xBEEFu), STATUS_SUCCESS);
    EXPECT_EQ(std::u16string(w), u"Rate=Hz -5 07 beef");
    EXPECT_EQ(RtlStringCbPrintfW(w, 8 * sizeof(WCHAR), u"%s", u"0123456789"), STATUS_BUFFER_OVERFLOW);
    EXPECT_EQ(std::u16string(w), u"0123456");
    EXPECT_EQ(RtlStringCchPrintfW(w, 0, u"x"), STATUS_INVALID_PARAMETER);

    CHAR a[16];
    EXPECT_EQ(RtlStringCchPrintfA(a, sizeof(a), "%s %S", "Enter", u"Init"), STATUS_SUCCESS);
    EXPECT_STREQ(a, "Enter Init");
    EXPECT_EQ(RtlStringCchCopyW(w, 4, u"abcdef"), STATUS_BUFFER_OVERFLOW);
    EXPECT_EQ(std::u16string(w), u"abc");
    SIZE_T n = 0;
    EXPECT_EQ(RtlStringCchLengthW(u"abc", 4, &n), STATUS_SUCCESS);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(RtlStringCchLengthW(u"abc", 3, &n), STATUS_INVALID_PARAMETER);
}

TEST_F(RtlTest, DbgPrintLinesAreCaptured)
{
    DbgPrint("Enter %s\n", "CUSBStream10Render::SendStreamUrb");
    DbgPrint("Transfer Error ntStatus = %x, URB Status = %x", 0xC0000001u, 0x80000300u);
    KdPrint(("Leave %s ntStatus = %x\n", "CAdapter::Start", 0));
    ASSERT_EQ(DbgLogLineCount(), 3u);
    char line[128];
    ASSERT_TRUE(DbgLogGetLine(0, line, sizeof(line)));
    EXPECT_STREQ(line, "Enter CUSBStream10Render::SendStreamUrb");
    EXPECT_TRUE(DbgLogContains("ntStatus = c0000001, URB Status = 80000300"));
    EXPECT_EQ(DbgLogCount("ntStatus"), 2u);
    EXPECT_FALSE(DbgLogGetLine(3, line, sizeof(line)));
    DbgLogClear();
    EXPECT_EQ(DbgLogLineCount(), 0u);
}

TEST_F(RtlTest, ListEntryInlines)
{
    struct Node {
        int value;
        LIST_ENTRY link;
    } nodes[4] = {{0, {}}, {1, {}}, {2, {}}, {3, {}}};
    LIST_ENTRY head;
    InitializeListHead(&head);
    EXPECT_TRUE(IsListEmpty(&head));
    InsertTailList(&head, &nodes[1].link);
    InsertTailList(&head, &nodes[2].link);
    InsertHeadList(&head, &nodes[0].link);
    InsertTailList(&head, &nodes[3].link);
    int expect = 0;
    for (PLIST_ENTRY e = head.Flink; e != &head; e = e->Flink)
        EXPECT_EQ(CONTAINING_RECORD(e, Node, link)->value, expect++);
    EXPECT_EQ(expect, 4);
    EXPECT_FALSE(RemoveEntryList(&nodes[2].link));
    EXPECT_EQ(CONTAINING_RECORD(RemoveHeadList(&head), Node, link)->value, 0);
    EXPECT_EQ(CONTAINING_RECORD(RemoveTailList(&head), Node, link)->value, 3);
    EXPECT_TRUE(RemoveEntryList(&nodes[1].link));
    EXPECT_TRUE(IsListEmpty(&head));
}

TEST_F(RtlTest, SListIsLifoAndCountsDepth)
{
    SLIST_HEADER header;
    InitializeSListHead(&header);
    SLIST_ENTRY entries[3];
    EXPECT_EQ(InterlockedPushEntrySList(&header, &entries[0]), nullptr);
    EXPECT_EQ(InterlockedPushEntrySList(&header, &entries[1]), &entries[0]);
    EXPECT_EQ(InterlockedPushEntrySList(&header, &entries[2]), &entries[1]);
    EXPECT_EQ(QueryDepthSList(&header), 3);
    EXPECT_EQ(InterlockedPopEntrySList(&header), &entries[2]);
    EXPECT_EQ(QueryDepthSList(&header), 2);
    EXPECT_EQ(InterlockedFlushSList(&header), &entries[1]);
    EXPECT_EQ(QueryDepthSList(&header), 0);
    EXPECT_EQ(InterlockedPopEntrySList(&header), nullptr);
}

TEST_F(RtlTest, LookasideEntriesArePoolBlocksWithTheListTag)
{
    NPAGED_LOOKASIDE_LIST list;
    ExInitializeNPagedLookasideList(&list, nullptr, nullptr, 0, 48, KX_POOL_TAG("Urb "), 0);
    PVOID a = ExAllocateFromNPagedLookasideList(&list);
    PVOID b = ExAllocateFromNPagedLookasideList(&list);
    ASSERT_TRUE(a && b);
    SIZE_T size = 0;
    ULONG tag = 0;
    EXPECT_TRUE(NtPoolQueryBlock(a, &size, &tag));
    EXPECT_EQ(size, 48u);
    EXPECT_EQ(tag, KX_POOL_TAG("Urb "));
    ExFreeToNPagedLookasideList(&list, a);
    ExFreeToNPagedLookasideList(&list, a);  // a double free through the list is seen
    auto violations = TakeViolations();
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_EQ(violations[0].kind, NtViolationPoolDoubleFree);
    NtVerifierFailNthAllocation(1);
    EXPECT_EQ(ExAllocateFromNPagedLookasideList(&list), nullptr);
    ExFreeToNPagedLookasideList(&list, b);
    ExDeleteNPagedLookasideList(&list);
}

TEST_F(RtlTest, InterlockedOperationsReturnWhatWindowsReturns)
{
    LONG v = 5;
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 8), 9);
    EXPECT_EQ(v, 9);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(InterlockedExchangeAdd(&v, 4), 1);
    EXPECT_EQ(InterlockedOr(&v, 8), 5);
    EXPECT_EQ(v, 13);
    PVOID p = nullptr;
    int x;
    EXPECT_EQ(InterlockedCompareExchangePointer(&p, &x, nullptr), nullptr);
    EXPECT_EQ(p, &x);
}

TEST_F(RtlTest, VersionAnswersFollowTheSimulatedPc)
{
    EXPECT_TRUE(RtlIsNtDdiVersionAvailable(NTDDI_WINXP));
    EXPECT_TRUE(RtlIsNtDdiVersionAvailable(NTDDI_WIN10));
    NtSimSetOsVersion(5, 0, 2195);
    EXPECT_FALSE(RtlIsNtDdiVersionAvailable(NTDDI_WINXP));
    EXPECT_TRUE(RtlIsNtDdiVersionAvailable(NTDDI_WIN2K));
    RTL_OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    EXPECT_EQ(RtlGetVersion(&info), STATUS_SUCCESS);
    EXPECT_EQ(info.dwBuildNumber, 2195u);
}

}  // namespace
}  // namespace kx::nt::test
