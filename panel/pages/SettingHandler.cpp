#include "pages/SettingHandler.h"

#include "app/AppServices.h"
#include "app/DefaultWriterTable.h"
#include "app/DriverInstanceInterface.h"
#include "app/MainHandlerInterface.h"
#include "pages/PageValues.h"
#include "skin/MouseMessages.h"
#include "skin/SkinButton.h"
#include "skin/SkinComboBox.h"
#include "skin/SkinRadioButton.h"

namespace {

constexpr OutputTerminalRow kTerminals[] = {
    {u"Speaker", 1, 1},
    {u"HeadPhone", 2, 2},
    {u"SPDIF Out", 4, 3},
};

constexpr const WCHAR* kTerminalKey = u"OutputTerminalTypeControl";
constexpr const char16_t* kTerminalList = u"OutputTerminalTypeControl";
constexpr const char16_t* kTerminalCaption = u"TerminalCaption";
constexpr LONG kCurrentTerminal = 0;
constexpr LONG kTerminalMask = 2;
constexpr const WCHAR* kCopyKey = u"Enable_Channel_COPY_LFX";
constexpr DWORD kTestClickInterval = 500;

}  // namespace

const std::span<const OutputTerminalRow> OutputTerminalTable(kTerminals);

void CSettingHandler::InitDefaults(int endpointType)
{
    RunDefaultWriter(*GetDriverInstance(), u"Setting", endpointType);
}

void CSettingHandler::Refresh()
{
    RefreshTerminalList();
    ListenToPlayer();
}

void CSettingHandler::RefreshTerminalList()
{
    auto* list = dynamic_cast<CxSkinComboBox*>(FindControl(kTerminalList));
    RefreshTerminalItems(list);
    if (CxSkinCtrl* caption = FindControl(kTerminalCaption)) {
        const BOOL shown = list != nullptr && list->IsVisible() ? TRUE : FALSE;
        if (caption->IsVisible() != shown)
            caption->SetVisible(shown, TRUE);
    }
}

void CSettingHandler::RefreshTerminalItems(CxSkinComboBox* list)
{
    IDriverInstance& driver = *GetDriverInstance();
    LONG terminal = 0;
    if (!ReadPageIntegerAt(driver, kTerminalKey, kCurrentTerminal, &terminal)) {
        if (list != nullptr)
            list->SetVisible(FALSE, TRUE);
        return;
    }
    if (list == nullptr)
        return;
    LONG mask = 0;
    ReadPageIntegerAt(driver, kTerminalKey, kTerminalMask, &mask);
    if (mask != m_nTerminalMask) {
        list->ResetContent();
        for (const OutputTerminalRow& row : kTerminals) {
            if ((mask & row.maskBit) == 0)
                continue;
            const int index = list->AddString(row.displayName);
            list->SetItemValue(index, row.displayName);
        }
        m_nTerminalMask = mask;
    }
    if (mask == 0) {
        list->SetVisible(FALSE, TRUE);
        return;
    }
    const OutputTerminalRow* shown = &kTerminals[0];
    for (const OutputTerminalRow& row : kTerminals)
        if (row.terminal == terminal) {
            shown = &row;
            break;
        }
    for (int i = 0; i < list->GetCount(); ++i) {
        if (list->GetItemValue(i) == shown->displayName) {
            list->SetVisible(TRUE, FALSE);
            list->SetCurSel(i, TRUE);
            break;
        }
    }
}

void CSettingHandler::OnSelectionChanged(const std::u16string& name, int index)
{
    if (name != kTerminalList)
        return;
    auto* list = dynamic_cast<CxSkinComboBox*>(FindControl(kTerminalList));
    if (list == nullptr)
        return;
    const std::u16string value = list->GetItemValue(index);
    for (const OutputTerminalRow& row : kTerminals) {
        if (value != row.displayName)
            continue;
        if (WritePageIntegerAt(*GetDriverInstance(), kTerminalKey, kCurrentTerminal, row.terminal))
            AppServices().SetOutputTerminalSwitchPending();
        return;
    }
}

BOOL CSettingHandler::OnClick(const std::u16string& name)
{
    if (name == u"HeadPhone" || name == u"Channels2")
        SetChannelCount(2);
    else if (name == u"Channels4")
        SetChannelCount(4);
    else if (name == u"Channels6")
        SetChannelCount(6);
    else if (name == u"Channels8")
        SetChannelCount(8);
    else if (name == u"ChannelCopy")
        ToggleChannelCopy();
    else if (name == u"WooferCenterSwap")
        ToggleSwapLfeCenter();
    else if (name == u"SideBackSwap")
        ToggleSwapSideBack();
    else if (name == u"BtnSpeakerTest")
        OnTestButton();
    else if (IsSpeakerImage(name))
        OnSpeakerImage(name);
    return FALSE;
}

