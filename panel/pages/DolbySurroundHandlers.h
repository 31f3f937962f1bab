// The Dolby headphone and virtual speaker page of a stereo render
// endpoint: one master switch ("BtnEnableDolbySurroundEffect"), the choice
// of headphone (three modes) or virtual speaker (small, large), and their
// pictures. Other than two channels on the current device shows the
// warning. Switching it on turns Surround Sensation and the virtualiser
// off once its own write succeeded. The page keeps only the stereo flag.
#pragma once

#include "app/BaseHandler.h"

#include <span>

class IDolbyHPVSHandler {
public:
    virtual int ToggleEnable() = 0;
    virtual int SetUseHeadphone(int value) = 0;
    virtual int SetHeadphoneMode(int value) = 0;
    virtual int SetVirtualSpeakerMode(int value) = 0;

protected:
    ~IDolbyHPVSHandler() = default;
};

// The 23 elements UpdateControls visits, in order.
extern const std::span<const char16_t* const> DolbyHPVSElementNames;

class CDolbyHPVSHandler : public CBaseHandler, public IDolbyHPVSHandler {
public:
    int ToggleEnable() override;
    int SetUseHeadphone(int value) override { return SetMode(u"DHDVS_USEDH", value); }
    int SetHeadphoneMode(int value) override { return SetMode(u"DH_Mode", value); }
    int SetVirtualSpeakerMode(int value) override { return SetMode(u"DVS_Mode", value); }

    void Refresh() override;
    BOOL PollChanged() override;
    BOOL IsElementVisible(const std::u16string& name) override;
    BOOL IsElementEnabled(const std::u16string& name) override;
    BOOL OnClick(const std::u16string& name) override;

    void UpdateControls();
    static void InitDefaults(int endpointType);

protected:
    explicit CDolbyHPVSHandler(std::u16string name) : CBaseHandler(std::move(name)) {}

private:
    int SetMode(const char16_t* key, int value);
    void Redraw();

    int m_nStereo = 0;
};

class CHeadPhoneDolbyHPVSHandler : public CDolbyHPVSHandler {
public:
    CHeadPhoneDolbyHPVSHandler() : CDolbyHPVSHandler(u"HeadPhoneDolbyHPVSHandler") {}
};

class CSpeakerDolbyHPVSHandler : public CDolbyHPVSHandler {
public:
    CSpeakerDolbyHPVSHandler() : CDolbyHPVSHandler(u"SpeakerDolbyHPVSHandler") {}
};
