// The profile row: entries built from the program's and the user's files
// by the real markup controller, their order and places, which one is
// selected, what a click applies, the poll, the factory default, and the
// add and delete dialogs run modally over it.
#include "support/HandlerTestSupport.h"
#include "support/ModalStep.h"

#include "app/EndpointNames.h"
#include "app/HandlerFactory.h"
#include "app/UIDialog.h"
#include "main/MainWindowHandlers.h"
#include "main/ProfileAddingDlgHandler.h"
#include "main/ProfileDeletingDlgHandler.h"
#include "main/ProfileFolders.h"
#include "main/ControlTable.h"
#include "main/PanelProfileHandler.h"
#include "main/ProfileEntries.h"
#include "markup/CmlController.h"
#include "markup/ProfileControl.h"
#include "markup/elements/CmlElements.h"
#include "markup/elements/CmlHost.h"
#include "skin/FormatString.h"
#include "skin/SkinButton.h"
#include "skin/SkinComboBox.h"
#include "skin/SkinTextBox.h"
#include "skin/SkinPanel.h"
#include "skin/SkinRadioButton.h"
#include "win32/shellapi.h"
#include "win32/winuser.h"

#include <functional>

using namespace kx::apptest;

namespace {

const std::u16string kFactory = std::u16string(kExeFolder) + u"profile\\";
// The last folder names the endpoint. A file Day.cml in it is listed as "Speaker_Day", while a
// factory file a.cml is listed as "a*".
const std::u16string kUser = std::u16string(kDataFolder) + u"Profile\\Speaker\\";

// The row sets the x of each entry but keeps this Top of 2. With a width of 72 and a pitch of 76,
// neighbours stand 4 pixels apart.
std::string Entry() { return "<RadioButton Name=\"x\" Left=\"0\" Top=\"2\" Width=\"72\" Height=\"54\" GroupName=\"Profiles\"/>\n"; }

// A settings document of one endpoint with EQ values.
std::string Settings(const std::string& endpoint, const std::string& eqSwitch, const std::string& slider1,
                     const std::string& extra = "")
{
    auto property = [](const std::string& name, const std::string& value) {
        return "<Property Name=\"" + name + "\" Value=\"" + value +
               "\" UIName=\"\" ValueType=\"\" Args=\"\" ArgsType=\"\"/>";
    };
    // The endpoint name decides whether the profile is shown for the speakers or hidden. Extra
    // properties come after the switch and the slider, and the click test relies on that order
    // when it compares the writes.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Profile Name=\"P\"><Endpoint Name=\"" + endpoint +
           "\" DataFlow=\"Out\"><ApoEffect Name=\"SpeakerEQ\">" + property("Enable_EQ_GFX", eqSwitch) +
           property("EQ_Slider1", slider1) + extra + "</ApoEffect></Endpoint></Profile>\n";
}

// The markup layer's host: handlers from the factory (the last one made is
// remembered), texts and paths as they stand.
class DialogHost : public ICmlHost {
public:
    // The leading :: is needed: without it the call would find this method again and recurse
    // without end.
    IHandler* CreateHandlerByName(const std::u16string& name) override { return created = ::CreateHandlerByName(name); }
    std::u16string TranslateText(const std::u16string& text) override { return text; }
    std::u16string ResolveSkinPath(const std::u16string& path) override { return path; }
    std::u16string GetSkinFolder() override { return kSkinFolder; }
    int GetSystemDpi() override { return 96; }
    CxSkinDialog* GetMainDialog() override { return nullptr; }
    void ShowStartPanel(IHandler*, IxSkinObject*, const RECT&) override {}
    void LoadProfileList(IHandler*, IxSkinObject*, const RECT&) override {}
    // Not owned. WithDialog clears it before a click and uses it only while the dialog runs,
    // because the handler may be gone afterwards.
    IHandler* created = nullptr;
};

// Tests put their profile files and device values in place first and then call Open, which loads
// the list from them; handler and list are null until then. SetUp leaves a speaker whose equalizer
// is off, so a profile with the switch on does not match until a test changes the device.
class ProfilePanel : public HandlerTest {
protected:
    void SetUp() override
    {
        HandlerTest::SetUp();
        for (const std::u16string& folder : {kFactory + u"default", kUser, std::u16string(kSkinFolder)})
            SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
        ASSERT_TRUE(kx::test::PutFile(std::u16string(kSkinFolder) + u"DesignDictResource.cml",
                                      "<ResourceDictionary.MergedDictionaries/>"));
        Put(kFactory + u"UserDefine.cml", Entry());
        // The template a new entry is saved from. It lies beside UserDefine.cml but must not show
        // up in the row, and without it a save fails.
        Put(kFactory + u"UserDefineFormwork.cml", Entry());
        speaker = config.AddEndpoint(kEndpointSpeaker, kStateActive, u"usb\\s", u"4,0,0,0,0,0,0");  // EQ
        config.SetValue(speaker, u"DefaultDeviceControl", u"1");
        config.SetValue(speaker, u"Enable_EQ_GFX", u"0");
        config.SetValue(speaker, u"EQ_Slider1", u"0");
        controller = CreateCmlController(kSkinFolder, MarkupElementCatalog());
        services.controller = controller;
        RegisterMainWindowHandlers();
        // The host is a member of the fixture, so TearDown has to clear this pointer before the
        // fixture is destroyed.
        SetCmlHost(&host);
        Put(std::u16string(kSkinFolder) + u"Dialog_AddProFile.cml",
            "<Window Name=\"Dialog_AddProFile\" Width=\"300\" Height=\"120\">"
            "<TextBox Name=\"AddProfileName\" Left=\"10\" Top=\"10\" Width=\"200\" Height=\"22\"/>"
            "<TextBox Name=\"AddProfileDescription\" Left=\"10\" Top=\"40\" Width=\"200\" Height=\"22\"/>"
            "<Button Name=\"AddProFileBtnYes\" Left=\"10\" Top=\"80\" Width=\"60\" Height=\"22\"/>"
            "<Button Name=\"AddProFileBtnNo\" Left=\"80\" Top=\"80\" Width=\"60\" Height=\"22\"/></Window>");
        Put(std::u16string(kSkinFolder) + u"Dialog_DelProFile.cml",
            "<Window Name=\"Dialog_DelProFile\" Width=\"300\" Height=\"120\">"
            "<ComboBox Name=\"DelProfileBox\" Left=\"10\" Top=\"10\" Width=\"200\" Height=\"22\"/>"
            "<TextBlock Name=\"PanelProfileSeletDescription\" Left=\"10\" Top=\"40\" Width=\"200\" Height=\"16\"/>"
            "<Button Name=\"DelProFileBtnYes\" Left=\"10\" Top=\"80\" Width=\"60\" Height=\"22\"/>"
            "<Button Name=\"DelProFileBtnNo\" Left=\"80\" Top=\"80\" Width=\"60\" Height=\"22\"/></Window>");
    }
    // Clicks name on the panel; while the dialog it opens runs, step drives
    // the dialog's handler (a fatal failure ends the dialog, so nothing hangs).
    template <typename Handler>
    void WithDialog(const char16_t* name, const std::function<void(Handler&, CUIDialog&)>& step)
    {
        // Cleared so that a handler left from an earlier dialog can't be taken for this one's; if
        // no handler is made, the assertion in the step fails.
        host.created = nullptr;
        bool ran = false;
        // Has to be set up before the click, because OnClick does not return until the dialog has
        // ended.
        DuringTheNextModalLoop([&] {
            ran = true;
            auto* dialogHandler = dynamic_cast<Handler*>(host.created);
            ASSERT_NE(dialogHandler, nullptr);
            CUIDialog* dialog = dynamic_cast<CUIDialog*>(dialogHandler->GetWindow()->GetOwnerDialog());
            ASSERT_NE(dialog, nullptr);
            step(*dialogHandler, *dialog);
            // A fatal assertion only leaves the step function, not the dialog's loop. The code -2
            // differs from 6, the result the panel takes as success, so a failed step adds nothing
            // to the list.
            if (::testing::Test::HasFatalFailure())
                dialog->EndDialog(-2);
        });
        handler->OnClick(name);
        // If no dialog opened, the step is still waiting and holds references to locals of this
        // call; dropping it keeps a later modal loop from running it.
        ForgetModalStep();
        EXPECT_TRUE(ran) << "no dialog ran";
    }
    void Type(CProfileAddingDlgHandler& dialog, const char16_t* name, const char16_t* description)
    {
        dynamic_cast<CxSkinTextBox*>(dialog.FindControl(u"AddProfileName"))->SetEditText(name, FALSE);
        dynamic_cast<CxSkinTextBox*>(dialog.FindControl(u"AddProfileDescription"))->SetEditText(description, FALSE);
    }
    void TearDown() override
    {
        // Pending messages are delivered while the window still exists. The window then goes
        // before the controller, the profile control and the host, which its panel's handler works
        // with, and the base's own teardown comes last.
        PumpUi();
        mainDialog.reset();
        controller->Release();
        CProfileControl::GetInstance()->Destroy();
        SetCmlHost(nullptr);
        HandlerTest::TearDown();
    }
    static void Put(const std::u16string& path, const std::string& text) { ASSERT_TRUE(kx::test::PutFile(path, text)); }
    // A profile: its entry and its settings document.
    static void Profile(const std::u16string& folder, const std::u16string& name, const std::string& settings)
    {
        // Both files are needed for an entry to be listed; tests that want an incomplete one write
        // its .cml alone with Put.
        Put(folder + name + u".cml", Entry());
        Put(folder + name + u".profile", settings);
    }
    // The main window with the profile panel, its list and scroll buttons, loaded.
    void Open()
    {
        StartWithDevices();
        MakeMainDialog(600, 200);
        auto* panel = new CxSkinPanel;
        panel->SetName(u"PanelProfile");
        panel->SetWidth(490);
        panel->SetHeight(66);
        panel->SetParent(mainDialog.get());
        ASSERT_TRUE(panel->Create());
        handler = new CPanelProfileHandler;
        panel->SetHandler(handler);
        handler->SetWindow(panel);
        Add<CxSkinButton>(panel, u"ScrollLeft", {4, 20, 22, 46});
        list = Add<CxSkinPanel>(panel, u"PanelProfileList", {26, 4, 406, 62});
        // One step is one entry: 72 pixels of button and a gap of 4. A different step would leave
        // the row cut off in the middle of an entry after a scroll.
        list->SetScrollStep(76, FALSE);
        Add<CxSkinButton>(panel, u"ScrollRight", {410, 20, 428, 46});
        // The rectangle is the list's own area counted from its corner: 406 - 26 = 380 wide and 62
        // - 4 = 58 high. It has to follow any change to the list's place above.
        handler->LoadProfileList(list, RECT{0, 0, 380, 58});
        handler->Refresh();
        // Loading may talk to the device too; clearing the log here lets the tests see only what
        // they cause themselves.
        config.ClearCalls();
    }
    // Entry names with their x, in row order (hidden ones left out).
    std::vector<std::string> Row()
    {
        // Pairs of x and label, such as 76 and "a*@76", so that sorting puts them in the order
        // seen on screen whatever order the names come in. Positions count from the scrolled view
        // and can be negative.
        std::vector<std::pair<LONG, std::string>> placed;
        for (const std::u16string& name : handler->GetEntryNames()) {
            CxSkinCtrl* button = handler->GetEntry(name);
            if (button->IsVisible())
                placed.push_back({button->GetPosition().x, Narrow(name) + "@" + std::to_string(button->GetPosition().x)});
        }
        std::sort(placed.begin(), placed.end());
        std::vector<std::string> row;
        for (const auto& p : placed)
            row.push_back(p.second);
        return row;
    }
    // Looks at the button itself, apart from the selection the handler remembers, since the two
    // are updated by different steps. The entry must exist, as the cast is not checked.
    bool Checked(const char16_t* name) { return dynamic_cast<CxSkinButton*>(handler->GetEntry(name))->GetCheck() == 1; }
    std::vector<std::string> Writes() { return config.Calls("set "); }
    // Builds a write as the config log spells it, with the endpoint's id, then the key and the
    // value: "set <id> EQ_Slider1 3".
    std::string Set(const std::string& what) { return "set " + std::to_string(speaker) + " " + what; }

