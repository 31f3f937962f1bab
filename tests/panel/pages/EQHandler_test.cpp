// The equaliser page: whole-dB bands, preset matching and marks that follow
// what the driver took, the switch's failed write, the poll; the profiles
// file's bytes, its bounded reader and its safe writer; the save checks.
#include "support/PageTestSupport.h"

#include "app/EndpointNames.h"
#include "app/HandlerFactory.h"
#include "pages/EQHandler.h"
#include "pages/PageHandlers.h"
#include "skin/SkinButton.h"
#include "skin/SkinComboBox.h"
#include "skin/SkinSlider.h"
#include "skin/SkinTextBox.h"
#include "support/pc_files.h"
#include "win32/sim.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <cstring>
#include <limits>

using namespace kx::pagetest;

namespace {

// The message boxes shown, as "title: text (type)".
std::vector<std::string> Shown(const FakeAppServices& services)
{
    std::vector<std::string> out;
    for (const auto& m : services.messages)
        out.push_back(Narrow(m.title) + ": " + Narrow(m.text) + " (" + std::to_string(m.type) + ")");
    return out;
}

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// One record as the file holds it.
std::string Record(const std::u16string& name, const EQGains& gains, uint32_t length = 0)
{
    std::vector<uint8_t> out;
    // A length other than 0 replaces the true count, so a record can claim 300 units over the
    // one-letter name "q". A real zero length comes from an empty name.
    const uint32_t n = length != 0 ? length : static_cast<uint32_t>(name.size());
    // The length goes low byte first: 300 is 0x012C and becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(n >> (8 * i)));
    // Each UTF-16 unit takes two bytes, low byte first, and no terminator follows; the length
    // alone says where the gains begin.
    for (char16_t c : name) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    for (float g : gains) {
        uint8_t b[4];
        // The float's bytes are copied as they lie in memory, so the gains match the file's order
        // on a little-endian host.
        std::memcpy(b, &g, 4);
        out.insert(out.end(), b, b + 4);
    }
    return Bytes(out);
}
std::vector<uint8_t> Vec(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

constexpr EQGains kFlat{};
// Ten different values, so two bands swapped on the way to or from the file would fail the
// comparison.
constexpr EQGains kOwn{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

TEST(EQProfileFile, RecordsAreLengthNameAndGainsInNameOrder)
{
    // "club" is listed first on purpose. Z is 0x5A and c is 0x63, so the order by code unit puts
    // Zed in front.
    EQProfiles profiles{{u"club", kOwn}, {u"Zed", kFlat}};
    const std::string bytes = Bytes(SerializeEQProfiles(profiles));
    EXPECT_EQ(bytes, Record(u"Zed", kFlat) + Record(u"club", kOwn)) << "upper case sorts first";
    // Every record has 4 bytes of length and 40 of gains. Zed adds 3 units (6 bytes) and club 4
    // units (8 bytes), which makes 50 + 52 = 102.
    EXPECT_EQ(bytes.size(), (44u + 6) + (44 + 8));
    EXPECT_EQ(ParseEQProfiles(Vec(bytes)), profiles);
    // The fixture that Python's struct module decodes (panel_pages_eq_profiles_fixture_decodes).
    std::ifstream fixture(std::string(KX_FIXTURES_DIR) + "/panel/EQProfiles_Zed_club.bin", std::ios::binary);
    ASSERT_TRUE(fixture.good());
    // Record and the serializer could drift together and still agree, so the bytes are also held
    // against a file kept on disk.
    EXPECT_EQ(bytes, std::string(std::istreambuf_iterator<char>(fixture), {}));
}

TEST(EQProfileFile, TheReaderStopsAtABadLengthOrACutRecordAndKeepsWhatCameBefore)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::u16string> names;
    };
    EQGains infinite = kOwn;
    // One infinite band out of ten is enough to drop the whole record.
    infinite[4] = std::numeric_limits<float>::infinity();
    const std::string a = Record(u"a", kOwn);
    const std::string b = Record(u"b", kFlat);
    // There are two kinds of damage here. A bad length or a cut record ends the reading, because
    // the start of the next record is no longer known; that is why the good "a" behind a zero
    // length is lost. A bad gain or a repeated name costs only its own record, and "b" after the
    // infinite one is still read. The explicit count of 3 keeps the NUL and the "m" inside the
    // last name.
    const Case cases[] = {
        {"length 0 first", Record(u"", kFlat) + a, {}},
        {"length 300", a + Record(std::u16string(300, u'x'), kFlat), {u"a"}},
        {"length 300 claimed over a short name", a + Record(u"q", kFlat, 300), {u"a"}},
        {"cut in the gains", a + b.substr(0, b.size() - 3), {u"a"}},
        {"cut in the length", a + b.substr(0, 2), {u"a"}},
        {"non-finite gain dropped", Record(u"inf", infinite) + b, {u"b"}},
        {"name stored twice keeps the first", a + Record(u"a", kFlat), {u"a"}},
        {"name up to its first NUL", Record(std::u16string(u"n\0m", 3), kFlat), {u"n"}},
    };
    for (const Case& c : cases) {
        const EQProfiles read = ParseEQProfiles(Vec(c.bytes));
        std::vector<std::u16string> names;
        for (const auto& e : read)
            names.push_back(e.first);
        EXPECT_EQ(names, c.names) << c.what;
    }
    // The list of names cannot tell which of two equal names won, so the gains are compared as
    // well.
    EXPECT_EQ(ParseEQProfiles(Vec(a + Record(u"a", kFlat))).at(u"a"), kOwn);
}

// A test calls Endpoint, which makes the device and the folder, and then Build, which makes the
// handler and its controls. A profiles file that should be loaded has to be written between the
// two, because Build already fills the list. TearDown releases the handler.
class EQPage : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // Build creates its handler by name, so the names have to be registered first.
        RegisterPageHandlers();
        services.language[u"ml_DialogMsgBox_Error"] = u"Error";
        services.language[u"ml_DialogMsgBox_Warning"] = u"Warning";
        // Each message's text is the last part of its own key, so the expected messages show
        // directly which check spoke.
        for (const char* key : {"LoadError", "DeleteError", "ContentSameAsPreset", "Invalid", "SaveError"})
            services.language[u"ml_HeadPhoneEQ_ProfileName_" + Wide(key)] = Wide(key);
        services.language[u"ml_HeadPhoneEQ_HasTheSameUserDefineName"] = u"SameName";
        services.language[u"ml_PanelProfile_HasTheSameSettingInProfileList"] = u"SameSetting";
        services.language[u"ml_SpeakerEQ_ProfileName_Prompt"] = u"Type a name";
        // This gives preset 5 a shown text different from its key, so the save test can try both
        // as profile names.
        services.language[u"ml_Rock"] = u"Rock";
    }
    void TearDown() override
    {
        // The handler is null when a test never called Build. It is released before the base
        // teardown because it was given the window of the base's dialog.
        if (handler != nullptr)
            handler->Release();
        PageTest::TearDown();
    }
    static std::u16string Wide(const char* s) { return std::u16string(s, s + std::strlen(s)); }
    std::u16string Folder() { return std::u16string(kDataFolder) + u"EffectPlugins"; }
    std::u16string File() { return Folder() + u"\\HeadphoneEQProfile.dat"; }
    void Endpoint(int enabled = 1)
    {
        std::vector<std::pair<const char16_t*, const char16_t*>> values{
            {u"Enable_EQ_GFX", enabled ? u"1" : u"0"}};
        // With every band at 0, the page starts on BtnDefault, index 11.
        for (const EQBandRow& band : EQBandTable)
            values.push_back({band.key, u"0"});
        id = PageTest::Device(kEndpointHeadPhone, values);
        // The application makes the profiles' folder at start-up.
        CreateDirectoryW(std::u16string(kDataFolder).c_str(), nullptr);
        // CreateDirectoryW makes only the last part of a path, so the data folder has to exist
        // before this one.
        CreateDirectoryW(Folder().c_str(), nullptr);
    }
    CEQHandler* Build()
    {
        root = mainDialog.get();
        handler = dynamic_cast<CEQHandler*>(CreateHandlerByName(u"HeadPhoneEQ"));
        EXPECT_NE(handler, nullptr);
        handler->SetWindow(mainDialog->GetRoot());
        enable = Add<CxSkinButton>(root, u"BtnEnableEQ", {0, 0, 20, 20});
        for (const EQBandRow& band : EQBandTable)
            Slider(band.slider, 20, -20);
        int x = 0;
        // The buttons are added in table order, so a position in presets is also the preset index
        // that Selected returns.
        for (const char16_t* name : EQPresetButtonTable) {
            presets.push_back(Add<CxSkinButton>(root, name, {x, 210, x + 20, 230}));
            x += 25;
        }
        presets[5]->SetText(u"ml_Rock");
        nameBox = Add<CxSkinTextBox>(root, u"EQProfileName", {0, 240, 100, 260});
        list = Combo(u"EQProfileList", 0);
        // Refresh comes last because the controls it fills and marks must all exist by then.
        handler->Refresh();
        return handler;
    }
    std::vector<std::string> Messages() { return Shown(services); }
    int Selected()
    {
        for (size_t i = 0; i < presets.size(); ++i)
            if (presets[i]->IsSelected())
                return static_cast<int>(i);
        // No button is marked; this is different from 12, where the user-defined button is.
        return -1;
    }
    void Save(const std::u16string& name)
    {
        // Clearing first means that Messages afterwards holds only what this one save showed.
        services.messages.clear();
        nameBox->SetEditText(name, FALSE);
        handler->SaveProfile();
    }
    std::vector<std::u16string> Names()
    {
        std::vector<std::u16string> names;
        for (const auto& e : handler->GetProfiles())
            names.push_back(e.first);
        return names;
    }

    LONG id = 0;
    CxSkinDialog* root = nullptr;
    CEQHandler* handler = nullptr;
    CxSkinButton* enable = nullptr;
    std::vector<CxSkinButton*> presets;
    CxSkinTextBox* nameBox = nullptr;
    CxSkinComboBox* list = nullptr;
};

