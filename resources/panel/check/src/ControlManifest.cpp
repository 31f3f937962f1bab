/*
 * Builds, as plain data, the lists the folder check compares the markup with: which named controls
 * each file must hold and of what kind, which attribute values are fixed, and which panels must
 * exist. Constant tables give the endpoint names, page words and control names. The row functions
 * join them into file names such as apoSpeakerVol and append to one shared vector, and
 * ControlManifest runs them all. ValueManifest walks several of the same tables, so a control's
 * row and its fixed values stay in step. No function here opens a file or keeps state between
 * calls.
 */
#include "ControlManifest.h"

#include "app/PanelTables.h"

namespace mornvale::resources {
namespace {

using Names = std::initializer_list<const char16_t*>;

// Appends one row for each name, all with the same file and kind, so a call reads as "this file
// has these controls of this kind". Names holds plain pointers: a name joined at run time, such as
// Hz44100, is a std::u16string and has to be pushed by the caller itself. Nothing is filtered
// here, so callers whose tables have optional names test for null first.
void Add(std::vector<ControlRow>& rows, const std::u16string& file, Names names, const char16_t* kind)
{
    for (const char16_t* n : names)
        rows.push_back({file, n, kind});
}

// All eleven endpoints: kTwoChannelVolume plus the two speaker endpoints, or equally
// kRenderEndpoints plus kCaptureEndpoints. RequiredPanels makes a Vol panel from each, so a new
// endpoint belongs here and in the narrower lists that apply to it.
constexpr const char16_t* kEndpoints[] = {u"Speaker", u"SpeakerQuarter", u"HeadPhone", u"HDMI", u"SPDIFOut",
                                          u"MicIn", u"DesktopMic", u"LineIn", u"SPDIFIn", u"SPDIFInRCA",
                                          u"StereoMix"};
// Feeds the ListenToDevice rows and their Tag values, the AGC page rows and the AGC panels. Each
// name must also stand in kTwoChannelVolume, because the listen switch sits on the same Vol page
// as the two channel sliders.
constexpr const char16_t* kCaptureEndpoints[] = {u"MicIn", u"DesktopMic", u"LineIn", u"SPDIFIn", u"SPDIFInRCA",
                                                 u"StereoMix"};
// The endpoints whose Vol page has one left and one right slider. Speaker and SpeakerQuarter are
// left out because their Vol pages have a master slider and four channel groups, which PageRows
// and ValueManifest handle in loops of their own.
constexpr const char16_t* kTwoChannelVolume[] = {u"HeadPhone", u"HDMI",       u"SPDIFOut", u"MicIn",
                                                 u"DesktopMic", u"LineIn",    u"SPDIFIn",  u"SPDIFInRCA",
                                                 u"StereoMix"};
// Used for more than the equalizer: the Virtual and EM pages exist for the same four endpoints.
// Adding a name here therefore demands an EQ, a Virtual and an EM page at once.
constexpr const char16_t* kEqEndpoints[] = {u"Speaker", u"SpeakerQuarter", u"HeadPhone", u"SPDIFOut"};

// Speaker volume groups: panel, link, sliders with their channels, dB boxes.
struct SpeakerGroup {
    const char16_t* panel;
    const char16_t* link;
    const char16_t* left;
    const char16_t* right;
    // Kept as text because ValueManifest puts it into a row as the expected Tag of the left
    // slider; PageRows doesn't use it.
    const char16_t* leftChannel;
    const char16_t* rightChannel;
    const char16_t* leftDb;
    const char16_t* rightDb;
};
// The channel numbers run through the groups in pairs, 0 and 1 for the front up to 6 and 7 for the
// sides, so no two sliders of a page share a Tag. The dB boxes follow no common pattern (LFdB, but
// CdB and WdB), which is why every name is spelled out instead of being joined from parts.
constexpr SpeakerGroup kSpeakerGroups[] = {
    {u"FrontChannels", u"FrontBalance", u"FrontLeft", u"FrontRight", u"0", u"1", u"LFdB", u"RFdB"},
    {u"RearChannels", u"RearBalance", u"RearLeft", u"RearRight", u"2", u"3", u"LBdB", u"RBdB"},
    {u"CWChannels", u"CWBalance", u"CWLeft", u"CWRight", u"4", u"5", u"CdB", u"WdB"},
    {u"SideChannels", u"SideBalance", u"SideLeft", u"SideRight", u"6", u"7", u"LSdB", u"RSdB"},
};

// Ten slider names, each of which gets a control row in PageRows and a Minimum and a Maximum row
// in ValueManifest. A band added here thus needs its slider, with the range -20 to 20, on all four
// EQ pages.
constexpr const char16_t* kEqBands[] = {u"Hz30", u"Hz60", u"Hz120", u"Hz250", u"Hz500",
                                        u"Hz1K", u"Hz2K", u"Hz4K",  u"Hz8K",  u"Hz16K"};
// Radio buttons, unlike BtnSave and BtnDelete on the same page, which are of kind Button and are
// therefore listed apart in PageRows.
constexpr const char16_t* kEqPresets[] = {u"BtnDance", u"BtnRap",    u"BtnMetal",   u"BtnJazz",  u"BtnSoftRock",
                                          u"BtnRock",  u"BtnLive",   u"BtnTreble",  u"BtnBass",  u"BtnClassic",
                                          u"BtnVocal", u"BtnDefault", u"BtnUserDefine"};
// Ten labels for the bands and three for the scale. Text+20 and Text-20 agree with the band limits
// that ValueManifest demands, so a change of range touches both places.
constexpr const char16_t* kEqLabels[] = {u"Text30", u"Text60",  u"Text120", u"Text250", u"Text500", u"Text1K",
                                         u"Text2K", u"Text4K",  u"Text8K",  u"Text16K", u"Text+20", u"Text-20",
                                         u"Text0"};

// Compared as element names, so the punctuation in Neo:PC is part of the name. Each becomes a
// TextBlock row of MainWindow.
constexpr const char16_t* kStatusIndicators[] = {u"EQ", u"EM", u"VSS", u"FB", u"KS", u"VF", u"XSS", u"XSH", u"AB",
                                                 u"DB", u"SVN", u"VC", u"SMX", u"SF", u"ENC", u"AEC", u"BF", u"NR",
                                                 u"MV", u"DS", u"PLIIX", u"DL", u"SS", u"Neo:PC", u"Interactive"};

// The handler factory's page names.
constexpr const char16_t* kFactoryPages[] = {
    u"SpeakerEM", u"SpeakerQuarterEM", u"SpeakerSetting", u"SpeakerQuarterSetting", u"SpeakerDTSSS",
    u"SpeakerQuarterDTSSS", u"HeadPhoneDTSSS", u"HDMISamplingRate", u"HeadPhoneSamplingRate",
    u"LineInSamplingRate", u"MicInSamplingRate", u"DesktopMicSamplingRate", u"SPDIFInSamplingRate",
    u"SPDIFOutSamplingRate", u"SpeakerSamplingRate", u"StereoMixSamplingRate", u"SpeakerDolbyHPVS",
    u"SpeakerQuarterDolbyHPVS", u"HeadPhoneDolbyHPVS", u"SpeakerDolbyHPV2", u"SpeakerQuarterDolbyHPV2",
    u"HeadPhoneDolbyHPV2", u"SpeakerVirtual", u"SpeakerQuarterVirtual", u"HeadPhoneVirtual", u"SPDIFOutVirtual",
    u"HeadPhoneEM", u"SPDIFOutEM", u"MicInAEC", u"DesktopMicAEC", u"MicInENC", u"DesktopMicENC",
    u"MicInNoiseReduction", u"DesktopMicNoiseReduction", u"HeadPhoneSetting", u"SPDIFOutSetting", u"HDMIVol",
    u"HeadPhoneVol", u"LineInVol", u"MicInVol", u"DesktopMicVol", u"SPDIFInVol", u"SPDIFOutVol", u"SpeakerVol",
    u"SpeakerQuarterVol", u"StereoMixVol", u"SpeakerHWEQ", u"SpeakerQuarterHWEQ", u"HeadPhoneHWEQ",
    u"SpeakerFlexBass", u"SpeakerEQ", u"SpeakerQuarterEQ", u"HeadPhoneEQ", u"SPDIFOutEQ", u"SpeakerKaraoke",
    u"SpeakerQuarterKaraoke", u"HeadPhoneZorvelCarolix", u"SPDIFOutKaraoke", u"MicInKaraoke",
    u"MicInZorvelMagicVoice", u"DesktopMicKaraoke", u"DesktopMicZorvelMagicVoice", u"MicInBoost",
    u"DesktopMicBoost", u"SpeakerZorvelSurroundSpeakers", u"SpeakerQuarterZorvelSurroundSpeakers",
    u"SpeakerZorvelSurroundHeadPhone", u"SpeakerQuarterZorvelSurroundHeadPhone",
    u"HeadPhoneZorvelSurroundHeadPhone", u"HeadPhoneZorvelSurroundSpeakers", u"MicInBeamForming",
    u"SpeakerDolbyPLIIx", u"SpeakerQuarterDolbyPLIIx", u"SpeakerDTSNeoPC", u"SpeakerQuarterDTSNeoPC",
    u"SpeakerZevudedeDav", u"SpeakerQuarterZevudedeDav", u"HeadPhoneZevudedeDav"};
// The playback half of kEndpoints. Every one of them has all four Zorvel pages, HDMI included,
// although HDMI has no EQ, Virtual or EM page.
constexpr const char16_t* kRenderEndpoints[] = {u"Speaker", u"SpeakerQuarter", u"HeadPhone", u"HDMI", u"SPDIFOut"};
// The same four words as in kZorvelPages, in another order. This list only makes panel names in
// RequiredPanels, while kZorvelPages describes the controls, so a new page word has to go into
// both.
constexpr const char16_t* kZorvelWords[] = {u"ZorvelSmartVolume", u"ZorvelDynamicBass", u"ZorvelAudioBrilliant",
                                            u"ZorvelVoiceClarity"};

// Rows of the main window. Names such as SpeakerVol also occur in other files, which is no clash,
// because a row names its file as well as its control.
void MainWindowRows(std::vector<ControlRow>& rows)
{
    const std::u16string f = u"MainWindow";
    Add(rows, f, {u"PanelDeviceList", u"PanelDeviceIconList", u"PanelStatus", u"PanelProfile", u"PanelProfileList",
                  u"OutWrapPanel", u"InWrapPanel", u"DolbyWrapPanel", u"DTSWrapPanel"},
        u"Canvas");
    Add(rows, f, {u"FrameContent", u"PanelProfileListContent"}, u"Embed");
    Add(rows, f, {u"SpeakerVol"}, u"Slider");
    Add(rows, f, {u"SpeakerMute", u"EnableSmartVol", u"EnableGX", u"EnableENC"}, u"CheckBox");
    Add(rows, f, {u"BtnASIO", u"BtnClose", u"BtnMinimize", u"BtnMainLogo", u"BtnSetting", u"BtnInfo",
                  u"PanelSwitchButton", u"ScrollUp", u"ScrollDown", u"ScrollLeft", u"ScrollRight", u"AddProfile",
                  u"DeleteProfile"},
        u"Button");
    // The names are matched as text, so spellings like KHzVaule have to equal the markup letter
    // for letter. Note that 2 and 2/ are two separate elements.
    Add(rows, f, {u"Render_Method", u"Capture_Method", u"KHzVaule", u"KHz", u"KHz2", u"KHz3", u"2", u"4", u"5.1",
                  u"7.1", u"2/", u"4/", u"5.1/", u"Out", u"In", u"Dolby", u"dts", u"DescriptionName"},
        u"TextBlock");
    for (const char16_t* indicator : kStatusIndicators)
        rows.push_back({f, indicator, u"TextBlock"});
    // The endpoint elements come from the program's own table instead of a copy of it, so an entry
    // added there adds three rows here: a canvas and two radio buttons.
    for (const EndpointElementNames& r : EndpointElementNameLists) {
        rows.push_back({f, r.panel, u"Canvas"});
        rows.push_back({f, r.menu, u"RadioButton"});
        rows.push_back({f, r.defaultMark, u"RadioButton"});
    }
}

// Rows of the dialogs, tray menus and the text box menu. Their file names are whole and fixed,
// without the apo prefix that the effect pages carry.
void DialogRows(std::vector<ControlRow>& rows)
{
    Add(rows, u"DialogMessageBox", {u"Message_Title", u"Message_Text"}, u"TextBlock");
    Add(rows, u"DialogMessageBox", {u"ConfirmIcon", u"ErrorIcon", u"WarningIcon"}, u"Image");
    Add(rows, u"DialogMessageBox", {u"BtnYes", u"BtnNo", u"BtnClose", u"BtnWinClose"}, u"Button");
    Add(rows, u"Dialog_WelcomeMsg", {u"BtnDisableWelcomeMsg"}, u"CheckBox");
    Add(rows, u"Dialog_WelcomeMsg", {u"BtnExit", u"BtnWinClose"}, u"Button");
    Add(rows, u"Dialog_ENCPromptMsg", {u"BtnDisableENCPromptMsg"}, u"CheckBox");
    Add(rows, u"Dialog_ENCPromptMsg", {u"BtnExit"}, u"Button");
    Add(rows, u"Dialog_AppSetting", {u"Apply", u"Cancel", u"OK", u"BtnWinClose"}, u"Button");
    Add(rows, u"Dialog_AppSetting", {u"SystemTray", u"DisableWelcomeMsg"}, u"CheckBox");
    Add(rows, u"Dialog_AppSetting", {u"UITransparent"}, u"Slider");
    Add(rows, u"Dialog_AppSetting", {u"MultiLanguage", u"AudioDevice", u"Skin"}, u"ComboBox");
    // Each key's item doubles as the name of the text block in the dialog, so an entry added to
    // the table demands a matching TextBlock in DialogInfo.
    for (const InformationKey& key : InformationKeyTable)
        rows.push_back({u"DialogInfo", key.item, u"TextBlock"});
    Add(rows, u"DialogInfo", {u"LogoCanvas"}, u"Canvas");
    Add(rows, u"DialogInfo", {u"BtnUrl", u"BtnDetail", u"BtnLegal", u"BtnClose"}, u"Button");
    // ValueManifest walks the same table and demands Visibility Hidden for these images. An added
    // logo therefore needs both the image and its hidden start state in the markup.
    for (const EffectLogo& logo : EffectLogoTable)
        rows.push_back({u"DialogInfo", logo.element, u"Image"});
    Add(rows, u"DialogInfo_DetailWindow", {u"PanelDetailList"}, u"Canvas");
    Add(rows, u"DialogInfo_DetailWindow", {u"item", u"itemVer", u"itemDate"}, u"TextBlock");
    Add(rows, u"DialogInfo_DetailWindow", {u"ArrowUp", u"ArrowDown", u"DetailWindowClose"}, u"Button");
    Add(rows, u"DialogInfo_Legal", {u"DetailWindowExit"}, u"Button");
    Add(rows, u"Dialog_AddProFile", {u"AddProfileName", u"AddProfileDescription"}, u"TextBox");
    Add(rows, u"Dialog_AddProFile", {u"AddProFileBtnYes", u"AddProFileBtnNo"}, u"Button");
    Add(rows, u"Dialog_DelProFile", {u"DelProFileBtnYes", u"DelProFileBtnNo"}, u"Button");
    Add(rows, u"Dialog_DelProFile", {u"PanelProfileSeletDescription"}, u"TextBlock");
    // The tray popup's slider and check box bear the same names as those in MainWindow. The file
    // name is what keeps the two pairs apart.
    Add(rows, u"SystemTrayLClick", {u"SpeakerVol"}, u"Slider");
    Add(rows, u"SystemTrayLClick", {u"SpeakerMute"}, u"CheckBox");
    Add(rows, u"SystemTrayRClick", {u"OpenMainWnd", u"ASIO", u"MultimediaProperties", u"SoundRecorder",
                                    u"VolumeControl", u"WindowMediaPlayer", u"Settings", u"AppClose"},
        u"SkinMenuItem");
    Add(rows, u"MenuTextBox", {u"Cut", u"Copy", u"Paste", u"Delete", u"SelectAll"}, u"SkinMenuItem");
}

void PageRows(std::vector<ControlRow>& rows)
{
    for (const char16_t* endpoint : kTwoChannelVolume) {
        // The endpoint is a plain pointer, and two pointers cannot be added, so it has to become a
        // std::u16string before the joining. HeadPhone gives apoHeadPhoneVol.
        const std::u16string f = u"apo" + std::u16string(endpoint) + u"Vol";
        Add(rows, f, {u"LeftChannel", u"RightChannel"}, u"Slider");
        Add(rows, f, {u"LdB", u"RdB"}, u"TextBox");
        Add(rows, f, {u"Balance", u"Mute"}, u"CheckBox");
    }
    // Adds one more row to pages the loop above has already covered: apoMicInVol ends up with
    // seven rows and apoHeadPhoneVol with six.
    for (const char16_t* endpoint : kCaptureEndpoints)
        rows.push_back({u"apo" + std::u16string(endpoint) + u"Vol", u"ListenToDevice", u"CheckBox"});
    for (const char16_t* endpoint : {u"Speaker", u"SpeakerQuarter"}) {
        const std::u16string f = u"apo" + std::u16string(endpoint) + u"Vol";
        Add(rows, f, {u"MasterVol"}, u"Slider");
        Add(rows, f, {u"MasterdB"}, u"TextBox");
        // The speaker pages call their switch BtnMute and the two-channel pages call it Mute, so
        // the two sets of rows cannot be merged.
        Add(rows, f, {u"BtnMute"}, u"CheckBox");
        Add(rows, f, {u"BtnDeviceSpecificControlHP", u"BtnDeviceSpecificControlRCA"}, u"RadioButton");
        // Six rows a group: panel, link, two sliders and two dB boxes. With the five rows above,
        // each speaker page gets 5 + 4 x 6 = 29.
        for (const SpeakerGroup& g : kSpeakerGroups) {
            Add(rows, f, {g.panel}, u"Canvas");
            Add(rows, f, {g.link}, u"CheckBox");
            Add(rows, f, {g.left, g.right}, u"Slider");
            Add(rows, f, {g.leftDb, g.rightDb}, u"TextBox");
        }
    }
    // Each page gets 42 rows: six single controls, ten bands, thirteen presets and thirteen
    // labels.
    for (const char16_t* endpoint : kEqEndpoints) {
        const std::u16string f = u"apo" + std::u16string(endpoint) + u"EQ";
        Add(rows, f, {u"BtnEnableEQ"}, u"CheckBox");
        Add(rows, f, {u"EQ_Logo"}, u"Image");
        Add(rows, f, {u"BtnSave", u"BtnDelete"}, u"Button");
        Add(rows, f, {u"EQProfileName"}, u"TextBox");
        Add(rows, f, {u"EQProfileList"}, u"ComboBox");
        for (const char16_t* band : kEqBands)
            rows.push_back({f, band, u"Slider"});
        for (const char16_t* preset : kEqPresets)
            rows.push_back({f, preset, u"RadioButton"});
        for (const char16_t* label : kEqLabels)
            rows.push_back({f, label, u"TextBlock"});
    }
}

// Rows of the Setting pages. All four pages share the front pair, the test switch and the terminal
// list; the rest depends on the endpoint, so the conditions below decide which controls a page
// must have.
void SettingRows(std::vector<ControlRow>& rows)
{
    for (const char16_t* endpoint : {u"Speaker", u"SpeakerQuarter", u"HeadPhone", u"SPDIFOut"}) {
        const std::u16string f = u"apo" + std::u16string(endpoint) + u"Setting";
        // A prefix test: with start position 0, rfind can match only at the very beginning.
        // Speaker and SpeakerQuarter give 0 and pass, while HeadPhone and SPDIFOut give npos. An
        // endpoint added later whose name begins with Speaker would count as a speaker page too.
        const bool speakers = std::u16string(endpoint).rfind(u"Speaker", 0) == 0;
        Add(rows, f, {u"ImgLF", u"ImgRF"}, u"RadioButton");
        Add(rows, f, {u"BtnSpeakerTest"}, u"CheckBox");
        Add(rows, f, {u"OutputTerminalTypeControl"}, u"ComboBox");
        if (speakers) {
            Add(rows, f, {u"ImgLB", u"ImgRB", u"ImgCenter", u"ImgWoofer", u"ImgLS", u"ImgRS", u"Channels2",
                          u"Channels4", u"Channels6", u"Channels8"},
                u"RadioButton");
            Add(rows, f, {u"Canvas_Channels4", u"Canvas_Channels6", u"Canvas_Channels8", u"Canvas_WooferCenterSwap"},
                u"Canvas");
            Add(rows, f, {u"WooferCenterSwap", u"SideBackSwap"}, u"CheckBox");
        }
        // Channel copy is asked for on three of the four pages, all but HeadPhone. The name is
        // turned into a string first so that the text is compared and not the address of a
        // literal.
        if (speakers || std::u16string(endpoint) == u"SPDIFOut") {
            Add(rows, f, {u"ChannelCopy"}, u"CheckBox");
            Add(rows, f, {u"ChannelCopy_Text"}, u"TextBlock");
            Add(rows, f, {u"Canvas_ChannelCopy"}, u"Canvas");
        }
    }
    // HeadPhone is here the name of a radio button on the page, not the endpoint that makes up the
    // file name. The three rows stand outside the loop because no other Setting page has these
    // controls.
    rows.push_back({u"apoHeadPhoneSetting", u"HeadPhone", u"RadioButton"});
    rows.push_back({u"apoHeadPhoneSetting", u"Amplifier", u"ComboBox"});
    rows.push_back({u"apoHeadPhoneSetting", u"AmplifierTB", u"Canvas"});
}

// The microphone-processing pages: switch, pictures on and off, logo.
struct MicPage {
    // The last part of the file name: AEC with MicIn gives apoMicInAEC.
    const char16_t* word;
    const char16_t* button;
    const char16_t* on;
    const char16_t* off;
    // Null when the page has no logo. EffectPageRows then leaves the row out, so AEC yields three
    // rows where ENC and NoiseReduction yield four.
    const char16_t* logo;
};
constexpr MicPage kMicPages[] = {
    {u"AEC", u"BtnEnableAEC", u"Diagram_AECOn", u"Diagram_AECOff", nullptr},
    {u"ENC", u"BtnEnableENC", u"Diagram_ENCOn", u"Diagram_ENCOff", u"MicInENC_Logo_Image"},
    {u"NoiseReduction", u"BtnEnableNR", u"Diagram_NROn", u"Diagram_NROff", u"NR_Logo"},
};

// One slider with its text box and its limits. A null slider marks an unused slot, and the other
// three members are then null as well.
struct ZorvelLevel {
    const char16_t* slider;
    // Limits are text, as they are compared with attribute values of the markup. They go into
    // ValueManifest only; the control rows take just the slider and the text box.
    const char16_t* minimum;
    const char16_t* maximum;
    const char16_t* textBox;
};
struct ZorvelPage {
    const char16_t* word;
    const char16_t* button;
    const char16_t* logo;
    // Two slots, of which the first is filled on every page. A page with one slider leaves the
    // second as {}, which sets all its pointers to null, and both loops over the levels skip it.
    ZorvelLevel levels[2];
    // Null entries are skipped. The resets are not tied to the sliders by the loops:
    // ZorvelSmartVolume has a slider but two null resets, so it asks for no reset button.
    const char16_t* resets[2];
};
// The sliders show the levels the pages write: brilliance and clarity as
// shown levels 0..6, the others as stored.
constexpr ZorvelPage kZorvelPages[] = {
    {u"ZorvelAudioBrilliant", u"BtnEnableAudioBrilliant", u"AudioBrilliant_Logo",
     {{u"BrilliantLevel", u"0", u"6", u"LevelTextBox"}, {}}, {u"ResetBrilliant", nullptr}},
    {u"ZorvelDynamicBass", u"BtnEnableDynamicBass", u"DynamicBass_Logo",
     {{u"BassLevel", u"0", u"10", u"LevelTextBox"}, {u"CutoffFrequency", u"100", u"400", u"FrequencyTextBox"}},
     {u"ResetBassLevel", u"ResetFrequency"}},
    {u"ZorvelSmartVolume", u"BtnEnableSmartVol", u"SmartVol_Logo", {{u"VolumeLevel", u"0", u"100", u"LevelTextBox"}, {}},
     {nullptr, nullptr}},
    {u"ZorvelVoiceClarity", u"BtnEnableVoiceClarity", u"VoiceClarity_Logo",
     {{u"VoiceClarityLevel", u"0", u"6", u"LevelTextBox"}, {u"SuppLevel", u"0", u"20", u"SuppLevelTextBox"}},
     {u"ResetVoiceLevel", u"ResetSuppLevel"}},
};

// Nine endpoints; SpeakerQuarter and SPDIFInRCA have no such page. Both SamplingRateRows and
// SamplingRatePages read this list, so the pages they name are the same. kFactoryPages holds the
// matching panel names as literals and has to be kept equal by hand.
constexpr const char16_t* kSamplingRatePages[] = {u"Speaker", u"HeadPhone", u"HDMI", u"SPDIFOut", u"MicIn",
                                                  u"DesktopMic", u"LineIn", u"SPDIFIn", u"StereoMix"};
// Rates in hertz, used as the tail of three control names each. RateSlotOrder lists the canvases
// of the same six rates by literal, so a rate added here has to be given its place there too.
constexpr const char16_t* kRates[] = {u"44100", u"48000", u"88200", u"96000", u"176400", u"192000"};

// Every page must hold the controls of every rate and bit depth, whatever the endpoint. That makes
// 6 x 3 + 10 = 28 rows a page, and 32 for the S/PDIF output.
void SamplingRateRows(std::vector<ControlRow>& rows)
{
    for (const char16_t* endpoint : kSamplingRatePages) {
        const std::u16string f = u"apo" + std::u16string(endpoint) + u"SamplingRate";
        for (const char16_t* rate : kRates) {
            // These names are joined at run time, so they are pushed directly instead of through
            // Add. For 44100 the three rows are Canvas44100, Hz44100 and Diagram44100.
            rows.push_back({f, u"Canvas" + std::u16string(rate), u"Canvas"});
            rows.push_back({f, u"Hz" + std::u16string(rate), u"RadioButton"});
            rows.push_back({f, u"Diagram" + std::u16string(rate), u"Image"});
        }
        Add(rows, f, {u"CanvasBitDepth", u"Canvas16", u"Canvas24", u"Canvas32"}, u"Canvas");
        Add(rows, f, {u"BitDepth16", u"BitDepth24", u"BitDepth32"}, u"RadioButton");
        Add(rows, f, {u"Diagram16Bits", u"Diagram24Bits", u"Diagram32Bits"}, u"Image");
    }
    // The two encoder choices belong to the S/PDIF output page alone, so they are added once after
    // the loop.
    Add(rows, u"apoSPDIFOutSamplingRate", {u"CanvasDolbyDigitalLive", u"CanvasDTSInteractive"}, u"Canvas");
    Add(rows, u"apoSPDIFOutSamplingRate", {u"DolbyDigitalLive", u"DTSInteractive"}, u"RadioButton");
}

// Joined with _dB_Bar into slider names, LF giving LF_dB_Bar. VirtualRows and ValueManifest must
// build the name in the same way, or the range would be asked of a slider that has no control row.
constexpr const char16_t* kVirtualChannels[] = {u"LF", u"RF", u"LB", u"RB", u"C", u"W", u"LS", u"RS"};

// Rows of the Virtual pages, sixteen a page: eight single controls and one level bar for each of
// the eight channels. All four pages have all eight bars, the headphone page too.
void VirtualRows(std::vector<ControlRow>& rows)
{
    for (const char16_t* endpoint : kEqEndpoints) {
        const std::u16string f = u"apo" + std::u16string(endpoint) + u"Virtual";
        Add(rows, f, {u"BtnEnableSpeakerVirtual", u"ChannelCopy"}, u"CheckBox");
        // The kind is PanelVS, an element type of its own, so a plain Canvas of the same name
        // would not be what this row asks for.
        Add(rows, f, {u"PanelVSRoom"}, u"PanelVS");
        Add(rows, f, {u"Clockwise", u"CounterClockwise", u"WiseArround", u"Manual"}, u"RadioButton");
        Add(rows, f, {u"Reset"}, u"Button");
        for (const char16_t* channel : kVirtualChannels)
            rows.push_back({f, std::u16string(channel) + u"_dB_Bar", u"Slider"});
    }
}

// Rows of three groups of pages: FlexBass, the surround pages for speakers, and karaoke. FlexBass
// exists for the Speaker endpoint only and so needs no loop.
void SpeakerEffectRows(std::vector<ControlRow>& rows)
{
    const std::u16string flex = u"apoSpeakerFlexBass";
    Add(rows, flex, {u"CutFrequency", u"BassLevel"}, u"Slider");
    Add(rows, flex, {u"FrontLR", u"SideLR", u"BackLR", u"CenterCombox"}, u"ComboBox");
    Add(rows, flex, {u"ComboxTitle_LsRs", u"ComboxTitle_LbRb", u"ComboxTitle_C"}, u"TextBlock");
    // Seven positions have two pictures each, a plain one and one ending in _LARGE. ImgWoofer has
    // a single picture.
    Add(rows, flex, {u"FrontL", u"Center", u"FrontR", u"SideLS", u"SideRS", u"BackLB", u"BackRB", u"FrontL_LARGE",
                     u"Center_LARGE", u"FrontR_LARGE", u"SideLS_LARGE", u"SideRS_LARGE", u"BackLB_LARGE",
                     u"BackRB_LARGE", u"ImgWoofer"},
        u"Image");
    Add(rows, flex, {u"MainContent", u"FB_Logo"}, u"Canvas");
    Add(rows, flex, {u"BtnEnableFlexBass"}, u"CheckBox");
    for (const char16_t* endpoint : {u"Speaker", u"SpeakerQuarter", u"HeadPhone"}) {
        const std::u16string f = u"apo" + std::u16string(endpoint) + u"ZorvelSurroundSpeakers";
        Add(rows, f, {u"SFExpansion", u"SPKAngle"}, u"Slider");
        Add(rows, f, {u"BtnZorvelMusic", u"BtnZorvelMovie"}, u"RadioButton");
        Add(rows, f, {u"BtnZorvelMusic_Text", u"BtnZorvelMovie_Text", u"ZorvelSurroundSpeakers_ChannelCopySF",
                      u"ZorvelSurroundSpeakers_Sound_Field_Expansion", u"ZorvelSurroundSpeakers_Speaker_Angle",
                      u"ZorvelSurroundSpeakers_Narrow", u"ZorvelSurroundSpeakers_Wide", u"Tick1", u"Tick2", u"Tick3",
                      u"Tick4", u"Tick5", u"Tick6", u"Tick7", u"Angle5", u"Angle10", u"Angle15", u"Angle20",
                      u"Angle30"},
            u"TextBlock");
        Add(rows, f, {u"Zorvel_Logo_BW", u"Diagram"}, u"Image");
        Add(rows, f, {u"Speaker_Diagram_On", u"Speaker_Diagram_Off"}, u"Image");
        Add(rows, f, {u"ChannelsSetting"}, u"Button");
        Add(rows, f, {u"GreyMainContent", u"WarningContent"}, u"Canvas");
        Add(rows, f, {u"BtnEnableZorvelSurroundSpeakers", u"ChannelCopy", u"BtnSpeakerTest"}, u"CheckBox");
        // The same eight names as on the speaker Setting pages, again as radio buttons. The
        // surround pages for headphones use them as well, so a rename has to be made in all three
        // functions.
        Add(rows, f, {u"ImgLF", u"ImgRF", u"ImgCenter", u"ImgWoofer", u"ImgLB", u"ImgRB", u"ImgLS", u"ImgRS"},
            u"RadioButton");
    }
    // Whole file names are listed because the last part differs: three pages end in Karaoke and
    // the headphone page in ZorvelCarolix. Joining endpoint and word would name a file that
    // doesn't belong to the set.
    for (const char16_t* page : {u"apoSpeakerKaraoke", u"apoSpeakerQuarterKaraoke", u"apoSPDIFOutKaraoke",
                                 u"apoHeadPhoneZorvelCarolix"}) {
        // VocalCanellation is the name as looked up, and BtnEnableVocalCanellation below is
        // spelled alike. A change of spelling must be made in the markup and here together.
        Add(rows, page, {u"KeyShifting", u"VocalCanellation"}, u"Slider");
        Add(rows, page, {u"KeyShiftValue", u"VocalCancelValue"}, u"TextBox");
        Add(rows, page, {u"Tick1", u"Tick2", u"Tick3", u"Tick4", u"Tick5", u"Tick6", u"Tick7", u"Tick8", u"Tick9",
                         u"Tick10", u"Low", u"High", u"Voice", u"NoVoice"},
            u"TextBlock");
        Add(rows, page, {u"BtnKSReset", u"BtnVCReset"}, u"Button");
        Add(rows, page, {u"BtnEnableKeyShifting", u"BtnEnableVocalCanellation"}, u"CheckBox");
        Add(rows, page, {u"Carolix_Logo"}, u"Image");
    }
}

// Rows of the two decoder pages for each speaker endpoint. The pages share their layout and differ
// in the logo, the name of the enable switch, and the panorama pair that only DolbyPLIIx has.
void DecoderRows(std::vector<ControlRow>& rows)
{
    for (const char16_t* endpoint : {u"Speaker", u"SpeakerQuarter"}) {
        // std::pair deduces plain pointers from the literals, so both pairs have one type although
        // the texts differ in length. The braced list needs that, as its elements must all be of
        // the same type.
        for (const auto& [word, logo] : {std::pair{u"DolbyPLIIx", u"ProLogic_Logo"}, std::pair{u"DTSNeoPC", u"NeoPC_Logo"}}) {
            const std::u16string f = u"apo" + std::u16string(endpoint) + word;
            Add(rows, f, {u"BtnMusicMode", u"BtnMovieMode"}, u"RadioButton");
            Add(rows, f, {u"CenterGain", u"Dimension"}, u"Slider");
            Add(rows, f, {u"BtnReset", u"ChannelsSetting"}, u"Button");
            Add(rows, f, {u"Fan", logo}, u"Image");
            Add(rows, f, {u"Shape"}, u"Shape");
            Add(rows, f, {u"MainContent", u"WarningContent"}, u"Canvas");
            // The switch names follow no common pattern (one has an underscore), so the name is
            // chosen by the word. The word is made a string so that its text is compared.
            Add(rows, f, {std::u16string(word) == u"DolbyPLIIx" ? u"BtnEnableDolby_PLIIx" : u"BtnEnableDTSNeoPC"},
                u"CheckBox");
        }
        // Done after the inner loop, once an endpoint, because the panorama controls would
        // otherwise be demanded of the DTSNeoPC page too.
        const std::u16string pliix = u"apo" + std::u16string(endpoint) + u"DolbyPLIIx";
        Add(rows, pliix, {u"BtnPanorama"}, u"CheckBox");
        Add(rows, pliix, {u"Panorama"}, u"TextBlock");
    }
}

// The three endpoints that have all five kinds of page listed by StereoEffectRows, which makes
// fifteen files in all.
constexpr const char16_t* kStereoEffectEndpoints[] = {u"Speaker", u"SpeakerQuarter", u"HeadPhone"};

// The pages of the stereo virtualisers and of channel copy; each but the
// headphone processor's shows a warning panel on other than two channels.
void StereoEffectRows(std::vector<ControlRow>& rows)
{
    for (const char16_t* endpoint : kStereoEffectEndpoints) {
        const std::u16string e = endpoint;
        const std::u16string dolby = u"apo" + e + u"DolbyHPVS";
        // Here and on the DTSSS page the normal content is called MainContent, while the
        // ZevudedeDav and ZorvelSurroundHeadPhone pages call it GreyMainContent. The two names are
        // not interchangeable in these rows.
        Add(rows, dolby, {u"MainContent", u"WarningContent", u"BSDHP", u"BSDVS"}, u"Canvas");
        Add(rows, dolby, {u"BtnEnableDolbySurroundEffect"}, u"CheckBox");
        Add(rows, dolby, {u"BtnEnableHP", u"BtnEnableVS", u"BtnHPDH1", u"BtnHPDH2", u"BtnHPDH3", u"BtnVSSmall",
                          u"BtnVSLarge"},
            u"RadioButton");
        Add(rows, dolby, {u"TitleDolbyHPVS", u"TitleCheckDolbyHPVS", u"TitleCheckDolbyHP", u"TitleCheckDolbyVS"},
            u"TextBlock");
        Add(rows, dolby, {u"LogoHP", u"LogoVS", u"ImgHPDH1", u"ImgHPDH2", u"ImgHPDH3", u"ImgVSSmall", u"ImgVSLarge"},
            u"Image");
        Add(rows, dolby, {u"ChannelsSetting"}, u"Button");

        // Shares BtnEnableDolbySurroundEffect, TitleCheckDolbyHP and BSDHP with the DolbyHPVS
        // page. It asks for neither WarningContent nor ChannelsSetting.
        const std::u16string processor = u"apo" + e + u"DolbyHPV2";
        Add(rows, processor, {u"BtnEnableDolbySurroundEffect"}, u"CheckBox");
        Add(rows, processor, {u"TitleCheckDolbyHP"}, u"TextBlock");
        Add(rows, processor, {u"BSDHP"}, u"Canvas");

        const std::u16string copy = u"apo" + e + u"ZevudedeDav";
        Add(rows, copy, {u"BtnEnableSM"}, u"CheckBox");
        Add(rows, copy, {u"ChannelsSetting"}, u"Button");
        // One picture for the off state and one for each of 4, 6 and 8.
        Add(rows, copy, {u"Diagram_SM_Off", u"Diagram_SM_4", u"Diagram_SM_6", u"Diagram_SM_8",
                         u"ZevudedeDav_Logo_Image"},
            u"Image");
        Add(rows, copy, {u"GreyMainContent", u"WarningContent"}, u"Canvas");

        const std::u16string sensation = u"apo" + e + u"DTSSS";
        Add(rows, sensation, {u"EnableDTSSS", u"MixLFEChanneltoOutput", u"DTSVoiceClarity"}, u"CheckBox");
        Add(rows, sensation, {u"ModeSpeaker", u"ModeHeadphone", u"ContentTypeMovie", u"ContentTypeMusic"},
            u"RadioButton");
        Add(rows, sensation, {u"SoundStageExpansionFactor", u"PhysicalSpeakerAngle", u"DTSVoiceClarityGain"},
            u"Slider");
        Add(rows, sensation, {u"CanvasEnableDTSSS", u"CanvasDTSVoiceClarityGain", u"CanvasExpanFactor",
                              u"CanvasSpeakerAngle", u"MainContent", u"WarningContent"},
            u"Canvas");
        Add(rows, sensation, {u"DiagramSpeaker", u"DiagramHeadphone"}, u"Image");
        Add(rows, sensation, {u"ChannelsSetting"}, u"Button");

        const std::u16string surround = u"apo" + e + u"ZorvelSurroundHeadPhone";
        Add(rows, surround, {u"BtnEnableZorvelSurroundHeadPhone", u"ChannelCopy", u"BtnSpeakerTest"}, u"CheckBox");
        Add(rows, surround, {u"Headphone_Diagram_On", u"Headphone_Diagram_Off", u"Headphone_Logo"}, u"Image");
        Add(rows, surround, {u"ChannelCopy_Text", u"RoomTitle", u"BtnZorvelMusic_Text", u"BtnZorvelMovie_Text"},
            u"TextBlock");
        Add(rows, surround, {u"RoomSizeS", u"RoomSizeM", u"RoomSizeL", u"BtnZorvelMusic", u"BtnZorvelMovie"},
            u"RadioButton");
        Add(rows, surround, {u"ImgLF", u"ImgRF", u"ImgCenter", u"ImgWoofer", u"ImgLB", u"ImgRB", u"ImgLS", u"ImgRS"},
            u"RadioButton");
        Add(rows, surround, {u"ChannelsSetting"}, u"Button");
        Add(rows, surround, {u"SpeakerTestView", u"GreyMainContent", u"WarningContent"}, u"Canvas");
    }
}

// The microphone karaoke pages: singing echo and voice changer, one handler for both words.
void MicKaraokeRows(std::vector<ControlRow>& rows)
{
    for (const char16_t* endpoint : {u"MicIn", u"DesktopMic"}) {
        for (const char16_t* word : {u"Karaoke", u"ZorvelMagicVoice"}) {
            const std::u16string f = u"apo" + std::u16string(endpoint) + word;
            // BtnEnableMircophoneEffects, like Defaul further down, is to be kept as it stands,
            // because the row asks for exactly this name.
            Add(rows, f, {u"BtnEnableMircophoneEffects", u"BtnEnableMagicVoice"}, u"CheckBox");
            Add(rows, f, {u"BtnMEReset"}, u"Button");
            Add(rows, f, {u"EchoLevel"}, u"Slider");
            Add(rows, f, {u"CanvasMicEcho", u"CanvasMagicVoice"}, u"Canvas");
            Add(rows, f, {u"MicEcho_Logo", u"MagicVoice_Logo"}, u"Image");
            Add(rows, f, {u"BtnMonster", u"BtnCartoon", u"BtnMan", u"BtnWoman"}, u"RadioButton");
            Add(rows, f, {u"Tick", u"Low", u"Defaul", u"High"}, u"TextBlock");
        }
    }
}

// Rows of the remaining effect pages. Each loop has its own endpoint list, as the effects don't
// exist for the same endpoints: HWEQ for three, the microphone pages for two, AGC for the six
// inputs, EM for four and the Zorvel pages for the five outputs.
void EffectPageRows(std::vector<ControlRow>& rows)
{
    for (const char16_t* endpoint : {u"Speaker", u"SpeakerQuarter", u"HeadPhone"}) {
        const std::u16string f = u"apo" + std::u16string(endpoint) + u"HWEQ";
        Add(rows, f, {u"BassLevel", u"TrebleLevel"}, u"Slider");
    }
    for (const char16_t* endpoint : {u"MicIn", u"DesktopMic"}) {
        const std::u16string f = u"apo" + std::u16string(endpoint) + u"Boost";
        // Both canvases are required on each Boost page, one for the slider form and one for the
        // check box form, so a page with only one of the two would not satisfy the rows.
        Add(rows, f, {u"ShowSlider", u"ShowCheckBox"}, u"Canvas");
        Add(rows, f, {u"Boost"}, u"Slider");
        Add(rows, f, {u"BoostLowValue", u"BoostHighValue"}, u"TextBlock");
        Add(rows, f, {u"BoostValue"}, u"TextBox");
        Add(rows, f, {u"BtnEnableBoost"}, u"CheckBox");
        // The inner loop uses the same endpoint but builds other file names: with MicIn it gives
        // apoMicInAEC, apoMicInENC and apoMicInNoiseReduction, eleven rows together.
        for (const MicPage& m : kMicPages) {
            const std::u16string page = u"apo" + std::u16string(endpoint) + m.word;
            rows.push_back({page, m.button, u"CheckBox"});
            rows.push_back({page, m.on, u"Image"});
            rows.push_back({page, m.off, u"Image"});
            if (m.logo)
                rows.push_back({page, m.logo, u"Image"});
        }
    }
    // Beam forming has a page for MicIn only, so these rows stand outside the microphone loop;
    // DesktopMic has no such panel in kFactoryPages either.
    Add(rows, u"apoMicInBeamForming", {u"BtnEnableBeamForming"}, u"CheckBox");
    Add(rows, u"apoMicInBeamForming", {u"Diagram_BEAMOn", u"Diagram_BEAMOff"}, u"Image");
    for (const char16_t* endpoint : kCaptureEndpoints) {
        const std::u16string f = u"apo" + std::u16string(endpoint) + u"AGC";
        rows.push_back({f, u"BtnEnableAGC", u"CheckBox"});
        rows.push_back({f, u"AGC", u"Slider"});
    }
    for (const char16_t* endpoint : kEqEndpoints) {
        const std::u16string f = u"apo" + std::u16string(endpoint) + u"EM";
        Add(rows, f, {u"BtnEnableEM"}, u"CheckBox");
        Add(rows, f, {u"BtnSmallRoom", u"BtnMediumRoom", u"BtnLargeRoom", u"BtnBathroom", u"BtnConcertHall",
                      u"BtnUnderWater", u"BtnPsychotic"},
            u"RadioButton");
        Add(rows, f, {u"EffectList"}, u"ComboBox");
        Add(rows, f, {u"TextRoomSize", u"TextEM"}, u"TextBlock");
        Add(rows, f, {u"EM_Logo"}, u"Image");
        Add(rows, f, {u"BtnEffectInCombox"}, u"Button");
    }
    for (const char16_t* endpoint : kRenderEndpoints) {
        // The number of rows varies with the filled slots. ZorvelDynamicBass gives nine: switch,
        // logo, MainContent, two sliders, two text boxes and two resets. ZorvelAudioBrilliant
        // gives six, with one slider, one text box and one reset.
        for (const ZorvelPage& z : kZorvelPages) {
            const std::u16string f = u"apo" + std::u16string(endpoint) + z.word;
            rows.push_back({f, z.button, u"CheckBox"});
            rows.push_back({f, z.logo, u"Image"});
            rows.push_back({f, u"MainContent", u"Canvas"});
            for (const ZorvelLevel& l : z.levels) {
                // The slider alone decides whether a slot is used, so a filled slot must have its
                // text box too.
                if (l.slider) {
                    rows.push_back({f, l.slider, u"Slider"});
                    rows.push_back({f, l.textBox, u"TextBox"});
                }
            }
            for (const char16_t* reset : z.resets) {
                if (reset)
                    rows.push_back({f, reset, u"Button"});
            }
        }
        // Only the smart volume page has a mode list. The row is pushed once an endpoint, after
        // the page loop, since ZorvelPage has no member for it.
        rows.push_back({u"apo" + std::u16string(endpoint) + u"ZorvelSmartVolume", u"Mode", u"ComboBox"});
    }
}

}  // namespace

// Returns a fresh list on each call. The groups only append and none reads what another has added,
// so their order decides nothing but the order of the rows. A new group of pages takes effect only
// once its function is called here.
std::vector<ControlRow> ControlManifest()
{
    std::vector<ControlRow> rows;
    MainWindowRows(rows);
    DialogRows(rows);
    PageRows(rows);
    SettingRows(rows);
    SamplingRateRows(rows);
    VirtualRows(rows);
    SpeakerEffectRows(rows);
    DecoderRows(rows);
    StereoEffectRows(rows);
    MicKaraokeRows(rows);
    EffectPageRows(rows);
    return rows;
}

// The attribute values the markup must carry: file, control, attribute, expected text. All values
// are text, numbers too. Each control named here also has a row in ControlManifest, and a new
// entry should keep to that, so that its kind is checked as well.
std::vector<ValueRow> ValueManifest()
{
    std::vector<ValueRow> rows = {
        {u"MainWindow", u"PanelProfile", u"Animate.Style", u"D3D"},
        {u"MainWindow", u"PanelProfile", u"Width", u"490"},
        {u"MainWindow", u"PanelProfile", u"Height", u"66"},
        {u"MainWindow", u"PanelStatus", u"Width", u"490"},
        {u"MainWindow", u"PanelStatus", u"Height", u"66"},
        {u"MainWindow", u"BtnMainLogo", u"Tag", u"https://*"},
        {u"DialogInfo", u"BtnUrl", u"Tag", u"https://*"},
        {u"MainWindow", u"SpeakerVol", u"Minimum", u"0"},
        {u"MainWindow", u"SpeakerVol", u"Maximum", u"100"},
        {u"Dialog_AppSetting", u"UITransparent", u"Minimum", u"0"},
        {u"Dialog_AppSetting", u"UITransparent", u"Maximum", u"9"},
    };
    // The information dialog shows the supported logos and hides none.
    for (const EffectLogo& logo : EffectLogoTable)
        rows.push_back({u"DialogInfo", logo.element, u"Visibility", u"Hidden"});
    // Two sliders with three values each make six rows a page. The Tag tells the sliders apart, 0
    // for LeftChannel and 1 for RightChannel, while the range 0 to 100 is common to both.
    for (const char16_t* endpoint : kTwoChannelVolume) {
        const std::u16string f = u"apo" + std::u16string(endpoint) + u"Vol";
        for (const auto& [slider, channel] : {std::pair{u"LeftChannel", u"0"}, std::pair{u"RightChannel", u"1"}}) {
            rows.push_back({f, slider, u"Tag", channel});
            rows.push_back({f, slider, u"Minimum", u"0"});
            rows.push_back({f, slider, u"Maximum", u"100"});
        }
    }
    // A listen switch names its endpoint exactly (the endpoint is found from the text).
    for (const char16_t* endpoint : kCaptureEndpoints)
        rows.push_back({u"apo" + std::u16string(endpoint) + u"Vol", u"ListenToDevice", u"Tag", endpoint});
    // On the speaker pages the Tag runs from 0 to 7 over the four groups: RearLeft must have 2 and
    // RearRight 3. A swapped pair in the markup would still pass the control rows, since both are
    // sliders, and shows up only through these values.
    for (const char16_t* endpoint : {u"Speaker", u"SpeakerQuarter"}) {
        const std::u16string f = u"apo" + std::u16string(endpoint) + u"Vol";
        for (const SpeakerGroup& g : kSpeakerGroups) {
            rows.push_back({f, g.left, u"Tag", g.leftChannel});
            rows.push_back({f, g.right, u"Tag", g.rightChannel});
        }
    }
    // Four pages of ten bands with two limits each give 80 rows. The range is symmetric, which
    // puts 0 in the middle of the slider.
    for (const char16_t* endpoint : kEqEndpoints) {
        for (const char16_t* band : kEqBands) {
            rows.push_back({u"apo" + std::u16string(endpoint) + u"EQ", band, u"Minimum", u"-20"});
            rows.push_back({u"apo" + std::u16string(endpoint) + u"EQ", band, u"Maximum", u"20"});
        }
    }
    // The shifter's level bars show -13 to 4.
    for (const char16_t* endpoint : kEqEndpoints) {
        // The name is joined exactly as in VirtualRows, so each limit belongs to a slider already
        // asked for there, such as LF_dB_Bar in apoSpeakerVirtual.
        for (const char16_t* channel : kVirtualChannels) {
            const std::u16string f = u"apo" + std::u16string(endpoint) + u"Virtual";
            rows.push_back({f, std::u16string(channel) + u"_dB_Bar", u"Minimum", u"-13"});
            rows.push_back({f, std::u16string(channel) + u"_dB_Bar", u"Maximum", u"4"});
        }
    }
    for (const char16_t* endpoint : kRenderEndpoints) {
        for (const ZorvelPage& z : kZorvelPages) {
            for (const ZorvelLevel& l : z.levels) {
                // An unused slot has null limits as well as a null slider, so it must be passed
                // over before a row is made from it. Six of the eight slots are filled, which
                // gives twelve rows an endpoint.
                if (!l.slider)
                    continue;
                rows.push_back({u"apo" + std::u16string(endpoint) + z.word, l.slider, u"Minimum", l.minimum});
                rows.push_back({u"apo" + std::u16string(endpoint) + z.word, l.slider, u"Maximum", l.maximum});
            }
        }
    }
    return rows;
}

// The sampling rate pages as file names, with the apo prefix, unlike the names from
// RequiredPanels. Each of them has every canvas that RateSlotOrder lists, since SamplingRateRows
// asks for all six rates on every page.
std::vector<std::u16string> SamplingRatePages()
{
    std::vector<std::u16string> pages;
    for (const char16_t* endpoint : kSamplingRatePages)
        pages.push_back(u"apo" + std::u16string(endpoint) + u"SamplingRate");
    return pages;
}

// The order is not numeric and must not be sorted or taken from kRates: the three lower and the
// three upper rates alternate, 44100, 96000, 48000, 176400 and so on.
std::vector<std::u16string> RateSlotOrder()
{
    // The order in which the page takes the canvases' places.
    return {u"Canvas44100", u"Canvas96000", u"Canvas48000", u"Canvas176400", u"Canvas88200", u"Canvas192000"};
}

// Panel names without the apo prefix that the rows' file names have: SpeakerEM here, apoSpeakerEM
// there. The lists overlap, so a name can occur more than once; SpeakerVol comes both from
// kFactoryPages and from kEndpoints. A caller that counts or reports by panel has to allow for
// that.
std::vector<std::u16string> RequiredPanels()
{
    std::vector<std::u16string> panels(std::begin(kFactoryPages), std::end(kFactoryPages));
    for (const char16_t* endpoint : kEndpoints)
        panels.push_back(std::u16string(endpoint) + u"Vol");
    // Five outputs with four words each give twenty names, from SpeakerZorvelSmartVolume to
    // SPDIFOutZorvelVoiceClarity. None of them is in kFactoryPages, so this loop is what makes
    // those panels required.
    for (const char16_t* endpoint : kRenderEndpoints) {
        for (const char16_t* word : kZorvelWords)
            panels.push_back(std::u16string(endpoint) + word);
    }
    // The AGC panels are likewise not in kFactoryPages; the six names come from here alone.
    for (const char16_t* endpoint : kCaptureEndpoints)
        panels.push_back(std::u16string(endpoint) + u"AGC");
    // The S/PDIF coaxial input's default label.
    panels.push_back(u"SPDIFInRCAVol");
    return panels;
}

}  // namespace mornvale::resources