    LONG speaker = 0;
    ICmlController* controller = nullptr;
    CPanelProfileHandler* handler = nullptr;
    CxSkinPanel* list = nullptr;
    DialogHost host;
};

}  // namespace

TEST_F(ProfilePanel, FactoryEntriesThenUserEntriesByNameThenUserDefineLastAndOtherEndpointsHidden)
{
    Profile(kFactory + u"default\\", u"a", Settings("Speakers", "1", "5"));
    Profile(kFactory + u"default\\", u"B", Settings("Speakers", "1", "6"));
    // By character code H falls between B and a. A hidden entry that still took a place would push
    // "a*" from 76 to 152, which the row below would show.
    Profile(kFactory + u"default\\", u"H", Settings("Headphone", "1", "6"));
    Put(kFactory + u"default\\Lone.cml", Entry());  // no settings: no profile
    Profile(kUser, u"Night", Settings("Speakers", "1", "3"));
    Profile(kUser, u"Day", Settings("Speakers", "1", "2"));
    Open();
    EXPECT_EQ(Row(), (std::vector<std::string>{"B*@0", "a*@76", "Speaker_Day@152", "Speaker_Night@228",
                                               "UserDefine$@304"}))
        << "upper case first, the headphone profile hidden and the rest one pitch further left";
    EXPECT_EQ(handler->GetEntry(u"Lone*"), nullptr);
    EXPECT_EQ(handler->GetEntry(u"UserDefineFormwork"), nullptr);
    EXPECT_EQ(handler->GetEntry(u"H*")->GetPosition().y, 2) << "y is the markup's";
    EXPECT_EQ(handler->GetRecord(u"H*")->shown, 0);

    // Nothing matches the device: the user-defined entry is selected.
    EXPECT_EQ(Narrow(handler->GetSelectedEntry()), "P_UD");
    EXPECT_TRUE(Checked(u"UserDefine$"));
    // The row (376 wide) fits the list (380): no scrolling either way.
    EXPECT_EQ(list->GetScrollRange(FALSE), 0);
    EXPECT_FALSE(handler->FindControl(u"ScrollLeft")->IsEnabled(FALSE));
    EXPECT_FALSE(handler->FindControl(u"ScrollRight")->IsEnabled(FALSE));
    EXPECT_EQ(handler->CollectUserProfileNames(true), (std::vector<std::u16string>{u"Speaker_Day", u"Speaker_Night"}));
}

