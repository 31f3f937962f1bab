// Per-thread component-library initialisation and the text form of UUIDs.
#include "support/desktop.h"
#include "win32/objbase.h"
#include "win32/rpc.h"

#include <thread>

using namespace kx::win32;

namespace {

TEST(ComInitialization, CountsPerThreadAndRefusesASecondModel)
{
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
    EXPECT_EQ(ComInitializationCount(), 2);
    int other = -1;
    std::thread([&] {
        other = ComInitializationCount();
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        CoUninitialize();
    }).join();
    EXPECT_EQ(other, 0) << "another thread starts uninitialised";
    CoUninitialize();
    CoUninitialize();
    CoUninitialize();  // one too many does nothing
    EXPECT_EQ(ComInitializationCount(), 0);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK) << "a fresh start may pick the other model";
    CoUninitialize();
}

TEST(UuidText, ParsesTheBracelessFormAndRefusesEverythingElse)
{
    GUID g{};
    WCHAR good[] = u"2ed7e5ac-9763-455D-9595-d8b56f0ae44d";
    ASSERT_EQ(UuidFromStringW(good, &g), RPC_S_OK);
    const GUID expected = {0x2ED7E5AC, 0x9763, 0x455D, {0x95, 0x95, 0xD8, 0xB5, 0x6F, 0x0A, 0xE4, 0x4D}};
    EXPECT_TRUE(g == expected);

    const char16_t* bad[] = {
        u"{2ed7e5ac-9763-455d-9595-d8b56f0ae44d}",  // braces
        u"2ed7e5ac-9763-455d-9595-d8b56f0ae44",    // short
        u"2ed7e5ac-9763-455d-9595-d8b56f0ae44d0",  // long
        u"2ed7e5ac-9763-455d-95950d8b56f0ae44d",   // no hyphen
        u"2ed7e5ag-9763-455d-9595-d8b56f0ae44d",   // not hex
        u" 2ed7e5ac-9763-455d-9595-d8b56f0ae44d",  // a blank
        u"",
    };
    for (const char16_t* text : bad) {
        GUID kept = expected;
        std::u16string copy(text);
        EXPECT_EQ(UuidFromStringW(copy.data(), &kept), RPC_S_INVALID_STRING_UUID) << kx::WideToUtf8(text);
        EXPECT_TRUE(kept == expected) << "left alone";
    }
    GUID nil = expected;
    EXPECT_EQ(UuidFromStringW(nullptr, &nil), RPC_S_OK);
    EXPECT_TRUE(nil == GUID{});
}

}  // namespace
