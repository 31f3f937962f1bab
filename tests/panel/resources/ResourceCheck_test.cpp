// The resource check over the program folder the build lays out: the
// shipped folder is clean, and each kind of fault the check exists for is
// found when one file of a copy is broken.
#include "resources/ResourceCheck.h"
#include "support/ProgramFolderCopy.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using mornvale::resources::CheckProgramFolder;
using mornvale::resources::CResourceReport;
using mornvale::resources::ListFiles;
using kx::test::kProgramFolder;
using kx::test::ProgramFolderCopy;

// Runs the resource check once on the untouched folder, which must give an empty report, and then
// once for each entry of kBreakages. Every entry becomes a test of its own: BrokenFolder makes a
// ProgramFolderCopy, the entry's apply function breaks one thing in it, CheckProgramFolder reads
// the folder and the report must contain the entry's expected words. The check is given the same
// kProgramFolder path in both tests, so the copy has to exist before the check runs and stay alive
// until it is done. The file counts in the first test keep an empty or misplaced folder from
// passing as a clean one.
TEST(ResourceCheck, LaidOutFolderIsClean)
{
    kx::test::UseLaidOutPc();
    // The check really read the folder: the skin, pages, menus, languages.
    EXPECT_GT(ListFiles(kProgramFolder, u"Skin\\Mornvale", u".cml").size(), 100u);
    EXPECT_GT(ListFiles(kProgramFolder, u"Skin\\Mornvale", u".png").size(), 200u);
    // An exact count, one for each speaker test sound that TestSounds_test.cpp names; adding or
    // dropping a sound changes both places.
    EXPECT_EQ(ListFiles(kProgramFolder, u"sound", u".wav").size(), 8u);
    EXPECT_GE(ListFiles(kProgramFolder, u"lang", u"common.xaml").size(), 2u);
    const CResourceReport report = CheckProgramFolder(kProgramFolder);
    EXPECT_TRUE(report.Empty()) << report.Text();
}

// One row of the table: what names the test, apply does the damage and tells whether it took hold,
// and expected is searched for in the whole report text.
struct Breakage {
    const char* what;
    // The copy arrives as const, so the generic lambdas below deduce a const type for auto& and
    // can call only the copy's const methods.
    std::function<bool(const ProgramFolderCopy&)> apply;
    const char* expected;  // part of a report line
};

// The result is passed on, so a shipped file that no longer holds the text from fails the test as
// a breakage that did not apply, and not as a fault the check overlooked.
bool ReplaceIn(const ProgramFolderCopy& pc, const char* file, const char* from, const char* to)
{
    return pc.Replace(file, from, to);
}

// Paths given to the copy use forward slashes and start at the program folder, while the report
// writes skin paths with backslashes, as in Main\Logo_Over.png.
const char kMain[] = "Skin/Mornvale/MainWindow.cml";
const char kEnglish[] = "lang/en-US/common.xaml";

// One second of silence, 16-bit mono, at the rate.
std::string SilentWave(uint32_t rate)
{
    std::string w;
    // Writes the lowest byte first, as RIFF files need: put(48000, 4) gives 80 BB 00 00 in hex.
    auto put = [&w](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            w.push_back(static_cast<char>(v >> (8 * i)));
    };
    // Two bytes a sample for one second: 96000 bytes at a rate of 48000.
    const uint32_t data = rate * 2;
    // The header is 44 bytes long, and the RIFF size leaves out its own first 8, hence 36 + data:
    // 96036 for 96000 bytes of samples. The commas are operators that run left to right, so the
    // fields land in the order written: PCM, one channel, then the rate.
    w += "RIFF", put(36 + data, 4), w += "WAVEfmt ", put(16, 4), put(1, 2), put(1, 2), put(rate, 4);
    // Bytes a second, bytes a sample frame and bits a sample must agree with each other (rate * 2,
    // 2, 16), so that the sound at 48000 is refused for its silence and not for its format.
    put(rate * 2, 4), put(2, 2), put(16, 2), w += "data", put(data, 4);
    w.append(data, '\0');
    return w;
}