TEST_F(ProfilePanel, AUserEntrySavedWithoutACaptionShowsItsSavedName)
{
    Profile(kFactory + u"default\\", u"Plain", Settings("Speakers", "1", "5"));
    // Entry() writes no Text, so this one and the factory entry both start without a caption; only
    // the user's gets one, and without the "Speaker_" prefix.
    Profile(kUser, u"Old", Settings("Speakers", "1", "2"));  // as older builds saved it: no Text
    Put(kUser + u"New.cml", "<RadioButton Name=\"New\" Width=\"72\" Height=\"54\" Text=\"Evening\"/>\n");
    Put(kUser + u"New.profile", Settings("Speakers", "1", "3"));
    // Read before the list loads, so the comparison at the end shows that the caption was only
    // filled in on the control.
    const std::string stored = kx::test::GetFile(kUser + u"Old.cml");
    Open();
    EXPECT_EQ(Narrow(handler->GetEntry(u"Speaker_Old")->GetText()), "Old");
    EXPECT_EQ(Narrow(handler->GetEntry(u"Speaker_New")->GetText()), "Evening") << "a caption of its own stays";
    EXPECT_EQ(Narrow(handler->GetEntry(u"Plain*")->GetText()), "") << "factory entries are shipped as they are";
    EXPECT_EQ(kx::test::GetFile(kUser + u"Old.cml"), stored) << "the file is not rewritten";
}

