#include "pages/EffectPageHandlers.h"

#include "app/HandlerFactory.h"
#include "pages/ChannelCopyHandlers.h"
#include "pages/DolbySurroundHandlers.h"
#include "pages/FlexBassHandler.h"
#include "pages/KaraokeHandlers.h"
#include "pages/MatrixDecoderHandlers.h"
#include "pages/MicKaraokeHandlers.h"
#include "pages/MicProcessingHandlers.h"
#include "pages/RoomEffectHandlers.h"
#include "pages/SurroundSensationHandlers.h"
#include "pages/SurroundSpeakersHandlers.h"
#include "pages/VirtualHandlers.h"
#include "pages/ZorvelEffectHandlers.h"

void RegisterEffectPageHandlers()
{
    using H = HandlerClass;
    RegisterHandlerCreator(H::MicInAEC, MakeHandler<CMicInAECHandler>);
    RegisterHandlerCreator(H::MicInENC, MakeHandler<CMicInENCHandler>);
    RegisterHandlerCreator(H::MicInNoiseReduction, MakeHandler<CMicInNoiseReductionHandler>);
    RegisterHandlerCreator(H::MicInBeamForming, MakeHandler<CMicInBeamFormingHandler>);
    RegisterHandlerCreator(H::SpeakerDolbyPLIIx, MakeHandler<CSpeakerDolbyPLIIxHandler>);
    RegisterHandlerCreator(H::SpeakerDTSNeoPC, MakeHandler<CSpeakerDTSNeoPCHandler>);
    RegisterHandlerCreator(H::SpeakerZevudedeDav, MakeHandler<CSpeakerZevudedeDavHandler>);
    RegisterHandlerCreator(H::HeadPhoneZevudedeDav, MakeHandler<CHeadPhoneZevudedeDavHandler>);
    RegisterHandlerCreator(H::SpeakerDolbyHPV2, MakeHandler<CSpeakerDolbyHPV2Handler>);
    RegisterHandlerCreator(H::HeadPhoneDolbyHPV2, MakeHandler<CHeadPhoneDolbyHPV2Handler>);
    RegisterHandlerCreator(H::SpeakerEM, MakeHandler<CSpeakerEMHandler>);
    RegisterHandlerCreator(H::HeadPhoneEM, MakeHandler<CHeadPhoneEMHandler>);
    RegisterHandlerCreator(H::SPDIFOutEM, MakeHandler<CSPDIFOutEMHandler>);
    RegisterHandlerCreator(H::SpeakerDolbyHPVS, MakeHandler<CSpeakerDolbyHPVSHandler>);
    RegisterHandlerCreator(H::HeadPhoneDolbyHPVS, MakeHandler<CHeadPhoneDolbyHPVSHandler>);
    RegisterHandlerCreator(H::SpeakerKaraoke, MakeHandler<CSpeakerKaraokeHandler>);
    RegisterHandlerCreator(H::HeadPhoneKaraoke, MakeHandler<CHeadPhoneKaraokeHandler>);
    RegisterHandlerCreator(H::SPDIFOutKaraoke, MakeHandler<CSPDIFOutKaraokeHandler>);
    RegisterHandlerCreator(H::MicInKaraoke, MakeHandler<CMicInKaraokeHandler>);
    RegisterHandlerCreator(H::SpeakerDTSSS, MakeHandler<CSpeakerDTSSSHandler>);
    RegisterHandlerCreator(H::HeadPhoneDTSSS, MakeHandler<CHeadPhoneDTSSSHandler>);
    RegisterHandlerCreator(H::ZorvelAudioBrilliant, MakeHandler<CZorvelAudioBrilliantHandler>);
    RegisterHandlerCreator(H::ZorvelDynamicBass, MakeHandler<CZorvelDynamicBassHandler>);
    RegisterHandlerCreator(H::ZorvelSmartVol, MakeHandler<CZorvelSmartVolHandler>);
    RegisterHandlerCreator(H::ZorvelVoiceClarity, MakeHandler<CZorvelVoiceClarityHandler>);
    RegisterHandlerCreator(H::SpeakerVirtual, MakeHandler<CSpeakerVirtualHandler>);
    RegisterHandlerCreator(H::SpeakerQuarterVirtual, MakeHandler<CSpeakerQuarterVirtualHandler>);
    RegisterHandlerCreator(H::HeadPhoneVirtual, MakeHandler<CHeadPhoneVirtualHandler>);
    RegisterHandlerCreator(H::SPDIFOutVirtual, MakeHandler<CSPDIFOutVirtualHandler>);
    RegisterHandlerCreator(H::SpeakerZorvelSurroundSpeakers, MakeHandler<CSpeakerZorvelSurroundSpeakersHandler>);
    RegisterHandlerCreator(H::HeadPhoneZorvelSurroundSpeakers, MakeHandler<CHeadPhoneZorvelSurroundSpeakersHandler>);
    RegisterHandlerCreator(H::FlexBass, MakeHandler<CFlexBassHandler>);
}