// A row must break one thing and leave the rest readable, because the check has to get as far as
// the fault. The text to replace has to match the shipped file letter for letter, so editing a
// shipped file may mean editing its row here. Expected texts often stop before a measured width,
// which keeps them free of font details. Rows that only remove or write a file return true without
// a test of their own.
const Breakage kBreakages[] = {
    {"a picture goes", [](auto& pc) { pc.Remove("Skin/Mornvale/Main/Logo_Over.png"); return true; },
     "picture does not load: Main\\Logo_Over.png"},
    {"an attribute no element takes",
     [](auto& pc) { return ReplaceIn(pc, kMain, "<Button Name=\"BtnClose\"", "<Button Bogus=\"1\" Name=\"BtnClose\""); },
     "<Button BtnClose> takes no Bogus"},
    {"a tag no element has",
     [](auto& pc) { return ReplaceIn(pc, kMain, "<Button Name=\"BtnInfo\"", "<Buton Name=\"BtnInfo\""); },
     "<Buton BtnInfo> is no element's tag"},
    {"a style no dictionary holds",
     [](auto& pc) { return ReplaceIn(pc, kMain, "Style=\"Title\"", "Style=\"Headline\""); },
     "style Headline is in no dictionary serving it"},
    {"a keyed style of another tag's dictionary",
     [](auto& pc) { return ReplaceIn(pc, kMain, "<TextBlock Name=\"TitleText\" Style=\"Title\"", "<TextBlock Name=\"TitleText\" Style=\"Switch\""); },
     "style Switch is in no dictionary serving it"},
    {"a dictionary that serves a tag before its own",
     [](auto& pc) {
         // Moves Button.cml behind RepeatButton.cml in two steps, and both must take hold: without
         // the removal the first entry would still stand in its right place. RadioButton.cml,
         // which also serves <Button>, is then the one reported for coming too early.
         return ReplaceIn(pc, "Skin/Mornvale/DesignDictResource.cml", "<ResourceDictionary Source=\"Style\\Button.cml\" />", "") &&
                ReplaceIn(pc, "Skin/Mornvale/DesignDictResource.cml", "<ResourceDictionary Source=\"Style\\RepeatButton.cml\" />",
                          "<ResourceDictionary Source=\"Style\\RepeatButton.cml\" /><ResourceDictionary Source=\"Style\\Button.cml\" />");
     },
     "RadioButton.cml: serves <Button> before that tag's own dictionary"},
    {"ticks in an implicit style",
     [](auto& pc) { return ReplaceIn(pc, "Skin/Mornvale/Style/Slider.cml", "<Slider>", "<Slider>\n  <Setter Property=\"Ticks\" Value=\"0,50\" />"); },
     "implicit Ticks append"},
    {"a setter out of order",
     [](auto& pc) { return ReplaceIn(pc, "Skin/Mornvale/Style/Image.cml", "<Image />", "<Image><Setter Value=\"1\" Property=\"Opacity\" /></Image>"); },
     "not a setter of Property then Value"},
    {"more than 64 attributes",
     [](auto& pc) {
         // Adds 60 attributes to the 10 the button has already, which makes the 70 in the expected
         // text and passes the limit of 64. Repeated names count one by one, so the same Tag will
         // do for all of them.
         std::string many;
         for (int i = 0; i < 60; ++i)
             many += " Tag=\"" + std::to_string(i) + "\"";
         // Calls the copy directly because the new text is a std::string, while ReplaceIn takes
         // only character pointers.
         return pc.Replace(kMain, "<Button Name=\"BtnSetting\"", "<Button" + many + " Name=\"BtnSetting\"");
     },
     "<Button> holds 70 attributes"},
    {"a file that does not parse",
     [](auto& pc) { return ReplaceIn(pc, "Skin/Mornvale/apoHDMIVol.cml", "<Canvas Name=\"HDMIVol\"", "<Canvas Name=HDMIVol"); },
     "apoHDMIVol.cml: does not parse"},
    {"a shape sized after its gradient",
     [](auto& pc) {
         // Puts a whole new shape in front of the Embed and then repeats the Embed's opening, so
         // the element that served as the anchor stays as it was. What matters is the order of
         // attributes: Gradient.StartPoint stands before Width and Height.
         return ReplaceIn(pc, kMain, "<Embed Name=\"FrameContent\"",
                          "<Shape Name=\"Bar\" Fill=\"Gradient\" Gradient.StartPoint=\"0,0\" Width=\"10\" Height=\"4\" />"
                          "<Embed Name=\"FrameContent\"");
     },
     "<Shape Bar> sets its size after its gradient points"},
    {"a page title too long for its control",
     [](auto& pc) {
         // The angle brackets pin the replacement to an element's whole text, so a longer text
         // that merely contains these words is not hit.
         return ReplaceIn(pc, kEnglish, ">Headphone virtualiser<", ">Headphone virtualiser of the headphones<");
     },
     "text PageTitle (ml_Panel_DolbyHPVS) in en-US is"},
    {"a title too long only in the second locale",
     [](auto& pc) {
         // Adds the long text just before the closing tag and leaves the English file alone, so
         // only a check that measures each locale can find it.
         return ReplaceIn(pc, "lang/de-DE/common.xaml", "</ResourceDictionary>",
                          "  <sys:String x:Key=\"ml_Panel_Vol\">Lautst\u00e4rke der Lautsprecher und der Kopfh\u00f6rer</sys:String>\n"
                          "</ResourceDictionary>");
     },
     "text PageTitle (ml_Panel_Vol) in de-DE is"},
    {"a switch label too long",
     [](auto& pc) { return ReplaceIn(pc, kEnglish, ">Auto volume<", ">Smart volume control<"); },
     "text EnableSmartVolLabel (ml_Main_SmartVolume) in en-US is"},
    {"a literal text wider than its indicator column",
     [](auto& pc) { return ReplaceIn(pc, kMain, "Text=\"Int\"", "Text=\"Interactive\""); },
     "text Interactive (Interactive) in en-US is"},
    {"a button text that wraps past its height",
     [](auto& pc) { return ReplaceIn(pc, kEnglish, ">Personal<", ">User defined<"); },
     "text BtnUserDefine (ml_EQ_UserDefine) in en-US wraps to"},
    {"a button word wider than its caption only in the second locale",
     [](auto& pc) { return ReplaceIn(pc, "lang/de-DE/common.xaml", ">Anwenden<", ">\u00dcbernehmen<"); },
     "text Apply (ml_Common_Apply) in de-DE has a word"},
    {"a combo box item wider than its label",
     [](auto& pc) { return ReplaceIn(pc, kEnglish, ">Small speakers<", ">Small bookshelf speakers<"); },
     "text Size0 (ml_FlexBass_Size0) in en-US is"},
    {"a menu item wider than its menu",
     [](auto& pc) { return ReplaceIn(pc, kEnglish, ">Open Mornvale<", ">Open the Mornvale audio panel window<"); },
     "text OpenMainWnd (ml_Tray_Open) in en-US is"},
    {"a control of the wrong kind",
     [](auto& pc) { return ReplaceIn(pc, kMain, "<CheckBox Name=\"SpeakerMute\"", "<Button Name=\"SpeakerMute\""); },
     "SpeakerMute is a Button, not a CheckBox"},
    {"a control that is missing",
     [](auto& pc) { return ReplaceIn(pc, kMain, "Name=\"BtnASIO\"", "Name=\"BtnAsio\""); },
     "MainWindow.cml: has no Button BtnASIO"},
    {"a page a jack menu offers",
     [](auto& pc) { pc.Remove("Skin/Mornvale/apoHeadPhoneZorvelCarolix.cml"); return true; },
     "apoHeadPhoneZorvelCarolix.cml: missing (panel HeadPhoneZorvelCarolix)"},
    {"a page named unlike its file",
     [](auto& pc) { return ReplaceIn(pc, "Skin/Mornvale/apoLineInAGC.cml", "Name=\"LineInAGC\"", "Name=\"LineInAgc\""); },
     "apoLineInAGC.cml: root is named LineInAgc"},
    {"a dialog named unlike its file",
     [](auto& pc) { return ReplaceIn(pc, "Skin/Mornvale/DialogInfo_Legal.cml", "<Window Name=\"DialogInfo_Legal\"", "<Window Name=\"DialogLegal\""); },
     "DialogInfo_Legal.cml: root window is named DialogLegal"},
    {"a logo shown from the start",
     [](auto& pc) {
         // Takes the attribute away and does not set it to another value: the check wants Hidden
         // written out and reports its absence as unset. The Source in the search text picks out
         // this one picture.
         return ReplaceIn(pc, "Skin/Mornvale/DialogInfo.cml", "Source=\"Info\\LogoTonal.png\" Visibility=\"Hidden\"",
                          "Source=\"Info\\LogoTonal.png\"");
     },
     "LogoTonal Visibility is unset"},
    {"a listen switch naming no endpoint",
     [](auto& pc) { return ReplaceIn(pc, "Skin/Mornvale/apoLineInVol.cml", "Tag=\"LineIn\"", "Tag=\"Line In\""); },
     "ListenToDevice Tag is \"Line In\", wants \"LineIn\""},
    {"an address that is not https",
     [](auto& pc) { return ReplaceIn(pc, kMain, "Tag=\"https://", "Tag=\"http://"); },
     "BtnMainLogo Tag is \"http://"},
    {"rate places out of order",
     [](auto& pc) {
         // Only Top changes, from 66 to 162. The report names Canvas48000, where the order is
         // found broken, and not the canvas that was moved.
         return ReplaceIn(pc, "Skin/Mornvale/apoHDMISamplingRate.cml", "Name=\"Canvas96000\" Left=\"140\" Top=\"66\"",
                          "Name=\"Canvas96000\" Left=\"140\" Top=\"162\"");
     },
     "rate canvas Canvas48000 is out of the places' order"},
    {"a key without an English text",
     [](auto& pc) { return ReplaceIn(pc, kEnglish, "x:Key=\"ml_Main_ASIO\"", "x:Key=\"ml_Main_ASIO_gone\""); },
     "ml_Main_ASIO has no English text"},
    {"two control texts alike",
     [](auto& pc) { return ReplaceIn(pc, kEnglish, "Master volume of every output", "Mute every output"); },
     "ml_Main_MasterMute and ml_Main_MasterVolume share their text"},
    {"a program message without text",
     [](auto& pc) { return ReplaceIn(pc, kEnglish, "x:Key=\"ml_PanelProfile_SaveError\"", "x:Key=\"ml_PanelProfile_SaveErr\""); },
     "ml_PanelProfile_SaveError has no English text"},
    {"a range message without its limits",
     [](auto& pc) { return ReplaceIn(pc, kEnglish, "{1:F2} dB for the headphones", "the limit for the headphones"); },
     "ml_HeadPhoneVol_VoldB_Range_Error lacks {0:F2} or {1:F2}"},
    {"a description before its language's name",
     [](auto& pc) {
         // Takes LanguageName out and puts it back as the last entry. The key is still there after
         // both steps, so the fault is its place and not its absence.
         return ReplaceIn(pc, "lang/de-DE/common.xaml", "<sys:String x:Key=\"LanguageName\">de-DE</sys:String>", "") &&
                ReplaceIn(pc, "lang/de-DE/common.xaml", "</ResourceDictionary>", "<sys:String x:Key=\"LanguageName\">de-DE</sys:String></ResourceDictionary>");
     },
     "LanguageDescription comes before LanguageName"},
    {"an entry of another form",
     [](auto& pc) { return ReplaceIn(pc, kEnglish, "<sys:String x:Key=\"ml_Main_GX\">", "<sys:String Key=\"ml_Main_GX\">"); },
     "is not <sys:String x:Key=...>"},
    {"a factory entry without its settings",
     [](auto& pc) { pc.Remove("profile/default/Movie.profile"); return true; },
     "Movie.cml: has no .profile beside it"},
    {"a profile property short of its attributes",
     [](auto& pc) { return ReplaceIn(pc, "profile/default/Game.profile", " ArgsType=\"\"", ""); },
     "lacks its six attributes"},
    {"a profile key its page does not have",
     [](auto& pc) { return ReplaceIn(pc, "profile/default/Music.profile", "Name=\"EQ_Slider3\"", "Name=\"EQ_Slider11\""); },
     "EQ_Slider11 is no setting of the page SpeakerEQ"},
    {"a page its endpoint does not have",
     [](auto& pc) { return ReplaceIn(pc, "FactoryDefault.xml", "Name=\"HeadPhoneEQ\"", "Name=\"HeadPhoneFlexBass\""); },
     "Enable_EQ_GFX is no setting of the page HeadPhoneFlexBass"},
    {"a profile value outside its range",
     [](auto& pc) {
         // The shipped 2 is the upper end of the accepted range 0..2 and passes; 60 lies well
         // beyond it.
         return ReplaceIn(pc, "profile/default/Movie.profile", "Name=\"RFX_ROOMSIZE\" Value=\"2\"",
                          "Name=\"RFX_ROOMSIZE\" Value=\"60\"");
     },
     "RFX_ROOMSIZE = 60 is outside the range the library accepts, 0..2 (SpeakerEM)"},
    {"a profile value that is no whole number",
     [](auto& pc) {
         // A value can be a proper number and still be refused: 1.5 fails for its fraction, which
         // is reported apart from the range.
         return ReplaceIn(pc, "FactoryDefault.xml", "Name=\"RFX_ENVIRONMENT\" Value=\"1\"",
                          "Name=\"RFX_ENVIRONMENT\" Value=\"1.5\"");
     },
     "RFX_ENVIRONMENT = 1.5 is not a whole number"},
    {"a profile of an unknown endpoint kind",
     [](auto& pc) { return ReplaceIn(pc, "FactoryDefault.xml", "Name=\"Headphone\"", "Name=\"Headphones\""); },
     "Endpoint Headphones is no endpoint kind"},
    {"a silent test sound", [](auto& pc) { pc.Write("sound/Center.wav", SilentWave(48000)); return true; },
     "Center.wav: too quiet"},
    {"a test sound at another rate", [](auto& pc) { pc.Write("sound/Subwoofer.wav", SilentWave(44100)); return true; },
     "Subwoofer.wav: not 16-bit PCM mono at 48 kHz"},
    {"an ASIO GUID in braces",
     [](auto& pc) { return ReplaceIn(pc, "ASIO.ini", "GUID=6E4D3B2F-9C50-4D7E-AF1B-2C3D4E5F6071", "GUID={6E4D3B2F-9C50-4D7E-AF1B-2C3D4E5F6071}"); },
     "[3A112001] GUID does not parse"},
    {"an ASIO section in lower case",
     [](auto& pc) { return ReplaceIn(pc, "ASIO.ini", "[3A114001]", "[3a114001]"); },
     "section [3a114001] is not eight upper-case hex digits"},
    {"a module line short of its date",
     [](auto& pc) { return ReplaceIn(pc, "Information.info", "Version=\"1.0.43.0\" ModifiedDate=", "Version=\"1.0.43.0\" Modified="); },
     "module line gives 2 texts"},
    {"an icon of another size",
     [](auto& pc) {
         // An icon file starts with a 6-byte header, followed by the entry of its first image,
         // whose first byte is the width. Setting byte 6 to 16 makes that entry claim 16 x 32,
         // while the picture data stays untouched.
         std::string icon = pc.Read("Skin/Mornvale/Main/SystemTray.ico");
         icon[6] = 16;
         pc.Write("Skin/Mornvale/Main/SystemTray.ico", icon);
         return true;
     },
     "SystemTray.ico: not an icon file of one 32 x 32, 32-bit image"},
};