TEST_F(ProfilePanel, AWideRowScrollsOnePitchAtATime)
{
    for (const char16_t* name : {u"p1", u"p2", u"p3", u"p4", u"p5", u"p6"})
        Profile(kUser, name, Settings("Speakers", "1", "1"));
    Open();
    // Six user entries and the user-defined one: the last starts at 6 * 76 = 456 and ends at 528,
    // which is 148 more than the 380 of the list.
    EXPECT_EQ(list->GetScrollRange(FALSE), 6 * 76 + 72 - 380);
    EXPECT_FALSE(handler->FindControl(u"ScrollLeft")->IsEnabled(FALSE));
    EXPECT_TRUE(handler->FindControl(u"ScrollRight")->IsEnabled(FALSE));
    EXPECT_TRUE(handler->OnClick(u"ScrollRight"));
    EXPECT_EQ(list->GetScrollPos(FALSE), 76);
    EXPECT_TRUE(handler->FindControl(u"ScrollLeft")->IsEnabled(FALSE));
    // Places the row anew. An entry set at its plain position would jump back to 0; the first one
    // has to stay at 0 - 76 = -76.
    handler->Refresh();
    EXPECT_EQ(handler->GetEntry(u"Speaker_p1")->GetPosition().x, -76) << "placed against the scroll position";
}

