/*
 * Turns a window or panel name into a new handler object in two steps. The name is first matched
 * against an ordered table of rows to get a handler class, and the class then indexes an array of
 * creator functions. The array starts with the creators built in here and is shared with
 * RegisterHandlerCreator, which can add, replace or remove entries while the program runs. A name
 * can therefore be known and still give no handler, when its class has no creator at that moment.
 */
#include "app/HandlerFactory.h"

#include "app/AGCHandler.h"
#include "app/AppSettingHandler.h"
#include "app/InfoHandler.h"
#include "app/MessageBoxHandler.h"
#include "app/SystemTrayHandler.h"
#include "app/PanelDeviceListHandler.h"
#include "app/PanelJackMenuHandler.h"

#include <array>
#include <new>

namespace {

// Exact compares the whole name, so the "DialogInfo" row does not catch "DialogInfo_Legal"
// although it stands earlier. Contains accepts the word at any position in the name.
enum class Match { Exact, Contains };

// Several names can share one row when the same class serves them: "SpeakerEM" and
// "SpeakerQuarterEM" both give SpeakerEM. The handler class alone does not tell which of the names
// was asked for.
struct FactoryRow {
    Match match;
    // Up to four names; the unused places are null.
    const char16_t* names[4];
    // Also the index into the creator array, so it must stay below HandlerClass::Count.
    HandlerClass handlerClass;
};

using H = HandlerClass;
// The search takes the first row that matches, so order is part of the meaning. An exact name that
// holds one of the Contains words has to stand above that word's row, or the word would claim it.
// Names left out of a row's braces are initialised to null, which ends the list in Matches.
const FactoryRow kRows[] = {
    {Match::Exact, {u"MainWindow"}, H::MainHandler},
    {Match::Exact, {u"SpeakerEM", u"SpeakerQuarterEM"}, H::SpeakerEM},
    {Match::Exact, {u"SpeakerSetting", u"SpeakerQuarterSetting"}, H::SpeakerSetting},
    {Match::Exact, {u"SpeakerDTSSS", u"SpeakerQuarterDTSSS"}, H::SpeakerDTSSS},
    {Match::Exact, {u"HeadPhoneDTSSS"}, H::HeadPhoneDTSSS},
    {Match::Exact, {u"HDMISamplingRate"}, H::HDMISamplingRate},
    {Match::Exact, {u"HeadPhoneSamplingRate"}, H::HeadPhoneSamplingRate},
    {Match::Exact, {u"LineInSamplingRate"}, H::LineInSamplingRate},
    {Match::Exact, {u"MicInSamplingRate", u"DesktopMicSamplingRate"}, H::MicInSamplingRate},
    {Match::Exact, {u"SPDIFInSamplingRate"}, H::SPDIFInSamplingRate},
    {Match::Exact, {u"SPDIFOutSamplingRate"}, H::SPDIFOutSamplingRate},
    {Match::Exact, {u"SpeakerSamplingRate"}, H::SpeakerSamplingRate},
    {Match::Exact, {u"StereoMixSamplingRate"}, H::StereoMixSamplingRate},
    {Match::Exact, {u"SpeakerDolbyHPVS", u"SpeakerQuarterDolbyHPVS"}, H::SpeakerDolbyHPVS},
    {Match::Exact, {u"HeadPhoneDolbyHPVS"}, H::HeadPhoneDolbyHPVS},
    {Match::Exact, {u"SpeakerDolbyHPV2", u"SpeakerQuarterDolbyHPV2"}, H::SpeakerDolbyHPV2},
    {Match::Exact, {u"HeadPhoneDolbyHPV2"}, H::HeadPhoneDolbyHPV2},
    {Match::Exact, {u"SpeakerVirtual"}, H::SpeakerVirtual},
    {Match::Exact, {u"SpeakerQuarterVirtual"}, H::SpeakerQuarterVirtual},
    {Match::Exact, {u"HeadPhoneVirtual"}, H::HeadPhoneVirtual},
    {Match::Exact, {u"SPDIFOutVirtual"}, H::SPDIFOutVirtual},
    {Match::Exact, {u"HeadPhoneEM"}, H::HeadPhoneEM},
    {Match::Exact, {u"SPDIFOutEM"}, H::SPDIFOutEM},
    {Match::Exact, {u"MicInAEC", u"DesktopMicAEC"}, H::MicInAEC},
    {Match::Exact, {u"MicInENC", u"DesktopMicENC"}, H::MicInENC},
    {Match::Exact, {u"MicInNoiseReduction", u"DesktopMicNoiseReduction"}, H::MicInNoiseReduction},
    {Match::Exact, {u"HeadPhoneSetting"}, H::HeadPhoneSetting},
    {Match::Exact, {u"SPDIFOutSetting"}, H::SPDIFOutSetting},
    {Match::Exact, {u"PanelDeviceList"}, H::PanelDeviceList},
    {Match::Exact, {u"PanelJackMenu"}, H::PanelJackMenu},
    {Match::Exact, {u"SystemTray"}, H::SystemTray},
    {Match::Exact, {u"DialogMessageBox"}, H::MessageBox},
    {Match::Exact, {u"Dialog_AppSetting"}, H::AppSetting},
    {Match::Exact, {u"Dialog_WelcomeMsg"}, H::WelcomeMsg},
    {Match::Exact, {u"Dialog_ENCPromptMsg"}, H::ENCPromptMsg},
    {Match::Exact, {u"PanelStatus"}, H::PanelStatus},
    {Match::Exact, {u"PanelProfile"}, H::PanelProfile},
    {Match::Exact, {u"Dialog_AddProFile"}, H::ProfileAddingDlg},
    {Match::Exact, {u"Dialog_DelProFile"}, H::ProfileDeletingDlg},
    {Match::Exact, {u"HDMIVol"}, H::HDMIVol},
    {Match::Exact, {u"HeadPhoneVol"}, H::HeadPhoneVol},
    {Match::Exact, {u"LineInVol"}, H::LineInVol},
    {Match::Exact, {u"MicInVol", u"DesktopMicVol"}, H::MicrophoneVol},
    {Match::Exact, {u"SPDIFInVol"}, H::SPDIFInVol},
    {Match::Exact, {u"SPDIFOutVol"}, H::SPDIFOutVol},
    {Match::Exact, {u"SpeakerVol", u"SpeakerQuarterVol"}, H::SpeakerVol},
    {Match::Exact, {u"StereoMixVol"}, H::StereoMixVol},
    {Match::Exact, {u"SpeakerHWEQ", u"SpeakerQuarterHWEQ", u"HeadPhoneHWEQ"}, H::SpeakerHWEQ},
    {Match::Exact, {u"SpeakerFlexBass"}, H::FlexBass},
    {Match::Exact, {u"SpeakerEQ"}, H::SpeakerEQ},
    {Match::Exact, {u"SpeakerQuarterEQ"}, H::SpeakerQuarterEQ},
    {Match::Exact, {u"HeadPhoneEQ"}, H::HeadPhoneEQ},
    {Match::Exact, {u"SPDIFOutEQ"}, H::SPDIFOutEQ},
    {Match::Exact, {u"SpeakerKaraoke", u"SpeakerQuarterKaraoke"}, H::SpeakerKaraoke},
    {Match::Exact, {u"HeadPhoneZorvelCarolix"}, H::HeadPhoneKaraoke},
    {Match::Exact, {u"SPDIFOutKaraoke"}, H::SPDIFOutKaraoke},
    {Match::Exact,
     {u"MicInKaraoke", u"MicInZorvelMagicVoice", u"DesktopMicKaraoke", u"DesktopMicZorvelMagicVoice"},
     H::MicInKaraoke},
    {Match::Exact, {u"MicInBoost", u"DesktopMicBoost"}, H::MicInBoost},
    {Match::Exact, {u"SpeakerZorvelSurroundSpeakers", u"SpeakerQuarterZorvelSurroundSpeakers"},
     H::SpeakerZorvelSurroundSpeakers},
    {Match::Exact, {u"SpeakerZorvelSurroundHeadPhone", u"SpeakerQuarterZorvelSurroundHeadPhone"},
     H::SpeakerZorvelSurroundHeadPhone},
    {Match::Exact, {u"HeadPhoneZorvelSurroundHeadPhone"}, H::HeadPhoneZorvelSurroundHeadPhone},
    {Match::Exact, {u"HeadPhoneZorvelSurroundSpeakers"}, H::HeadPhoneZorvelSurroundSpeakers},
    {Match::Exact, {u"DialogInfo"}, H::InfoDialog},
    {Match::Exact, {u"MicInBeamForming"}, H::MicInBeamForming},
    {Match::Exact, {u"SpeakerDolbyPLIIx", u"SpeakerQuarterDolbyPLIIx"}, H::SpeakerDolbyPLIIx},
    {Match::Exact, {u"SpeakerDTSNeoPC", u"SpeakerQuarterDTSNeoPC"}, H::SpeakerDTSNeoPC},
    {Match::Exact, {u"DialogInfo_DetailWindow"}, H::InfoDetailWindow},
    // The legal window is a detail window too: its only way out is "DetailWindowExit".
    {Match::Exact, {u"DialogInfo_Legal"}, H::InfoDetailWindow},
    {Match::Contains, {u"ZorvelSmartVolume"}, H::ZorvelSmartVol},
    {Match::Contains, {u"ZorvelDynamicBass"}, H::ZorvelDynamicBass},
    {Match::Contains, {u"ZorvelAudioBrilliant"}, H::ZorvelAudioBrilliant},
    {Match::Contains, {u"ZorvelVoiceClarity"}, H::ZorvelVoiceClarity},
    {Match::Contains, {u"AGC"}, H::AGC},
    {Match::Exact, {u"SpeakerZevudedeDav", u"SpeakerQuarterZevudedeDav"}, H::SpeakerZevudedeDav},
    {Match::Exact, {u"HeadPhoneZevudedeDav"}, H::HeadPhoneZevudedeDav},
};

// The array is a local static, built on the first call. A library that registers its creators
// during its own static initialisation therefore finds it ready, whatever order the units are
// initialised in. The reference returned is to the one shared array, so an assignment through it
// is seen by later calls to CreateHandlerByName.
std::array<HandlerCreator, static_cast<size_t>(HandlerClass::Count)>& Creators()
{
    // The application layer's own classes are built in.
    static std::array<HandlerCreator, static_cast<size_t>(HandlerClass::Count)> creators = [] {
        // The empty braces set each entry to null, so a class not assigned below has no creator
        // until one is registered.
        std::array<HandlerCreator, static_cast<size_t>(HandlerClass::Count)> c{};
        c[static_cast<size_t>(H::PanelDeviceList)] = MakeHandler<CPanelDeviceListHandler>;
        c[static_cast<size_t>(H::PanelJackMenu)] = MakeHandler<CPanelJackMenuHandler>;
        c[static_cast<size_t>(H::AGC)] = MakeHandler<CAGCHandler>;
        c[static_cast<size_t>(H::MessageBox)] = MakeHandler<CMessageBoxHandler>;
        c[static_cast<size_t>(H::WelcomeMsg)] = MakeHandler<CWelcomeMsgHandler>;
        c[static_cast<size_t>(H::SystemTray)] = MakeHandler<CSystemTrayHandler>;
        c[static_cast<size_t>(H::AppSetting)] = MakeHandler<CAppSettingHandler>;
        c[static_cast<size_t>(H::ENCPromptMsg)] = MakeHandler<CENCPromptMsgHandler>;
        // CInfoHandler needs a role argument, which MakeHandler cannot pass, so these two entries
        // use lambdas: role 1 for the information dialog and 0 for its detail windows. The lambdas
        // capture nothing and so convert to HandlerCreator; the cast makes their return type
        // IHandler* as that type requires. The nothrow form of new gives null when memory runs
        // out.
        c[static_cast<size_t>(H::InfoDialog)] = [] { return static_cast<IHandler*>(new (std::nothrow) CInfoHandler(1)); };
        c[static_cast<size_t>(H::InfoDetailWindow)] = [] {
            return static_cast<IHandler*>(new (std::nothrow) CInfoHandler(0));
        };
        return c;
    }();
    return creators;
}

// One matching name is enough. The walk ends at the first null, so used names must come first in
// the array; a row with all four places filled, such as the one for MicInKaraoke, ends with the
// array itself.
bool Matches(const FactoryRow& row, const std::u16string& name)
{
    for (const char16_t* candidate : row.names) {
        if (candidate == nullptr)
            break;
        // "SpeakerZorvelSmartVolume" satisfies the Contains row for "ZorvelSmartVolume", while an
        // Exact row with the same word would reject it.
        if (row.match == Match::Exact ? name == candidate : name.find(candidate) != std::u16string::npos)
            return true;
    }
    return false;
}

}  // namespace

