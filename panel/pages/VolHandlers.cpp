#include "pages/VolHandlers.h"

#include "app/AppServices.h"
#include "app/DriverInstanceInterface.h"
#include "app/MainHandlerInterface.h"

namespace {

constexpr int kSpdifOutType = 4;

void RefreshMainMute(IMainHandler* main)
{
    if (main != nullptr)
        main->RefreshSpeakerMute();
}

}  // namespace

void CHeadPhoneVolHandler::AfterClick(const std::u16string&) { RefreshMainMute(GetMainHandler()); }

bool CSPDIFInVolHandler::IsVolumeUnavailable() { return !AppServices().IsVistaOrLater(); }

void CSPDIFInVolHandler::Refresh()
{
    if (IsVolumeUnavailable())
        DisableChannelControls();
    CVolHandler::Refresh();
}

bool CSPDIFOutVolHandler::IsVolumeUnavailable()
{
    float fraction = 0.0f;
    int master = -1;
    return GetDriverInstance()->GetPropertyByType(kSpdifOutType, u"VolumeScalarControl", &fraction, 2,
                                                  sizeof fraction, &master, 0, sizeof master, TRUE, FALSE) != 0;
}

void CSPDIFOutVolHandler::Refresh()
{
    if (IsVolumeUnavailable())
        DisableChannelControls();
    CVolHandler::Refresh();
}

void CSPDIFOutVolHandler::AfterClick(const std::u16string&) { RefreshMainMute(GetMainHandler()); }