TEST_F(ProfilePanel, TheSelectionFollowsTheDevice)
{
    Profile(kUser, u"Day", Settings("Speakers", "1", "2"));
    Profile(kUser, u"Night", Settings("Speakers", "1", "3"));
    // Set before Open, so that the device already equals Night (switch 1, slider 3) when the list
    // loads.
    config.SetValue(speaker, u"Enable_EQ_GFX", u"1");
    config.SetValue(speaker, u"EQ_Slider1", u"3");
    Open();
    EXPECT_EQ(Narrow(handler->GetSelectedEntry()), "Speaker_Night");
    EXPECT_TRUE(Checked(u"Speaker_Night"));
    EXPECT_FALSE(Checked(u"UserDefine$"));

    // A kept value changed: no profile matches.
    config.SetValue(speaker, u"EQ_Slider1", u"4");
    // The call does more than answer: it compares the device with the profiles again and moves the
    // selection. It gives 1 when the selection changed and 0 otherwise, so the same call repeated
    // below gives 0.
    EXPECT_EQ(handler->IsProfileKey(u"Speaker.EQ_Slider1"), 1);
    EXPECT_EQ(Narrow(handler->GetSelectedEntry()), "P_UD");
    EXPECT_EQ(handler->IsProfileKey(u"Speaker.EQ_Slider1"), 0) << "already the user-defined entry";
    // Now equal to the other profile.
    config.SetValue(speaker, u"EQ_Slider1", u"2");
    EXPECT_EQ(handler->IsProfileKey(u"Speaker.EQ_Slider1"), 1);
    EXPECT_EQ(Narrow(handler->GetSelectedEntry()), "Speaker_Day");
    // IsProfileKey has already moved the remembered selection; the button's check is looked at
    // only after this call.
    handler->SelectMatchingProfile(1);
    EXPECT_TRUE(Checked(u"Speaker_Day"));
    // A value the selected profile does not hold, and keys of no interest.
    config.SetValue(speaker, u"EQ_Slider2", u"9");
    EXPECT_EQ(handler->IsProfileKey(u"Speaker.EQ_Slider2"), 0);
    EXPECT_EQ(handler->IsProfileKey(u"HeadPhone.EQ_Slider1"), 0) << "not the default render endpoint";
    EXPECT_EQ(handler->IsProfileKey(u"EQ_Slider1"), 0);
    EXPECT_EQ(handler->IsProfileKey(u""), 0);
    EXPECT_EQ(Narrow(handler->GetSelectedEntry()), "Speaker_Day");

    // Adding while a listed profile is selected only warns.
    EXPECT_EQ(handler->AddProfile(), 0);
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].type, 48u);
}

TEST_F(ProfilePanel, ThePollReportsAValueChangedBehindItsBackOnce)
{
    Profile(kUser, u"Night", Settings("Speakers", "1", "3"));
    Open();
    std::u16string key;
    EXPECT_EQ(handler->PollProfileChanged(&key), 0) << "the cache was filled when the list loaded";
    // Changed without telling the handler, so only the poll can notice. The switch stays 0 while
    // Night wants 1, so no profile matches: what is reported is the changed value, not a new
    // selection.
    config.SetValue(speaker, u"EQ_Slider1", u"3");
    EXPECT_EQ(handler->PollProfileChanged(&key), 1);
    EXPECT_EQ(Narrow(key), "Speaker.EQ_Slider1");
    handler->IsProfileKey(key);  // what the main window does with it
    EXPECT_EQ(handler->PollProfileChanged(&key), 0);
}