void RegisterHandlerCreator(HandlerClass handlerClass, HandlerCreator creator)
{
    // Count is a bound and not a class; it and anything above it would index past the array and
    // are ignored. A later registration replaces an earlier one, including the built-in creators,
    // and passing null removes the entry. Handlers already created are not affected.
    if (handlerClass < HandlerClass::Count)
        Creators()[static_cast<size_t>(handlerClass)] = creator;
}

// The output is written only on success; after false it still holds whatever the caller had in it.
bool HandlerClassOf(const std::u16string& name, HandlerClass* handlerClass)
{
    for (const FactoryRow& row : kRows) {
        if (Matches(row, name)) {
            *handlerClass = row.handlerClass;
            return true;
        }
    }
    return false;
}

IHandler* CreateHandlerByName(const std::u16string& name)
{
    // Left without a value on purpose of the lookup: it is read only after HandlerClassOf has
    // returned true and filled it.
    HandlerClass handlerClass;
    if (!HandlerClassOf(name, &handlerClass))
        return nullptr;
    // The creator is looked up on each call and not remembered, so a registration made between two
    // calls takes effect for the second.
    const HandlerCreator creator = Creators()[static_cast<size_t>(handlerClass)];
    // Each successful call makes a separate object, even for the same name. Null from the creator
    // itself is passed on unchanged.
    return creator != nullptr ? creator() : nullptr;
}
