// The room effect page: a reverberation switch ("BtnEnableEM"), three room
// sizes (small 0, medium 1, large 2) and the environment, chosen in the
// combo box "EffectList" (item i is environment i + 1) or with four
// shortcut buttons. Everything but the switch is enabled only while the
// effect is on. The page holds no state: every refresh reads the driver.
//
// Environments are written only within 1..the item count of "EffectList"
// (the 26 environments when the page has no list), sizes within 0..2.
#pragma once

#include "app/BaseHandler.h"

class IEMHandler {
public:
    virtual int ToggleEnable() = 0;
    // 1 when the environment was in range and written, else 0.
    virtual int SetEnvironment(int environment) = 0;
    // 1 when the size was in range and written; a refused write shows the
    // size the driver holds.
    virtual int SetRoomSize(int size) = 0;

protected:
    ~IEMHandler() = default;
};

class CEMHandler : public CBaseHandler, public IEMHandler {
public:
    int ToggleEnable() override;
    int SetEnvironment(int environment) override;
    int SetRoomSize(int size) override;

    void Refresh() override;
    BOOL PollChanged() override;
    BOOL IsElementEnabled(const std::u16string& name) override;
    BOOL OnClick(const std::u16string& name) override;
    void OnSelectionChanged(const std::u16string& name, int index) override;

    void RefreshControls(BOOL withSelection, BOOL rootRedraw);
    static void InitDefaults(int endpointType);

protected:
    explicit CEMHandler(std::u16string name) : CBaseHandler(std::move(name)) {}

private:
    int EnvironmentCount();
    void Report(const char16_t* key, int flag);
};

class CSpeakerEMHandler : public CEMHandler {
public:
    CSpeakerEMHandler() : CEMHandler(u"SpeakerEMHandler") {}
};

class CHeadPhoneEMHandler : public CEMHandler {
public:
    CHeadPhoneEMHandler() : CEMHandler(u"HeadPhoneEMHandler") {}
};

class CSPDIFOutEMHandler : public CEMHandler {
public:
    CSPDIFOutEMHandler() : CEMHandler(u"SPDIFOutEMHandler") {}
};
