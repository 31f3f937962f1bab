// The settings dialog's handler ("Dialog_AppSetting") and the ENC prompt's
// ("Dialog_ENCPromptMsg").
//
// Settings: language ("MultiLanguage", the locales whose folders describe
// themselves), transparency ("UITransparent", positions 0..9, previewed on
// the main window at once), tray ("SystemTray") and welcome
// ("DisableWelcomeMsg"); "AudioDevice" and "Skin" show their setting.
// Tray, welcome and language take effect with "OK" or "Apply"; closing any
// other way puts the transparency back.
#pragma once

#include "app/BaseHandler.h"
#include "app/SwitchDialogHandler.h"

// Slider position <-> stored transparency level: p 9 is 1, 8 is 15, 0 is
// 77; a level goes back to 9 - trunc(L * 9 / 70).
int TransparencyLevelOfPosition(float position);
int PositionOfTransparencyLevel(int level);

class CAppSettingHandler : public CBaseHandler {
public:
    CAppSettingHandler();

    void Refresh() override;
    void Deactivate() override;
    BOOL IsElementEnabled(const std::u16string& name) override;
    BOOL OnClick(const std::u16string& name) override;
    void OnSelectionChanged(const std::u16string& name, int index) override;
    void OnSliderChanged(const std::u16string& name, float value, BOOL final) override;

    void FillControls();
    void FillLanguageList();
    void UpdateApplyButton();
    void Apply();
    void ApplyLanguage();

    int IsChanged() const { return m_bChanged; }
    int SavedLevel() const { return m_nSavedLevel; }

private:
    void RestoreTransparency();
    void MarkChanged();

    int m_bChanged = 0;
    int m_nSavedLevel = 10;
    std::u16string m_strLanguage = u"zh-CN";
    int m_nTray = 1;
    int m_nDisableWelcome = 1;
};

// The ENC prompt: "BtnExit" closes; "BtnDisableENCPromptMsg" toggles the
// prompt for the rest of this run (ENCPromptEnabled is never stored).
class CENCPromptMsgHandler : public CSwitchDialogHandler {
public:
    CENCPromptMsgHandler();
};