TEST_F(ProfilePanel, AClickAppliesTheEntryAfterEveryMasterSwitchIsOff)
{
    Profile(kUser, u"Night", Settings("Speakers", "1", "3", "<Property Name=\"Enable_DHDVS_LFX\" Value=\"1\"/>"));
    config.SetValue(speaker, u"Enable_DHDVS_LFX", u"0");
    config.SetValue(speaker, u"Enable_SURRSENS_LFX", u"1");
    Open();
    ASSERT_EQ(Narrow(handler->GetSelectedEntry()), "P_UD");
    EXPECT_TRUE(handler->OnClick(u"Speaker_Night"));
    const std::vector<std::string> writes = Writes();
    int masters = 0;
    // Counts the master switches that exist on the speaker, whose bit in the mask is 1. Taking the
    // number from the table keeps the test right when a row is added.
    for (const ControlRow& row : ControlTable)
        masters += (row.flags & kControlMasterSwitch) && (row.endpointMask & 1) ? 1 : 0;
    // More writes than switches are needed for the indexing and the split below to stay within the
    // list.
    ASSERT_GT(writes.size(), static_cast<size_t>(masters));
    // Each logged write ends with its value, so the last two characters are a blank and 0 for a
    // switch turned off. A value of 10 would not pass, because the blank is compared too.
    for (int i = 0; i < masters; ++i)
        EXPECT_EQ(writes[i].substr(writes[i].size() - 2), " 0") << writes[i];
    const std::vector<std::string> document(writes.begin() + masters, writes.end());
    ASSERT_GE(document.size(), 3u);
    EXPECT_EQ(document[0], Set("Enable_EQ_GFX 1"));
    EXPECT_EQ(document[1], Set("EQ_Slider1 3"));
    EXPECT_EQ(document[2], Set("Enable_DHDVS_LFX 1"));
    // The switch turned on goes through its conflict row.
    EXPECT_NE(std::find(document.begin() + 3, document.end(), Set("Enable_TERVIK_HPSPK_LFX 0")), document.end())
        << ::testing::PrintToString(document);
    EXPECT_EQ(Narrow(handler->GetSelectedEntry()), "Speaker_Night");
    // Works the selection out from the device again, so it proves that the applied values match
    // the profile and not just that the click was remembered.
    handler->Reload();
    EXPECT_EQ(Narrow(handler->GetSelectedEntry()), "Speaker_Night") << "reads back as applied";

    config.ClearCalls();
    EXPECT_TRUE(handler->OnClick(u"Speaker_Night"));
    EXPECT_TRUE(handler->OnClick(u"UserDefine$"));
    EXPECT_EQ(handler->ApplyProfile(u"UserDefine"), 0);
    EXPECT_TRUE(Writes().empty()) << "the selected entry and the user-defined entry apply nothing";
}

TEST_F(ProfilePanel, TheFactoryDefaultIsAppliedOncePerTerminalAndTheLastDefaultDeviceKeepsItsTerminal)
{
    Put(std::u16string(kExeFolder) + u"FactoryDefault.xml",
        Settings("Speakers", "1", "0", "<Property Name=\"DefaultDeviceControl\" Value=\"1\"/>"));
    int eqWrites = 0;
    // Counts the writes of the switch, one for each time the default is applied. Reads give "0"
    // whatever was written, and the result 0 reports success for both.
    config.SetProperty(u"Enable_EQ_GFX", [&](const DeviceKey&, WCHAR* value, BYTE*, bool set) {
        if (set)
            ++eqWrites;
        else if (value != nullptr)
            value[0] = u'0', value[1] = 0;
        return 0;
    });
    struct Case {
        const char* what;
        int terminalResult;  // of the OutputTerminalTypeControl reads
        // How often the whole default is applied: once for each of the two terminals, or once in
        // all when the terminal can't be read.
        int applied;
        std::vector<std::string> terminals;  // written, in order
    } cases[] = {
        {"two terminals", 0, 2, {"1 x0", "2 x0", "1 x0"}},
        {"no terminal control", 1, 1, {}},
    };
    for (const Case& c : cases) {
        eqWrites = 0;
        config.SetResult(u"OutputTerminalTypeControl", c.terminalResult);
        config.SetValue(speaker, u"OutputTerminalTypeControl", u"2");
        config.SetValue(speaker, u"OutputTerminalTypeControl", 2, u"3");
        // Opened in the first round only, after the terminal values are set; the second round uses
        // the same window with a different read result.
        if (handler == nullptr)
            Open();
        config.ClearCalls();
        EXPECT_NE(handler->ApplyFactoryDefault(), 0) << c.what;
        EXPECT_EQ(eqWrites, c.applied) << c.what;
        // The page defaults rewritten per terminal may repeat a terminal; repeats in a row are one.
        std::vector<std::string> terminals;
        for (const std::string& call : config.Calls(Set("OutputTerminalTypeControl "))) {
            const std::string terminal = call.substr(Set("OutputTerminalTypeControl ").size());
            // Keeps a terminal only when it differs from the one before, so writes of 1, 1, 2, 2,
            // 1 count as 1, 2, 1.
            if (terminals.empty() || terminals.back() != terminal)
                terminals.push_back(terminal);
        }
        EXPECT_EQ(terminals, c.terminals) << c.what;
    }
}

