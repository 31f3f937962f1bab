// The device access's property workers and wrappers: result codes with and
// without the library, a current device or a record; value conversion;
// sizes; app-local names; construction and release.
#include "support/AppTestSupport.h"

#include "app/EndpointNames.h"
#include "win32/sim.h"

#include <cstring>

using namespace kx::apptest;

namespace {

class DeviceAccess : public DeviceAccessTest {};

// Every property wrapper, called with an integer value.

int Probe(IDriverInstance& d, int which)
{
    // One integer serves as source for the writes and target for the reads. It is reset on each
    // call, so no read influences the next probe.
    LONG v = 1;
    // The numbers match the positions in kWrapperNames and in each case's expected array: 0 to 2
    // write, 3 to 7 read. A new wrapper has to be added at the same place in all three.
    switch (which) {
    case 0: return d.SetProperty(u"X", &v, 1, 0, nullptr, 0, 0);
    case 1: return d.SetPropertyByType(kEndpointSpeaker, u"X", &v, 1, 0, nullptr, 0, 0);
    case 2: return d.SetRenderProperty(u"X", &v, 1, 0, nullptr, 0, 0);
    case 3: return d.GetProperty(u"X", &v, 1, 0, nullptr, 0, 0, 0, 0);
    case 4: return d.GetPropertyByType(kEndpointSpeaker, u"X", &v, 1, 0, nullptr, 0, 0, 0, 0);
    case 5: return d.GetRenderProperty(u"X", &v, 1, 0, nullptr, 0, 0, 0, 0);
    case 6: return d.GetDefaultRenderProperty(u"X", &v, 1, 0, nullptr, 0, 0, 0, 0);
    case 7: return d.GetDefaultCaptureProperty(u"X", &v, 1, 0, nullptr, 0, 0, 0, 0);
    }
    // No case expects this value, so an index without a branch fails visibly.
    return -99;
}
constexpr const char* kWrapperNames[] = {"SetProperty",        "SetPropertyByType",        "SetRenderProperty",
                                         "GetProperty",        "GetPropertyByType",        "GetRenderProperty",
                                         "GetDefaultRenderProperty", "GetDefaultCaptureProperty"};

TEST_F(DeviceAccess, EveryWrapperAnswersItsCodeWithAndWithoutLibraryDeviceAndRecord)
{
    struct Case {
        const char* situation;
        // A plain function pointer, which the lambdas below convert to only because they capture
        // nothing; each gets the library as its argument.
        void (*setUp)(FakeConfigLibrary& config);
        // One result for each wrapper number, in the order the comment below lists them.
        int expected[8];
    } cases[] = {
        // SetProperty, ByType, Render, GetProperty, ByType, Render, DefaultRender, DefaultCapture
        {"no library", [](FakeConfigLibrary& c) { c.Uninstall(); }, {100, 100, 100, -1, -1, 100, 100, 100}},
        {"library without PropertyControl (nothing can be probed)",
         [](FakeConfigLibrary& c) {
             // The export is left out before Install, so that the installed library lacks it. The
             // active speaker added next then makes no difference: the results equal those without
             // a library.
             c.LeaveOut("PropertyControl");
             c.Install();
             c.AddEndpoint(kEndpointSpeaker, kStateActive);
         },
         {100, 100, 100, -1, -1, 100, 100, 100}},
        {"no devices", [](FakeConfigLibrary&) {}, {100, 100, 100, -1, -1, 100, 100, 100}},
        {"the default speaker, the library refusing X",
         [](FakeConfigLibrary& c) {
             // AddEndpoint runs first and its id goes straight into SetValue, which makes this
             // speaker the default and so the current device.
             c.SetValue(c.AddEndpoint(kEndpointSpeaker, kStateActive), u"DefaultDeviceControl", u"1");
             // A result that the device access does not produce by itself in these cases. Where it
             // appears, the request reached the library and its code was passed on unchanged; 100
             // and -1 mean it was turned down earlier.
             c.SetResult(u"X", 0x4242);
         },
         {0x4242, 0x4242, 0x4242, 0x4242, 0x4242, 0x4242, 0x4242, 100}},
        {"a speaker that is no default, so no current device",
         [](FakeConfigLibrary& c) {
             // Splits the wrappers in two: those that look up a record by type or by direction get
             // through with 0x4242, while those that need the current or a default device answer
             // 100, or -1 for GetProperty.
             c.AddEndpoint(kEndpointSpeaker, kStateActive);
             c.SetResult(u"X", 0x4242);
         },
         // A write on a given record works without a current device.
         {100, 0x4242, 0x4242, -1, 0x4242, 0x4242, 100, 100}},
        {"an unplugged speaker only",
         [](FakeConfigLibrary& c) {
             // A record exists, but it is not active, so the answers equal those with no device at
             // all.
             c.AddEndpoint(kEndpointSpeaker, kStateUnplugged);
             c.SetResult(u"X", 0x4242);
         },
         {100, 100, 100, -1, -1, 100, 100, 100}},
    };
    for (const Case& c : cases) {
        // Installed before setUp, which may take the library away again or change it. Stop at the
        // end of the round keeps one case's device access from running into the next.
        config.Install();
        c.setUp(config);
        IDriverInstance& d = StartWithDevices();
        for (int w = 0; w < 8; ++w)
            EXPECT_EQ(Probe(d, w), c.expected[w]) << c.situation << ": " << kWrapperNames[w];
        // Entry 1, the write by type, gives 0x4242 exactly where an active speaker record exists,
        // so it doubles as the expected readiness. The speaker that is no default counts as ready
        // although there is no current device.
        EXPECT_EQ(d.IsReady(), c.expected[1] == 0x4242 ? 1 : 0) << c.situation << ": ready with an active record";
        Stop();
    }
}

TEST_F(DeviceAccess, ReadsConvertTheLibrarysTextByValueType)
{
    const LONG id = config.AddEndpoint(kEndpointSpeaker, kStateActive);
    config.SetValue(id, u"DefaultDeviceControl", u"1");
    IDriverInstance& d = StartWithDevices();
    // Leading blanks are skipped and parsing ends at the first character that does not fit:
    // "12abc" gives 12, "x9" gives 0 and "-2.5e1z" gives -25. An empty text gives 0 and is no
    // error.
    struct Case {
        const char16_t* text;
        int type;
        LONG integer;
        float real;
    } cases[] = {
        {u"12abc", 0, 12, 0}, {u"12abc", 1, 12, 0}, {u"", 1, 0, 0},       {u"  -7", 0, -7, 0},
        {u"x9", 1, 0, 0},     {u"0.5", 2, 0, 0.5f}, {u"-2.5e1z", 2, 0, -25.0f}, {u"", 2, 0, 0.0f},
    };
    for (const Case& c : cases) {
        config.SetValue(id, u"Value", c.text);
        if (c.type == kValueFloat) {
            // Starts at a value no case expects, so that a result of 0 proves the variable was
            // written.
            float f = 99.0f;
            ASSERT_EQ(d.GetProperty(u"Value", &f, c.type, 0, nullptr, 0, 0, 0, 0), 0);
            EXPECT_EQ(f, c.real) << Narrow(c.text);
        } else {
            LONG v = 99;
            ASSERT_EQ(d.GetProperty(u"Value", &v, c.type, 0, nullptr, 0, 0, 0, 0), 0);
            EXPECT_EQ(v, c.integer) << Narrow(c.text);
        }
    }
    // A text arrives zero-padded to the caller's size and always terminated.
    config.SetValue(id, u"Name", u"abcdef");
    // Room for three characters and the terminator, so "abcdef" must arrive as "abc".
    WCHAR text[4];
    // Filled with nonzero bytes, so that a missing terminator would show instead of being hidden
    // by a zero that was there by chance.
    std::memset(text, 0x55, sizeof(text));
    ASSERT_EQ(d.GetProperty(u"Name", text, kValueText, sizeof(text), nullptr, 0, 0, 0, 0), 0);
    EXPECT_EQ(std::u16string(text), u"abc");
    WCHAR wide[8];
    std::memset(wide, 0x55, sizeof(wide));
    ASSERT_EQ(d.GetProperty(u"Name", wide, kValueText, sizeof(wide), nullptr, 0, 0, 0, 0), 0);
    EXPECT_EQ(std::u16string(wide), u"abcdef");
    // The six letters end at index 5 and the terminator sits at 6. A zero at 7 shows that the rest
    // of the buffer was cleared as well.
    EXPECT_EQ(wide[7], 0);
    // A two-byte integer read fills only two bytes.
    LONG narrow = 0x7F7F7F7F;
    config.SetValue(id, u"Value", u"2");
    ASSERT_EQ(d.GetProperty(u"Value", &narrow, kValueInteger1, 2, nullptr, 0, 0, 0, 0), 0);
    // The low two bytes become 0x0002 and the high two keep 0x7F7F, as the low bytes come first in
    // memory.
    EXPECT_EQ(narrow, 0x7F7F0002);
}

TEST_F(DeviceAccess, AFailedReadLeavesTheCallersValueAndExtraAndTheExtraIsCopiedBackOnSuccess)
{
    const LONG id = config.AddEndpoint(kEndpointSpeaker, kStateActive);
    config.SetValue(id, u"DefaultDeviceControl", u"1");
    // Simulates a request that reads its extra data and answers through the same buffer: 3 goes in
    // and 30 comes back, while the value text "7" is converted to the integer 7.
    config.SetProperty(u"Swap", [](const DeviceKey&, WCHAR* value, BYTE* extra, bool) {
        LONG in = 0;
        std::memcpy(&in, extra, 4);
        const LONG out = in * 10;
        std::memcpy(extra, &out, 4);
        value[0] = u'7';
        return 0;
    });
    IDriverInstance& d = StartWithDevices();
    LONG value = 5, extra = 3;
    // The cast is needed because the literal does not fit a signed int, while the wrapper returns
    // one. The failed read must leave both 5 and 3 in place, although the extra was handed over as
    // input.
    EXPECT_EQ(d.GetProperty(u"Missing", &value, 1, 0, &extra, 1, 0, 0, 0), static_cast<int>(0x80070490u));
    EXPECT_EQ(value, 5);
    EXPECT_EQ(extra, 3);
    EXPECT_EQ(d.GetProperty(u"Swap", &value, 1, 0, &extra, 1, 0, 0, 0), 0);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(extra, 30) << "the extra is an input and an output of the request";
}

TEST_F(DeviceAccess, SizesAboveTheBufferAreRefusedBeforeAnythingIsCopied)
{
    const LONG id = config.AddEndpoint(kEndpointSpeaker, kStateActive);
    config.SetValue(id, u"DefaultDeviceControl", u"1");
    IDriverInstance& d = StartWithDevices();
    // Larger than the 1025 bytes offered below, so those sizes are refused for exceeding the limit
    // and not for lack of memory behind the pointer.
    std::vector<BYTE> big(2048, 0x11);
    const int refused = static_cast<int>(E_INVALIDARG);
    EXPECT_EQ(d.SetProperty(u"A", big.data(), kValueText, 1025, nullptr, 0, 0), refused);
    // The value's size is fine here and only the extra's is too large: each of the two is checked
    // by itself.
    EXPECT_EQ(d.SetProperty(u"A", big.data(), kValueInteger, 4, big.data(), kValueRecord, 1025), refused);
    // A negative size has to be caught separately, since it would pass a test against the upper
    // limit alone.
    EXPECT_EQ(d.SetProperty(u"A", big.data(), kValueInteger, -1, nullptr, 0, 0), refused);
    EXPECT_EQ(d.GetProperty(u"A", big.data(), kValueText, 1025, nullptr, 0, 0, 0, 0), refused);
    // 4096 is more than the test's own array holds, so the size must be checked before any byte is
    // moved.
    EXPECT_EQ(d.GetProperty(u"A", big.data(), kValueText, 8, big.data(), kValueRecord, 4096, 0, 0), refused);
    EXPECT_TRUE(config.Calls().empty()) << "nothing reached the library";
    EXPECT_EQ(big[1500], 0x11);
    // The limit itself is allowed. This call does reach the library, which is why it comes after
    // the check that no call was made.
    EXPECT_EQ(d.SetProperty(u"A", big.data(), kValueText, 1024, nullptr, 0, 0), 0) << "1024 bytes fit";
}

TEST_F(DeviceAccess, AppLocalNamesNeverReachTheLibraryAndASingleUnderscoreDoes)
{
    const LONG id = config.AddEndpoint(kEndpointSpeaker, kStateActive);
    config.SetValue(id, u"DefaultDeviceControl", u"1");
    IDriverInstance& d = StartWithDevices();
    const LONG zero = 0;
    // A leading "__" keeps the request inside the application. The speaker knows this name, so the
    // write succeeds and the 0 can be read back.
    EXPECT_EQ(d.SetProperty(u"__FrontBalance", &zero, kValueInteger, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(ReadInteger(d, u"__FrontBalance"), 0);
    // An unknown name with that prefix is an error of its own, -1, and is not passed on to the
    // library as a second try.
    EXPECT_EQ(d.SetProperty(u"__Nothing", &zero, kValueInteger, 0, nullptr, 0, 0), -1);
    int result = 0;
    ReadInteger(d, u"__Nothing", &result);
    EXPECT_EQ(result, -1);
    // Has to be checked before the next write, which is meant to reach the library.
    EXPECT_TRUE(config.Calls().empty());
    d.SetProperty(u"_Single", &zero, kValueInteger, 0, nullptr, 0, 0);
    EXPECT_EQ(config.Calls(), std::vector<std::string>{"set 1 _Single 0"});
}

TEST_F(DeviceAccess, AWriteIsStoredInTheCacheAndStampsTheLastSetTime)
{
    const LONG id = config.AddEndpoint(kEndpointSpeaker, kStateActive);
    config.SetValue(id, u"DefaultDeviceControl", u"1");
    IDriverInstance& d = StartWithDevices();
    // No write has happened yet, so the time is 0.
    EXPECT_EQ(d.GetLastSetTime(), 0u);
    // Moves the simulated clock, so that the stamp expected below differs clearly from the initial
    // 0.
    kx::win32::AdvanceClock(1500);
    const LONG on = 1;
    ASSERT_EQ(d.SetProperty(u"Enable_EQ_GFX", &on, kValueInteger1, 0, nullptr, 0, 0), 0);
    // Equality holds because the simulated clock does not move on between the write and this
    // comparison.
    EXPECT_EQ(d.GetLastSetTime(), GetTickCount());
    EXPECT_GE(d.GetLastSetTime(), 1500u);
    LONG cached = 0;
    // The final argument 1 asks for the cached value, where the other reads in these tests pass 0
    // and go to the library.
    EXPECT_EQ(d.GetProperty(u"Enable_EQ_GFX", &cached, kValueInteger1, 0, nullptr, 0, 0, 0, 1), 0);
    EXPECT_EQ(cached, 1);
    EXPECT_EQ(config.Calls("get").size(), 0u) << "answered from the cache";
    // A name that was never written answers 1, which tells a cache miss apart from success, 0.
    EXPECT_EQ(d.GetProperty(u"Never", &cached, kValueInteger1, 0, nullptr, 0, 0, 0, 1), 1) << "a miss";
}

TEST_F(DeviceAccess, ConstructionInitialisesWithTheInterfaceClassOrElsePlainlyAndReleaseUnwinds)
{
    Start();
    // The log holds the number in decimal, hence the conversion. Being the only entry, it also
    // shows that the plain initialisation was not tried as well.
    EXPECT_EQ(config.Calls(), std::vector<std::string>{"ConfLibInitWithGUID " + std::to_string(0x2ED7E5ACu)});
    Stop();
    EXPECT_EQ(config.Calls().back(), "ConfLibUnInit");
    EXPECT_EQ(hid.closes, 1) << "the HID library is closed first";

    // With this export missing, the start has to fall back to ConfLibInit. The library is
    // installed again so that the omission applies to the next Start.
    config.LeaveOut("ConfLibInitWithGUID");
    config.Install();
    Start();
    EXPECT_EQ(config.Calls(), std::vector<std::string>{"ConfLibInit"});
    Stop();

    // The pre-Vista library path: nothing is registered there under another
    // name, so check that the file name alone is what loads.
    services.vista = FALSE;
    config.Install();
    Start();
    EXPECT_FALSE(config.Calls().empty());
}

}  // namespace