TEST_F(EQPage, BandsGoAsWholeDbAndTheMarkFollowsThePresetMatch)
{
    Endpoint();
    Build();
    EXPECT_EQ(Selected(), 11) << "all zero is BtnDefault";
    // Build's own calls are dropped, so the next check can ask for exactly one write.
    config.ClearCalls();
    // The write cuts toward zero: -3.7 goes out as -3, not -4. The handler keeps -3.7 as its gain
    // until Refresh reads the stored -3 back.
    handler->OnSliderChanged(u"Hz120", -3.7f, TRUE);
    EXPECT_EQ(config.Calls("set"), std::vector<std::string>{"set " + std::to_string(id) + " EQ_Slider3 -3"});
    EXPECT_FLOAT_EQ(handler->GetBandGains()[2], -3.7f);
    EXPECT_EQ(Selected(), 12);
    handler->Refresh();
    EXPECT_FLOAT_EQ(handler->GetBandGains()[2], -3.0f);

    handler->SelectPreset(5);
    EXPECT_EQ(Selected(), 5);
    // Rock has 6 in this band. Both 6.04 and 6.06 are written as 6, so the match must use the
    // uncut gains, with a tolerance between 0.04 and 0.06.
    handler->OnSliderChanged(u"Hz30", 6.04f, TRUE);
    EXPECT_EQ(Selected(), 5) << "0.04 dB from Rock";
    handler->OnSliderChanged(u"Hz30", 6.06f, TRUE);
    EXPECT_EQ(Selected(), 12) << "0.06 dB from Rock";

    // A refused band: the mark follows what was written, not the choice.
    config.SetResult(u"EQ_Slider7", 5);
    handler->SelectPreset(0);
    EXPECT_EQ(handler->GetPresetIndex(), 12);
    EXPECT_EQ(Selected(), 12);
}