TEST_F(ProfilePanel, AddingSavesBothFilesAndListsTheNewEntrySelected)
{
    Profile(kUser, u"Day", Settings("Speakers", "1", "2"));
    Open();
    WithDialog<CProfileAddingDlgHandler>(u"AddProfile", [&](CProfileAddingDlgHandler& dialog, CUIDialog& ui) {
        EXPECT_EQ(ui.GetStringList(), std::vector<std::u16string>{u"Speaker_Day"});
        // The blanks around the name are to be cut, and the empty description is to be replaced by
        // the name, so both parameters read "Night".
        Type(dialog, u"  Night  ", u"");
        EXPECT_TRUE(dialog.OnClick(u"AddProFileBtnYes"));
        // Read inside the step, while the dialog object still exists; the panel takes the names
        // from the same parameters once the dialog has ended.
        EXPECT_EQ(Narrow(ui.GetParam(u"AddingFile")), "Night");
        EXPECT_EQ(Narrow(ui.GetParam(u"DescriptionName")), "Night");
    });
    const std::string entry = kx::test::GetFile(kUser + u"Night.cml");
    EXPECT_NE(entry.find("Name=\"Night\""), std::string::npos) << entry;
    EXPECT_NE(entry.find("Tooltip=\"Night\""), std::string::npos) << entry;
    EXPECT_NE(entry.find("Tooltip.Check=\"Night\""), std::string::npos) << entry;
    EXPECT_NE(kx::test::GetFile(kUser + u"Night.profile").find("Enable_EQ_GFX"), std::string::npos);
    ASSERT_NE(handler->GetEntry(u"Speaker_Night"), nullptr);
    // The new profile was saved from the device's present values, so it is the one that matches
    // them.
    EXPECT_EQ(Narrow(handler->GetSelectedEntry()), "Speaker_Night");
    EXPECT_TRUE(Checked(u"Speaker_Night"));
    EXPECT_EQ(Row(), (std::vector<std::string>{"Speaker_Day@0", "Speaker_Night@76", "UserDefine$@152"}));
}

TEST_F(ProfilePanel, RefusedNamesEndTheDialogAndWriteNothing)
{
    Open();
    // Three kinds of name Windows does not take for a file: a forbidden character, a reserved
    // device name and a dot at the end.
    for (const char16_t* name : {u"Ni:ght", u"CON", u"Late."}) {
        services.messages.clear();
        WithDialog<CProfileAddingDlgHandler>(u"AddProfile", [&](CProfileAddingDlgHandler& dialog, CUIDialog&) {
            Type(dialog, name, u"x");
            // The step presses nothing after this, so a refused name has to end the dialog by
            // itself; the empty name further down differs and needs the No button.
            dialog.OnClick(u"AddProFileBtnYes");
        });
        ASSERT_EQ(services.messages.size(), 1u) << Narrow(name);
        EXPECT_EQ(services.messages[0].type, 16u);
        EXPECT_EQ(handler->CollectUserProfileNames(false).size(), 0u) << Narrow(name);
    }
    EXPECT_EQ(kx::test::GetFile(kUser + u"CON.profile"), "<missing>");
    // An empty name asks and keeps the dialog open until it is cancelled.
    services.messages.clear();
    WithDialog<CProfileAddingDlgHandler>(u"AddProfile", [&](CProfileAddingDlgHandler& dialog, CUIDialog&) {
        // Only blanks, so nothing is left once they are cut. The count is checked before No is
        // pressed, to show that the message came from the Yes click.
        Type(dialog, u"   ", u"");
        dialog.OnClick(u"AddProFileBtnYes");
        EXPECT_EQ(services.messages.size(), 1u);
        dialog.OnClick(u"AddProFileBtnNo");
    });
}

TEST_F(ProfilePanel, AFailedSaveShowsTheSaveErrorAndLeavesNothing)
{
    services.language[u"ml_PanelProfile_SaveError"] = u"not saved";
    Open();
    // Removed only after the list has loaded, so the panel itself is in order and just the save
    // lacks its template.
    DeleteFileW((kFactory + u"UserDefineFormwork.cml").c_str());
    WithDialog<CProfileAddingDlgHandler>(u"AddProfile", [&](CProfileAddingDlgHandler& dialog, CUIDialog&) {
        Type(dialog, u"Night", u"");
        dialog.OnClick(u"AddProFileBtnYes");
    });
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].type, 16u);
    EXPECT_EQ(Narrow(services.messages[0].text), "not saved");
    // Both files have to be absent: a failure on the entry must not leave its settings behind, nor
    // the other way round.
    EXPECT_EQ(kx::test::GetFile(kUser + u"Night.profile"), "<missing>");
    EXPECT_EQ(kx::test::GetFile(kUser + u"Night.cml"), "<missing>");
    EXPECT_EQ(handler->GetEntry(u"Speaker_Night"), nullptr) << "the dialog did not end with 6";
}