void CSettingHandler::ToggleChannelCopy() { ToggleSwitch(kCopyKey, u"ChannelCopy", true); }
void CSettingHandler::ToggleSwapLfeCenter() { ToggleSwitch(u"Enable_SwapLfeCn_LFX", u"WooferCenterSwap", false); }
void CSettingHandler::ToggleSwapSideBack() { ToggleSwitch(u"Enable_SwapSrBk_LFX", u"SideBackSwap", false); }

void CSettingHandler::ToggleSwitch(const WCHAR* key, const char16_t* button, bool conflicts)
{
    IDriverInstance& driver = *GetDriverInstance();
    const bool wasOn = ReadPageIntegerOrZero(driver, key) == 1;
    const LONG next = wasOn ? 0 : 1;
    if (!WritePageInteger(driver, key, next)) {
        if (auto* control = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(button)))
            control->SetSelected(wasOn ? 1 : 0, FALSE);
        return;
    }
    if (next == 1 && conflicts)
        DisableConflictsOfChannelCopy();
    if (IMainHandler* main = GetMainHandler())
        main->OnPropertyChanged(key, 1);
}

void CSettingHandler::WriteChannelCountPlain(int count)
{
    if (count == m_nChannelCount || !WriteChannelCount(*GetDriverInstance(), count))
        return;
    m_nChannelCount = count;
    if (IMainHandler* main = GetMainHandler())
        main->OnPropertyChanged(u"DevChannelNumControl", 1);
}

bool CSettingHandler::ShowChannelCopy(const char16_t* feature)
{
    const bool offered = GetDriverInstance()->IsFeatureSupported(feature) == 1;
    if (CxSkinCtrl* copy = FindControl(u"ChannelCopy"))
        copy->SetVisible(offered ? TRUE : FALSE, FALSE);
    if (offered)
        SelectWhenOn(u"ChannelCopy", kCopyKey);
    return offered;
}

void CSettingHandler::SelectWhenOn(const char16_t* button, const WCHAR* key)
{
    if (auto* control = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(button)))
        control->SetSelected(ReadPageIntegerOrZero(*GetDriverInstance(), key) == 1 ? 1 : 0, FALSE);
}

void CSettingHandler::RedrawRoot()
{
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
}

void CSettingHandler::SetSpeakerImagesClickable(BOOL clickable)
{
    for (int code = 0; code < kSpeakerChannelCount; ++code)
        if (auto* picture = DYNAMIC_DOWNCAST(CxSkinRadioButton, FindControl(SpeakerImageFromChannel(code))))
            picture->SetClickAccepted(clickable);
}

bool CSettingHandler::TakeTestClick()
{
    const DWORD now = GetTickCount();
    // The first click is always taken (the tick count may still be below
    // the interval just after start).
    if (m_bTestClicked && now - m_dwLastTestClick <= kTestClickInterval)
        return false;
    m_bTestClicked = true;
    m_dwLastTestClick = now;
    return true;
}

void CSettingHandler::OnTestButton()
{
    ISpeakerTestPlayer* player = GetPlayer();
    if (player == nullptr || !TakeTestClick()) {
        // The two-state button flipped itself: it shows the player again.
        ShowTestButton(TRUE);
        return;
    }
    if (!player->IsPlaying()) {
        SetSpeakerImagesClickable(FALSE);
        player->SetListener(this);
        StartSpeakerTest(*player);
    } else {
        SetSpeakerImagesClickable(TRUE);
        player->Stop(1);
    }
    ShowTestButton(FALSE);
    FlushMouseMessages();
}

void CSettingHandler::OnSpeakerImage(const std::u16string& name)
{
    ISpeakerTestPlayer* player = GetPlayer();
    if (player == nullptr || !TakeTestClick() || player->IsPlaying()) {
        SelectSpeakerImage(ChannelFromSpeakerImage(name), FALSE, TRUE);
    } else {
        SetSpeakerImagesClickable(FALSE);
        player->SetListener(this);
        player->SelectChannel(ChannelFromSpeakerImage(name));
    }
    FlushMouseMessages();
}

void CSettingHandler::StartSpeakerTest(ISpeakerTestPlayer& player) { player.PlaySequence(SpeakerTestChannels()); }

void CSettingHandler::OnTestToneFinished(int channel)
{
    CSpeakerTestPageHandler::OnTestToneFinished(channel);
    ISpeakerTestPlayer* player = GetPlayer();
    if (player == nullptr || !player->IsSequenceRunning())
        SetSpeakerImagesClickable(TRUE);
}
