// CreateHandlerByName: the name of a window or panel turned into a new
// page handler, owned by the caller (IHandler::Release), or null when the
// name is not known, its class is not built into the program, or memory
// runs out.
//
// The names are compared with the table in HandlerFactory.cpp in order,
// case-sensitively: exact names first, then names that contain a word
// ("ZorvelSmartVolume", "AGC", ...), then the last exact names. So
// "MicInAEC" is the echo-cancelling page and never the gain-control page,
// while any other name holding "AGC" is the gain-control page.
//
// Each handler class has a creator. The application layer's own classes
// are there from the start; the classes of the main window and of the
// pages live in libraries built on this one, which register their
// creators (RegisterHandlerCreator) when the program starts. A class
// without a creator answers null.
#pragma once

#include <new>
#include <string>

class IHandler;

enum class HandlerClass {
    MainHandler,
    SpeakerEM, HeadPhoneEM, SPDIFOutEM,
    SpeakerSetting, HeadPhoneSetting, SPDIFOutSetting,
    SpeakerDTSSS, HeadPhoneDTSSS,
    HDMISamplingRate, HeadPhoneSamplingRate, LineInSamplingRate, MicInSamplingRate, SPDIFInSamplingRate,
    SPDIFOutSamplingRate, SpeakerSamplingRate, StereoMixSamplingRate,
    SpeakerDolbyHPVS, HeadPhoneDolbyHPVS, SpeakerDolbyHPV2, HeadPhoneDolbyHPV2,
    SpeakerVirtual, SpeakerQuarterVirtual, HeadPhoneVirtual, SPDIFOutVirtual,
    MicInAEC, MicInENC, MicInNoiseReduction, MicInBeamForming,
    PanelDeviceList, PanelJackMenu,
    SystemTray, MessageBox, AppSetting, WelcomeMsg, ENCPromptMsg,
    PanelStatus, PanelProfile, ProfileAddingDlg, ProfileDeletingDlg,
    HDMIVol, HeadPhoneVol, LineInVol, MicrophoneVol, SPDIFInVol, SPDIFOutVol, SpeakerVol, StereoMixVol,
    SpeakerHWEQ, FlexBass, SpeakerEQ, SpeakerQuarterEQ, HeadPhoneEQ, SPDIFOutEQ,
    SpeakerKaraoke, HeadPhoneKaraoke, SPDIFOutKaraoke, MicInKaraoke, MicInBoost,
    SpeakerZorvelSurroundSpeakers, SpeakerZorvelSurroundHeadPhone, HeadPhoneZorvelSurroundHeadPhone,
    HeadPhoneZorvelSurroundSpeakers,
    // CInfoHandler for the information dialog ("InfoHandler") and for its
    // detail windows ("InfoDetailHandler").
    InfoDialog, InfoDetailWindow,
    SpeakerDolbyPLIIx, SpeakerDTSNeoPC,
    ZorvelSmartVol, ZorvelDynamicBass, ZorvelAudioBrilliant, ZorvelVoiceClarity, AGC,
    SpeakerZevudedeDav, HeadPhoneZevudedeDav,
    Count
};

typedef IHandler* (*HandlerCreator)();

// The creator of a class (one without arguments: `new CSpeakerEMHandler`);
// null takes it away.
void RegisterHandlerCreator(HandlerClass handlerClass, HandlerCreator creator);
// The class a name is served by; false for a name of no row.
bool HandlerClassOf(const std::u16string& name, HandlerClass* handlerClass);
IHandler* CreateHandlerByName(const std::u16string& name);

// A creator for a class constructed without arguments.
template <typename Handler>
IHandler* MakeHandler()
{
    return new (std::nothrow) Handler;
}
