#include "pages/RoomEffectHandlers.h"

#include "app/DefaultWriterTable.h"
#include "app/MainHandlerInterface.h"
#include "pages/PageValues.h"
#include "skin/SkinButton.h"
#include "skin/SkinComboBox.h"
#include "skin/SkinRadioButton.h"

namespace {

constexpr const char16_t* kEnableKey = u"Enable_RFX_GFX";
constexpr const char16_t* kSizeKey = u"RFX_ROOMSIZE";
constexpr const char16_t* kEnvironmentKey = u"RFX_ENVIRONMENT";
constexpr const char16_t* kEnableButton = u"BtnEnableEM";
constexpr const char16_t* kList = u"EffectList";

// The environments of the list when the page has none to count.
constexpr int kEnvironmentCount = 26;

struct NamedValue {
    const char16_t* name;
    LONG value;
};
// In the order the page updates them.
constexpr NamedValue kSizeButtons[] = {{u"BtnLargeRoom", 2}, {u"BtnMediumRoom", 1}, {u"BtnSmallRoom", 0}};
constexpr NamedValue kShortcuts[] = {
    {u"BtnUnderWater", 23}, {u"BtnPsychotic", 26}, {u"BtnBathroom", 4}, {u"BtnConcertHall", 8}};

constexpr LONG kLargestSize = 2;

}  // namespace

void CEMHandler::InitDefaults(int endpointType) { RunDefaultWriter(*GetDriverInstance(), u"EM", endpointType); }

void CEMHandler::Report(const char16_t* key, int flag)
{
    if (IMainHandler* main = GetMainHandler())
        main->OnPropertyChanged(key, flag);
}

int CEMHandler::EnvironmentCount()
{
    if (auto* list = dynamic_cast<CxSkinComboBox*>(FindControl(kList)))
        return list->GetCount();
    return kEnvironmentCount;
}

BOOL CEMHandler::IsElementEnabled(const std::u16string& name)
{
    if (name == kEnableButton)
        return TRUE;
    return ReadPageIntegerOrZero(*GetDriverInstance(), kEnableKey) != 0 ? TRUE : FALSE;
}

void CEMHandler::RefreshControls(BOOL withSelection, BOOL rootRedraw)
{
    IDriverInstance& driver = *GetDriverInstance();
    auto enable = [&](const char16_t* name) {
        CxSkinCtrl* control = FindControl(name);
        if (control != nullptr)
            control->SetEnabled(IsElementEnabled(name), FALSE);
        return control;
    };
    if (withSelection)
        if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(kEnableButton)))
            button->SetSelected(ReadPageIntegerOrZero(driver, kEnableKey) != 0 ? 1 : 0, FALSE);
    const LONG size = ReadPageIntegerOrZero(driver, kSizeKey);
    for (const NamedValue& button : kSizeButtons)
        if (auto* radio = DYNAMIC_DOWNCAST(CxSkinRadioButton, enable(button.name)); radio && withSelection &&
                                                                                     size == button.value)
            radio->Select(FALSE);
    enable(u"TextRoomSize");
    enable(u"EM_Logo");
    const LONG environment = ReadPageIntegerOrZero(driver, kEnvironmentKey);
    if (auto* list = dynamic_cast<CxSkinComboBox*>(enable(kList)))
        list->SetCurSel(environment - 1, FALSE);  // a stored 0 (or a failed read) shows no item
    if (CxSkinCtrl* inCombo = FindControl(u"BtnEffectInCombox"))
        inCombo->SetVisible(IsElementVisible(u"BtnEffectInCombox"), FALSE);
    enable(u"TextEM");
    for (const NamedValue& shortcut : kShortcuts) {
        CxSkinCtrl* control = enable(shortcut.name);
        if (auto* radio = DYNAMIC_DOWNCAST(CxSkinRadioButton, control); radio && environment == shortcut.value)
            radio->Select(FALSE);
        else if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, control))
            button->SetSelected(0, FALSE);
    }
    if (rootRedraw && m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
}

void CEMHandler::Refresh()
{
    RefreshControls(TRUE, FALSE);
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
}

int CEMHandler::ToggleEnable()
{
    IDriverInstance& driver = *GetDriverInstance();
    const LONG next = ReadPageIntegerOrZero(driver, kEnableKey) == 0 ? 1 : 0;
    auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(kEnableButton));
    if (!WritePageInteger(driver, kEnableKey, next)) {
        if (button != nullptr)
            button->SetSelected(0, TRUE);
        return 0;
    }
    if (button != nullptr)
        button->SetSelected(next, FALSE);
    RefreshControls(FALSE, TRUE);
    Report(kEnableKey, 1);
    return 1;
}

int CEMHandler::SetEnvironment(int environment)
{
    if (environment < 1 || environment > EnvironmentCount())
        return 0;
    if (!WritePageInteger(*GetDriverInstance(), kEnvironmentKey, environment))
        return 0;
    Report(kEnvironmentKey, 0);
    return 1;
}

int CEMHandler::SetRoomSize(int size)
{
    IDriverInstance& driver = *GetDriverInstance();
    if (size >= 0 && size <= kLargestSize && WritePageInteger(driver, kSizeKey, size)) {
        Report(kSizeKey, 0);
        return 1;
    }
    // Show the size that is really set.
    LONG held = 0;
    if (ReadPageInteger(driver, kSizeKey, &held))
        for (const NamedValue& button : kSizeButtons)
            if (button.value == held)
                if (auto* radio = DYNAMIC_DOWNCAST(CxSkinRadioButton, FindControl(button.name)))
                    radio->Select(TRUE);
    return 0;
}

BOOL CEMHandler::PollChanged()
{
    return SwitchOrSettingsDiffer(*GetDriverInstance(), kEnableKey, {kSizeKey, kEnvironmentKey}) ? TRUE : FALSE;
}

BOOL CEMHandler::OnClick(const std::u16string& name)
{
    if (name == kEnableButton) {
        ToggleEnable();
        return TRUE;
    }
    for (const NamedValue& button : kSizeButtons)
        if (name == button.name) {
            SetRoomSize(button.value);
            return TRUE;
        }
    for (const NamedValue& shortcut : kShortcuts)
        if (name == shortcut.name) {
            if (auto* list = dynamic_cast<CxSkinComboBox*>(FindControl(kList)))
                list->SetCurSel(shortcut.value - 1, TRUE);
            SetEnvironment(shortcut.value);
            return TRUE;
        }
    return TRUE;
}

void CEMHandler::OnSelectionChanged(const std::u16string& name, int index)
{
    // Only the environment list's own changes.
    if (name != kList)
        return;
    const int environment = index + 1;
    SetEnvironment(environment);
    for (const NamedValue& shortcut : kShortcuts)
        if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(shortcut.name)))
            button->SetSelected(0, TRUE);
    for (const NamedValue& shortcut : kShortcuts)
        if (shortcut.value == environment)
            if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(shortcut.name)))
                button->SetSelected(1, TRUE);
}