// Takes one Breakage as its parameter; the tests share no state, since each makes its own copy.
class BrokenFolder : public testing::TestWithParam<Breakage> {};

TEST_P(BrokenFolder, IsReported)
{
    const Breakage& b = GetParam();
    // Must come before apply and the check, and lives to the end of the test, so the report is
    // made while the broken copy is in place.
    ProgramFolderCopy pc;
    // Stops here if the edit found nothing to change, since the check would then read a whole
    // folder and the failure below would mislead.
    ASSERT_TRUE(b.apply(pc)) << "the breakage did not apply";
    const CResourceReport report = CheckProgramFolder(kProgramFolder);
    // Looks for the expected words anywhere in the report, so further lines caused by the same
    // damage do no harm. A failure prints the full report beside what was wanted.
    EXPECT_NE(report.Text().find(b.expected), std::string::npos) << "wanted: " << b.expected << "\n" << report.Text();
}

INSTANTIATE_TEST_SUITE_P(Each, BrokenFolder, testing::ValuesIn(kBreakages),
                         [](const testing::TestParamInfo<Breakage>& info) {
                             // gtest takes only letters, digits and underscores in such names and
                             // wants each to be unique, so "a picture goes" becomes
                             // a_picture_goes. Two rows whose what differs only in punctuation
                             // would clash.
                             std::string name;
                             // The cast matters because isalnum is undefined for a negative char.
                             for (const char* c = info.param.what; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

}  // namespace
