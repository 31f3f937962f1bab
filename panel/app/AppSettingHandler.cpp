#include "app/AppSettingHandler.h"

#include "app/LanguageTable.h"
#include "app/MainHandlerInterface.h"
#include "app/MornvaleApp.h"
#include "app/MornvaleDlg.h"
#include "app/RetranslateControls.h"
#include "skin/LayerWnd.h"
#include "skin/SkinButton.h"
#include "skin/SkinComboBox.h"
#include "skin/SkinSlider.h"
#include "win32/winuser.h"

namespace {

constexpr int kMostTransparentPosition = 10;
constexpr double kLevelSpan = 70.0;
constexpr double kPositionSpan = 9.0;

CAppSettings* Settings()
{
    CMornvaleApp* app = MornvaleApp();
    return app != nullptr ? app->Settings() : nullptr;
}

void SetMainTransparency(int level)
{
    if (CMornvaleDlg* main = CMornvaleDlg::Main())
        main->SetTransparency(level, TRUE);
}

}  // namespace

int TransparencyLevelOfPosition(float position)
{
    const double inverted = kMostTransparentPosition - position;
    int level = static_cast<int>(inverted);
    if (level > 1.1)
        level = static_cast<int>(inverted * kLevelSpan / kPositionSpan);
    return level;
}

int PositionOfTransparencyLevel(int level)
{
    return static_cast<int>(kPositionSpan) - static_cast<int>(level * kPositionSpan / kLevelSpan);
}

CAppSettingHandler::CAppSettingHandler() : CBaseHandler(u"AppSettingHandler") {}

void CAppSettingHandler::Refresh() { FillControls(); }

void CAppSettingHandler::RestoreTransparency()
{
    SetMainTransparency(m_nSavedLevel);
    if (CAppSettings* settings = Settings())
        settings->UITransparent = m_nSavedLevel;
}

void CAppSettingHandler::Deactivate()
{
    if (m_bChanged)
        RestoreTransparency();
}

BOOL CAppSettingHandler::IsElementEnabled(const std::u16string& name)
{
    return name == u"Apply" ? m_bChanged : TRUE;
}

void CAppSettingHandler::UpdateApplyButton()
{
    if (CxSkinCtrl* apply = FindControl(u"Apply")) {
        apply->SetEnabled(IsElementEnabled(u"Apply"), FALSE);
        apply->Invalidate(FALSE);
    }
}

void CAppSettingHandler::MarkChanged()
{
    m_bChanged = 1;
    UpdateApplyButton();
}

void CAppSettingHandler::FillControls()
{
    CAppSettings* settings = Settings();
    if (settings == nullptr)
        return;
    UpdateApplyButton();
    auto fillSingle = [this](const char16_t* name, const std::u16string& value) {
        if (auto* list = dynamic_cast<CxSkinComboBox*>(FindControl(name)); list != nullptr && list->GetCount() == 0) {
            const int index = list->AddString(value);
            list->SetItemName(index, value);
            list->Invalidate(FALSE);
        }
    };
    fillSingle(u"AudioDevice", settings->AudioDevice);
    if (auto* tray = dynamic_cast<CxSkinButton*>(FindControl(u"SystemTray"))) {
        m_nTray = settings->SystemTray;
        tray->SetCheck(m_nTray, TRUE);
    }
    if (auto* slider = dynamic_cast<CxSkinSlider*>(FindControl(u"UITransparent"))) {
        m_nSavedLevel = settings->UITransparent;
        slider->SetPos(static_cast<float>(PositionOfTransparencyLevel(m_nSavedLevel)), FALSE);
    }
    if (FindControl(u"MultiLanguage") != nullptr) {
        m_strLanguage = settings->MultiLanguage;
        FillLanguageList();
    }
    fillSingle(u"Skin", settings->Skin);
    if (auto* welcome = dynamic_cast<CxSkinButton*>(FindControl(u"DisableWelcomeMsg"))) {
        m_nDisableWelcome = settings->WelcomeMsg ? 0 : 1;
        welcome->SetCheck(m_nDisableWelcome, TRUE);
    }
}