TEST_F(EQPage, AFailedSwitchWriteShowsTheDriversValueAndThePollIgnoresBandsWhileOff)
{
    Endpoint(0);
    Build();
    config.SetResult(u"Enable_EQ_GFX", 5);
    // ToggleEnable returns the state that resulted, not the one asked for: 0 after the refused
    // write, 1 once the write is accepted.
    EXPECT_EQ(handler->ToggleEnable(), 0);
    EXPECT_EQ(handler->IsEnabledState(), 0);
    EXPECT_EQ(enable->IsSelected(), 0);
    config.SetResult(u"Enable_EQ_GFX", 0);
    main.log.clear();
    EXPECT_EQ(handler->ToggleEnable(), 1);
    EXPECT_EQ(enable->IsSelected(), 1);
    // The switch the page has just written itself must not count as a change from outside.
    EXPECT_FALSE(handler->PollChanged());
    config.SetValue(id, u"EQ_Slider4", u"5");
    EXPECT_TRUE(handler->PollChanged()) << "a band changed while on";
    config.SetValue(id, u"Enable_EQ_GFX", u"0");
    // Refresh makes "off" the known state. Without it the next poll would report the switch and
    // prove nothing about the bands.
    handler->Refresh();
    config.SetValue(id, u"EQ_Slider4", u"7");
    EXPECT_FALSE(handler->PollChanged()) << "off: bands are ignored";
    config.SetValue(id, u"Enable_EQ_GFX", u"1");
    EXPECT_TRUE(handler->PollChanged());
}

