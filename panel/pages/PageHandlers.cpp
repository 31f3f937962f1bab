#include "pages/PageHandlers.h"

#include "app/HandlerFactory.h"
#include "pages/EQHandler.h"
#include "pages/InputVolHandlers.h"
#include "pages/MicInBoostHandler.h"
#include "pages/SamplingRateHandler.h"
#include "pages/SettingHandlers.h"
#include "pages/SpeakerHWEQHandler.h"
#include "pages/SpeakerVolHandler.h"
#include "pages/SurroundHeadPhoneHandlers.h"
#include "pages/VolHandlers.h"

void RegisterPageHandlers()
{
    RegisterHandlerCreator(HandlerClass::HDMIVol, MakeHandler<CHDMIVolHandler>);
    RegisterHandlerCreator(HandlerClass::HeadPhoneVol, MakeHandler<CHeadPhoneVolHandler>);
    RegisterHandlerCreator(HandlerClass::LineInVol, MakeHandler<CLineInVolHandler>);
    RegisterHandlerCreator(HandlerClass::MicrophoneVol, MakeHandler<CMicrophoneVolHandler>);
    RegisterHandlerCreator(HandlerClass::SPDIFInVol, MakeHandler<CSPDIFInVolHandler>);
    RegisterHandlerCreator(HandlerClass::SPDIFOutVol, MakeHandler<CSPDIFOutVolHandler>);
    RegisterHandlerCreator(HandlerClass::SpeakerVol, MakeHandler<CSpeakerVolHandler>);
    RegisterHandlerCreator(HandlerClass::StereoMixVol, MakeHandler<CStereoMixVolHandler>);
    RegisterHandlerCreator(HandlerClass::SpeakerEQ, MakeHandler<CSpeakerEQHandler>);
    RegisterHandlerCreator(HandlerClass::SpeakerQuarterEQ, MakeHandler<CSpeakerQuarterEQHandler>);
    RegisterHandlerCreator(HandlerClass::HeadPhoneEQ, MakeHandler<CHeadPhoneEQHandler>);
    RegisterHandlerCreator(HandlerClass::SPDIFOutEQ, MakeHandler<CSPDIFOutEQHandler>);
    RegisterHandlerCreator(HandlerClass::SpeakerHWEQ, MakeHandler<CSpeakerHWEQHandler>);
    RegisterHandlerCreator(HandlerClass::MicInBoost, MakeHandler<CMicInBoostHandler>);
    RegisterHandlerCreator(HandlerClass::HDMISamplingRate, MakeHandler<CHDMISamplingRateHandler>);
    RegisterHandlerCreator(HandlerClass::HeadPhoneSamplingRate, MakeHandler<CHeadPhoneSamplingRateHandler>);
    RegisterHandlerCreator(HandlerClass::LineInSamplingRate, MakeHandler<CLineInSamplingRateHandler>);
    RegisterHandlerCreator(HandlerClass::MicInSamplingRate, MakeHandler<CMicInSamplingRateHandler>);
    RegisterHandlerCreator(HandlerClass::SPDIFInSamplingRate, MakeHandler<CSPDIFInSamplingRateHandler>);
    RegisterHandlerCreator(HandlerClass::SPDIFOutSamplingRate, MakeHandler<CSPDIFOutSamplingRateHandler>);
    RegisterHandlerCreator(HandlerClass::SpeakerSamplingRate, MakeHandler<CSpeakerSamplingRateHandler>);
    RegisterHandlerCreator(HandlerClass::StereoMixSamplingRate, MakeHandler<CStereoMixSamplingRateHandler>);
    RegisterHandlerCreator(HandlerClass::SpeakerSetting, MakeHandler<CSpeakerSettingHandler>);
    RegisterHandlerCreator(HandlerClass::HeadPhoneSetting, MakeHandler<CHeadPhoneSettingHandler>);
    RegisterHandlerCreator(HandlerClass::SPDIFOutSetting, MakeHandler<CSPDIFOutSettingHandler>);
    RegisterHandlerCreator(HandlerClass::HeadPhoneZorvelSurroundHeadPhone,
                           MakeHandler<CHeadPhoneZorvelSurroundHeadPhoneHandler>);
    RegisterHandlerCreator(HandlerClass::SpeakerZorvelSurroundHeadPhone,
                           MakeHandler<CSpeakerZorvelSurroundHeadPhoneHandler>);
}
