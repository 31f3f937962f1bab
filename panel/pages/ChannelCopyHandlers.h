// Two switch pages of the headphone and loudspeaker endpoints.
//
// ZevudedeDav: channel copy (stereo copied to every speaker). Switching it
// on turns the matrix decoders off and GFSControl follows (the conflict
// table's channel-copy row), once the switch-on succeeded; switching it off
// gives GFSControl back to the virtualiser when that is on. A stereo
// layout without the speaker shifter or the virtualiser greys the page.
// The layout diagram follows the configured channel count.
//
// Dolby Headphone version 2: one switch (Enable_DHV2_LFX, 1 on).
//
// Neither has a default writer: the driver's own defaults stand.
#pragma once

#include "app/BaseHandler.h"

class IZevudedeDavHandler {
public:
    virtual int ToggleEnable() = 0;
protected:
    ~IZevudedeDavHandler() = default;
};

class IDolbyHPV2Handler {
public:
    virtual int ToggleEnable() = 0;
protected:
    ~IDolbyHPV2Handler() = default;
};

class CZevudedeDavHandler : public CBaseHandler, public IZevudedeDavHandler {
public:
    explicit CZevudedeDavHandler(std::u16string name = u"ZevudedeDavHandler");

    // 0 when the copy write failed; else 1.
    int ToggleEnable() override;
    void Refresh() override;
    BOOL PollChanged() override;
    BOOL OnClick(const std::u16string& name) override;

    // The copy state as last read by a refresh or set by a toggle, shared
    // by every page of the family.
    static int IsOn() { return s_nOn; }

private:
    static int s_nOn;
};

class CHeadPhoneZevudedeDavHandler : public CZevudedeDavHandler {
public:
    CHeadPhoneZevudedeDavHandler() : CZevudedeDavHandler(u"HeadPhoneZevudedeDavHandler") {}
};

class CSpeakerZevudedeDavHandler : public CZevudedeDavHandler {
public:
    CSpeakerZevudedeDavHandler() : CZevudedeDavHandler(u"SpeakerZevudedeDavHandler") {}
};

class CDolbyHPV2Handler : public CBaseHandler, public IDolbyHPV2Handler {
public:
    explicit CDolbyHPV2Handler(std::u16string name = u"DolbyHPV2Handler");

    // Writes 1 unless the switch reads 1; refreshes and reports; 1.
    int ToggleEnable() override;
    void Refresh() override;
    BOOL PollChanged() override;
    BOOL OnClick(const std::u16string& name) override;
};

class CHeadPhoneDolbyHPV2Handler : public CDolbyHPV2Handler {
public:
    CHeadPhoneDolbyHPV2Handler() : CDolbyHPV2Handler(u"HeadPhoneDolbyHPV2Handler") {}
};

class CSpeakerDolbyHPV2Handler : public CDolbyHPV2Handler {
public:
    CSpeakerDolbyHPV2Handler() : CDolbyHPV2Handler(u"SpeakerDolbyHPV2Handler") {}
};