TEST_F(ProfilePanel, AnExistingNameAsksNoKeepsTheFilesYesOverwritesThem)
{
    Profile(kUser, u"Night", Settings("Speakers", "1", "3"));
    Open();
    // No (7) comes first because it must leave the file as it was; Yes (6) then overwrites it, and
    // the reverse order would have nothing left to keep.
    for (int answer : {7, 6}) {
        services.messageAnswer = answer;
        services.messages.clear();
        WithDialog<CProfileAddingDlgHandler>(u"AddProfile", [&](CProfileAddingDlgHandler& dialog, CUIDialog&) {
            Type(dialog, u"Night", u"Late");
            dialog.OnClick(u"AddProFileBtnYes");
        });
        ASSERT_EQ(services.messages.size(), 1u);
        EXPECT_EQ(services.messages[0].type, 68u);
        const std::string settings = kx::test::GetFile(kUser + u"Night.profile");
        // Only the original holds the value 3; the device's slider is 0, so a file saved from it
        // does not. One comparison covers both rounds: found after No, not found after Yes.
        EXPECT_EQ(settings.find("Value=\"3\"") != std::string::npos, answer == 7) << settings;
    }
    // Night and the user-defined entry. A repeated add would make it three.
    EXPECT_EQ(handler->GetEntryNames().size(), 2u) << "the entry is updated, not added";
    EXPECT_EQ(Narrow(handler->GetEntry(u"Speaker_Night")->GetToolTip()), "Late");
    EXPECT_EQ(Narrow(dynamic_cast<CxSkinButton*>(handler->GetEntry(u"Speaker_Night"))->GetCheckToolTip()), "Late");
}

TEST_F(ProfilePanel, ThreeDeletionsAreReportedInOrderAndTheLastClosesTheDialog)
{
    for (const char16_t* name : {u"A", u"B", u"C"})
        Profile(kUser, name, Settings("Speakers", "1", "1"));
    Profile(kUser, u"Phones", Settings("Headphone", "1", "1"));  // not listed for the speakers
    Put(kUser + u"Lone.cml", Entry());                             // no settings
    Open();
    // Selects one of the entries about to be deleted, so the test can see the selection fall back
    // to the user-defined entry.
    ASSERT_TRUE(handler->OnClick(u"Speaker_B"));
    // Every question asked during the deletions is answered with Yes.
    services.messageAnswer = 6;
    WithDialog<CProfileDeletingDlgHandler>(u"DeleteProfile", [&](CProfileDeletingDlgHandler& dialog, CUIDialog& ui) {
        auto* box = dynamic_cast<CxSkinComboBox*>(dialog.FindControl(u"DelProfileBox"));
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->GetCount(), 3);
        std::u16string first;
        box->GetItemText(0, first);
        EXPECT_EQ(Narrow(first), "A.profile");
        // Each click deletes the item then shown and the next one takes its place, so three clicks
        // empty the box without choosing anything in it.
        for (int i = 0; i < 3; ++i)
            dialog.OnClick(u"DelProFileBtnYes");
        // Numbered from 0 in the order of deletion, with the number of files kept apart. The box
        // shows the .profile names, but the parameters hold full .cml paths.
        EXPECT_EQ(Narrow(ui.GetParam(u"0")), Narrow(kUser + u"A.cml"));
        EXPECT_EQ(Narrow(ui.GetParam(u"1")), Narrow(kUser + u"B.cml"));
        EXPECT_EQ(Narrow(ui.GetParam(u"2")), Narrow(kUser + u"C.cml"));
        EXPECT_EQ(Narrow(ui.GetParam(u"DeletingFileCount")), "3");
    });
    for (const char16_t* name : {u"A.cml", u"A.profile", u"C.profile"})
        EXPECT_EQ(kx::test::GetFile(kUser + name), "<missing>") << Narrow(name);
    EXPECT_NE(kx::test::GetFile(kUser + u"Phones.profile"), "<missing>");
    EXPECT_EQ(handler->GetEntry(u"Speaker_B"), nullptr);
    EXPECT_EQ(Narrow(handler->GetSelectedEntry()), "P_UD") << "the selected entry was deleted";
    // Called directly and not through WithDialog, since with no profile left for the speakers no
    // dialog should open; the Phones files still in the folder don't count.
    EXPECT_EQ(handler->DeleteProfile(), 0) << "nothing left to delete";
}
