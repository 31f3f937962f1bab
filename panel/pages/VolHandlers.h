// The volume pages of the endpoints without channel groups or an AA path:
// thin subclasses of CVolHandler that set the handler name and add what
// their endpoint needs.
#pragma once

#include "pages/VolHandler.h"

class CHDMIVolHandler : public CVolHandler {
public:
    CHDMIVolHandler() : CVolHandler(u"HDMIVolHandler") {}
};

class CStereoMixVolHandler : public CVolHandler {
public:
    CStereoMixVolHandler() : CVolHandler(u"StereoMixVolHandler") {}
};

// Refreshes the main window's mute widget after a click and its volume
// widget after a dB entry.
class CHeadPhoneVolHandler : public CVolHandler {
public:
    CHeadPhoneVolHandler() : CVolHandler(u"HeadPhoneVolHandler") {}

protected:
    void AfterClick(const std::u16string& name) override;
    void AfterDbEntry() override { AfterVolumeChange(); }
};

// Before Windows Vista the input's volume cannot be shown: the channel
// controls are disabled and show 0.00 dB at 100.
class CSPDIFInVolHandler : public CVolHandler {
public:
    CSPDIFInVolHandler() : CVolHandler(u"SPDIFInVolHandler") {}
    void Refresh() override;

protected:
    bool IsVolumeUnavailable() override;
};

// Without a volume control on the S/PDIF output (its master fraction
// cannot be read) the channel controls are disabled and show 0.00 dB at
// 100; the main window's mute widget follows every click.
class CSPDIFOutVolHandler : public CVolHandler {
public:
    CSPDIFOutVolHandler() : CVolHandler(u"SPDIFOutVolHandler") {}
    void Refresh() override;

protected:
    bool IsVolumeUnavailable() override;
    void AfterClick(const std::u16string& name) override;
};