void CAppSettingHandler::FillLanguageList()
{
    auto* list = dynamic_cast<CxSkinComboBox*>(FindControl(u"MultiLanguage"));
    CMornvaleApp* app = MornvaleApp();
    if (list == nullptr || app == nullptr || list->GetCount() != 0)
        return;
    int current = -1;
    for (const char16_t* locale : kLocaleNames) {
        const std::u16string text = app->GetLanguageText(locale);
        if (text.empty())
            continue;
        const int index = list->AddString(text);
        list->SetItemName(index, locale);
        if (m_strLanguage == locale)
            current = index;
    }
    if (current >= 0)
        list->SetCurSel(current, TRUE);
}

void CAppSettingHandler::Apply()
{
    ApplyLanguage();
    CAppSettings* settings = Settings();
    if (settings == nullptr)
        return;
    settings->SetSystemTray(m_nTray);
    settings->WelcomeMsg = m_nDisableWelcome ? 0 : 1;
    settings->Save();
}

void CAppSettingHandler::ApplyLanguage()
{
    CMornvaleApp* app = MornvaleApp();
    CAppSettings* settings = Settings();
    if (app == nullptr || settings == nullptr)
        return;
    auto* list = dynamic_cast<CxSkinComboBox*>(FindControl(u"MultiLanguage"));
    const int selected = list != nullptr ? list->GetCurSel() : -1;
    if (selected >= 0) {
        const std::u16string locale = list->GetItemName(selected);
        if (!locale.empty() && locale != m_strLanguage) {
            CMornvaleDlg* main = CMornvaleDlg::Main();
            CLayerWnd* mainRoot = main != nullptr ? main->GetRoot() : nullptr;
            CLayerWnd* mine = GetWindow() != nullptr ? GetWindow()->GetTopLayer() : nullptr;
            for (CLayerWnd* window : {mine, mainRoot})
                if (window != nullptr)
                    RetranslateControls(window, 0);
            app->LoadLanguage(locale);
            IMainHandler* mainHandler = main != nullptr ? main->MainHandler() : nullptr;
            if (mainHandler != nullptr)
                mainHandler->ReloadCurrentPanel();
            for (CLayerWnd* window : {mine, mainRoot})
                if (window != nullptr)
                    RetranslateControls(window, 1);
            if (mainHandler != nullptr) {
                mainHandler->ResetDeviceList();
                mainHandler->RefreshStatusPanel();
            }
            for (CLayerWnd* window : {mine, mainRoot})
                if (window != nullptr)
                    window->Redraw(TRUE);
            m_strLanguage = locale;
        }
    }
    settings->MultiLanguage = m_strLanguage;
}

BOOL CAppSettingHandler::OnClick(const std::u16string& name)
{
    if (name == u"BtnWinClose" || name == u"Cancel") {
        if (m_bChanged)
            RestoreTransparency();
        m_bChanged = 0;
        EndOwnerDialog(IDCANCEL);
    } else if (name == u"OK") {
        if (m_bChanged)
            Apply();
        m_bChanged = 0;
        EndOwnerDialog(IDOK);
    } else if (name == u"Apply") {
        m_bChanged = 0;
        UpdateApplyButton();
        Apply();
        if (auto* slider = dynamic_cast<CxSkinSlider*>(FindControl(u"UITransparent")))
            m_nSavedLevel = TransparencyLevelOfPosition(slider->GetPos());
    } else if (name == u"SystemTray") {
        MarkChanged();
        m_nTray = m_nTray ? 0 : 1;
    } else if (name == u"DisableWelcomeMsg") {
        MarkChanged();
        m_nDisableWelcome = m_nDisableWelcome ? 0 : 1;
    } else {
        return FALSE;
    }
    return TRUE;
}

void CAppSettingHandler::OnSelectionChanged(const std::u16string&, int) { MarkChanged(); }

void CAppSettingHandler::OnSliderChanged(const std::u16string& name, float value, BOOL)
{
    MarkChanged();
    if (name != u"UITransparent")
        return;
    const int level = TransparencyLevelOfPosition(value);
    SetMainTransparency(level);
    if (CAppSettings* settings = Settings())
        settings->UITransparent = level;
}

CENCPromptMsgHandler::CENCPromptMsgHandler()
    : CSwitchDialogHandler(u"Dialog_ENCPromptMsg", u"BtnDisableENCPromptMsg", &CAppSettings::ENCPromptEnabled)
{
}
