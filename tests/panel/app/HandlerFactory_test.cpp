// The handler factory: the whole name table in its order, the built-in
// classes of this layer, and creators registered by the other libraries.
#include "app/BaseHandler.h"
#include "app/HandlerFactory.h"
#include "support/FakeLibraries.h"

#include <gtest/gtest.h>

using kx::apptest::Narrow;

namespace {

// Checks the two steps from a page name to a handler. HandlerClassOf maps the name to a class,
// trying exact words before contained ones, and CreateHandlerByName then calls the creator held
// for that class. A known class without a creator gives null, just as an unknown name does.
// Creators are registered for the whole process, so a test that adds one has to remove it again.
TEST(HandlerFactory, NamesFindTheirClassesExactWordsFirstThenContainedWords)
{
    using H = HandlerClass;
    // Several names may share one class, as with the quarter speaker and the speaker. The order of
    // matching shows in the AGC rows: "SomethingAGCElse" is found only because it contains "AGC".
    const std::pair<const char16_t*, HandlerClass> cases[] = {
        {u"MainWindow", H::MainHandler},
        {u"SpeakerQuarterEM", H::SpeakerEM},
        {u"HeadPhoneEM", H::HeadPhoneEM},
        {u"DesktopMicSamplingRate", H::MicInSamplingRate},
        {u"SpeakerQuarterHWEQ", H::SpeakerHWEQ},
        {u"HeadPhoneHWEQ", H::SpeakerHWEQ},
        {u"MicInAEC", H::MicInAEC},        // exact: never the AGC page
        {u"DesktopMicAEC", H::MicInAEC},
        {u"MicInAGC", H::AGC},
        {u"AGC", H::AGC},
        {u"SomethingAGCElse", H::AGC},
        {u"HeadPhoneZorvelSmartVolume", H::ZorvelSmartVol},
        {u"AnyZorvelVoiceClarity", H::ZorvelVoiceClarity},
        {u"SpeakerZevudedeDav", H::SpeakerZevudedeDav},
        {u"SpeakerQuarterZevudedeDav", H::SpeakerZevudedeDav},
        {u"HeadPhoneZevudedeDav", H::HeadPhoneZevudedeDav},
        {u"HeadPhoneZorvelCarolix", H::HeadPhoneKaraoke},
        {u"DesktopMicZorvelMagicVoice", H::MicInKaraoke},
        {u"SpeakerFlexBass", H::FlexBass},
        {u"DialogInfo", H::InfoDialog},
        {u"DialogInfo_DetailWindow", H::InfoDetailWindow},
        {u"DialogInfo_Legal", H::InfoDetailWindow},
        {u"Dialog_AddProFile", H::ProfileAddingDlg},
        {u"PanelDeviceList", H::PanelDeviceList},
        {u"PanelJackMenu", H::PanelJackMenu},
        {u"SpeakerDTSNeoPC", H::SpeakerDTSNeoPC},
    };
    for (const auto& [name, expected] : cases) {
        // Starts at a value no row expects, so a true result that leaves the output unwritten
        // still fails the comparison.
        HandlerClass found = H::Count;
        ASSERT_TRUE(HandlerClassOf(name, &found)) << Narrow(name);
        EXPECT_EQ(static_cast<int>(found), static_cast<int>(expected)) << Narrow(name);
    }
    // Matching respects case and knows only listed combinations: "agc" fails although "AGC" is
    // found, and "HeadPhoneFlexBass" fails although the speaker has that page.
    for (const char16_t* unknown : {u"agc", u"mainwindow", u"ZevudedeDav", u"SpeakerVol2", u"", u"HeadPhoneFlexBass"}) {
        HandlerClass found;
        EXPECT_FALSE(HandlerClassOf(unknown, &found)) << Narrow(unknown);
        EXPECT_EQ(CreateHandlerByName(unknown), nullptr);
    }
}

TEST(HandlerFactory, BuiltInClassesAreMadeAndOthersOnceTheirLibraryRegistersThem)
{
    const std::pair<const char16_t*, const char*> builtIn[] = {
        {u"PanelDeviceList", "PanelDeviceListHandler"},
        {u"PanelJackMenu", "PanelJackMenuHandler"},
        {u"MicInAGC", "AGCHandler"},
    };
    for (const auto& [name, handlerName] : builtIn) {
        IHandler* handler = CreateHandlerByName(name);
        ASSERT_NE(handler, nullptr) << Narrow(name);
        EXPECT_EQ(Narrow(handler->GetName()), handlerName);
        // The caller owns the handler it is given and has to release it.
        handler->Release();
    }
    EXPECT_EQ(CreateHandlerByName(u"SpeakerEQ"), nullptr) << "its page is not part of this program yet";

    // The smallest handler that can be recognised: only its name differs from the base class.
    struct CEqPage : public CBaseHandler {
        CEqPage() : CBaseHandler(u"SpeakerEQHandler") {}
    };
    // Registration alone changes the answer for "SpeakerEQ"; the name table is not touched.
    RegisterHandlerCreator(HandlerClass::SpeakerEQ, MakeHandler<CEqPage>);
    IHandler* page = CreateHandlerByName(u"SpeakerEQ");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Narrow(page->GetName()), "SpeakerEQHandler");
    page->Release();
    // A null creator undoes the registration. Left in place, it would make the null check above
    // fail if the test ran again in the same process.
    RegisterHandlerCreator(HandlerClass::SpeakerEQ, nullptr);
    EXPECT_EQ(CreateHandlerByName(u"SpeakerEQ"), nullptr);
}

}  // namespace