TEST_F(EQPage, TheSaveChecksInOrder)
{
    Endpoint();
    Build();
    // The rows share one handler and build on each other, through the gains, the stored "Night"
    // and the message answer, so they cannot be reordered or run alone.
    struct Case {
        const char* what;
        std::function<void()> before;
        std::u16string name;
        std::vector<std::string> messages;
        std::vector<std::u16string> names;
    };
    auto own = [&] { handler->OnSliderChanged(u"Hz30", 1, TRUE); };
    // After "trimmed", Night holds Rock's gains with Hz30 at 1, and its Hz60 is 3. Setting Hz60 to
    // 2 matches neither a preset nor Night, so the rows that follow fail on the name alone.
    // Setting it back to 3 gives Night's exact gains and so SameSetting; 4 differs again and gets
    // as far as the question about the name. The 256-unit name is one over the limit.
    const Case cases[] = {
        {"Rock's gains", [&] { handler->SelectPreset(5); }, u"Mine", {"Error: ContentSameAsPreset (16)"}, {}},
        {"trimmed", own, u"  Night  ", {}, {u"Night"}},
        {"spaces only", [&] { handler->OnSliderChanged(u"Hz60", 2, TRUE); }, u"   ", {"Error: Invalid (16)"},
         {u"Night"}},
        {"a slash", nullptr, u"a/b", {"Error: Invalid (16)"}, {u"Night"}},
        {"the prompt", nullptr, u"Type a name", {"Error: Invalid (16)"}, {u"Night"}},
        {"over 255 units", nullptr, std::u16string(256, u'n'), {"Error: Invalid (16)"}, {u"Night"}},
        {"a preset's shown text", nullptr, u"Rock", {"Error: ContentSameAsPreset (16)"}, {u"Night"}},
        {"a preset's key", nullptr, u"ml_Rock", {"Error: ContentSameAsPreset (16)"}, {u"Night"}},
        {"a stored profile's gains", [&] { handler->OnSliderChanged(u"Hz60", 3, TRUE); }, u"Other",
         {"Error: SameSetting (16)"}, {u"Night"}},
        {"existing name, No", [&] { handler->OnSliderChanged(u"Hz60", 4, TRUE); services.messageAnswer = 7; },
         u"Night", {"Warning: SameName (68)"}, {u"Night"}},
    };
    for (const Case& c : cases) {
        if (c.before)
            c.before();
        Save(c.name);
        EXPECT_EQ(Messages(), c.messages) << c.what;
        EXPECT_EQ(Names(), c.names) << c.what;
    }
    EXPECT_EQ(Narrow(nameBox->GetEditText()), "") << "the box is emptied before the name question";
    EXPECT_FLOAT_EQ(handler->GetProfiles().at(u"Night")[1], 3.0f) << "No kept the stored gains";
    // The answer 6 is Yes, where the last row gave 7 for No. The gains are still those of that
    // row, so the same save now goes through.
    services.messageAnswer = 6;
    Save(u"Night");
    EXPECT_FLOAT_EQ(handler->GetProfiles().at(u"Night")[1], 4.0f) << "Yes replaced them";
    // The file equals a single record, so saving over a name replaces its entry and does not
    // append a second one.
    EXPECT_EQ(kx::test::GetFile(File()), Record(u"Night", handler->GetProfiles().at(u"Night")));
    // A failed query would set every bit, the hidden one included; the comparison above has
    // already shown that the file is there.
    EXPECT_NE(GetFileAttributesW(File().c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST_F(EQPage, AFileThatCannotBeReplacedKeepsTheOldFileAndList)
{
    Endpoint();
    // The file has to be in place before Build, which loads it. The two Zed records differ in
    // their gains, so the test can see which one was kept.
    ASSERT_TRUE(kx::test::PutFile(File(), Record(u"Zed", kOwn) + Record(u"Zed", kFlat) + Record(u"club", kFlat)));
    Build();
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Zed", u"club"}));
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(handler->GetProfiles().at(u"Zed"), kOwn) << "the first of a name stored twice";
    const std::string before = kx::test::GetFile(File());

    kx::win32::SetFolderWriteDenied(Folder().c_str(), true);
    // The loaded bands are all zero, which equals both a preset and club. This change gets the
    // save past those checks, so the refused write is what stops it.
    handler->OnSliderChanged(u"Hz8K", 4, TRUE);
    Save(u"New");
    EXPECT_EQ(Messages(), std::vector<std::string>{"Error: SaveError (16)"});
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Zed", u"club"}));
    EXPECT_EQ(list->GetCount(), 2);
    services.messages.clear();
    // The result is 1 here and also for the delete that works below, so the list and the file have
    // to show whether the entry went.
    EXPECT_EQ(handler->DeleteProfile(0), 1);
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Zed", u"club"})) << "a refused delete keeps the entry";
    EXPECT_EQ(kx::test::GetFile(File()), before);

    kx::win32::SetFolderWriteDenied(Folder().c_str(), false);
    EXPECT_EQ(handler->DeleteProfile(0), 1);
    EXPECT_EQ(kx::test::GetFile(File()), Record(u"club", kFlat)) << "the name stored twice is gone at once";
}

TEST_F(EQPage, ApplyingAProfileMarksUserDefinedOnlyWhenItWasWritten)
{
    Endpoint();
    Build();
    handler->OnSliderChanged(u"Hz30", 4, TRUE);
    Save(u"A");
    handler->SelectPreset(11);
    EXPECT_EQ(Selected(), 11);
    config.SetResult(u"EQ_Slider1", 5);
    // Profile A differs from the default only in the first band. With that band refused, all ten
    // stay at 0 and the match still finds index 11.
    handler->ApplyUserProfile(0);
    EXPECT_EQ(handler->GetPresetIndex(), 11) << "the refused band left the default's gains";
    config.SetResult(u"EQ_Slider1", 0);
    // With the band accepted again, the click brings the saved 4 back and the mark moves to 12.
    handler->OnClick(u"BtnUserDefine");
    EXPECT_EQ(handler->GetPresetIndex(), 12);
    EXPECT_FLOAT_EQ(handler->GetBandGains()[0], 4.0f);
}

}  // namespace
