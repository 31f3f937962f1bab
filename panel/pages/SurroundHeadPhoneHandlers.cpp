/*
 * Runs the page of a headphone virtualiser, with its switch, room size, channel copy and mode
 * buttons. Refresh greys the content unless the channel count is two, then updates the controls
 * from the driver. The switch state is read before the other controls are updated, because
 * IsElementEnabled and IsElementVisible answer from it. Clicks on a room size are handled here and
 * the others go to the base class.
 */
#include "pages/SurroundHeadPhoneHandlers.h"

#include "app/DefaultWriterTable.h"
#include "app/DriverInstanceInterface.h"
#include "pages/PageValues.h"
#include "skin/SkinButton.h"

namespace {

constexpr const char16_t* kSwitchButton = u"BtnEnableZorvelSurroundHeadPhone";
constexpr const WCHAR* kRoomSizeKey = u"TERVIK_HPSPK_ROOMSIZE";

// Indexed by the driver's size: 0 large, 1 medium, 2 small.
constexpr const char16_t* kRoomSizeButtons[] = {u"RoomSizeL", u"RoomSizeM", u"RoomSizeS"};

constexpr const char16_t* kWithTheEffect[] = {u"ChannelCopy_Text", u"Headphone_Logo"};

}  // namespace

CZorvelSurroundHeadPhoneHandler::CZorvelSurroundHeadPhoneHandler(std::u16string name)
    : CSurroundVirtualizerHandler(std::move(name), 1, kSwitchButton)
{
}

void CZorvelSurroundHeadPhoneHandler::InitDefaults(int endpointType)
{
    // Being static, this needs no page object, only the driver instance.
    RunDefaultWriter(*GetDriverInstance(), u"ZorvelSurroundHeadPhone", endpointType);
}

int CZorvelSurroundHeadPhoneHandler::SetRoomSize(int size)
{
    WriteChoice(kRoomSizeKey, size, kRoomSizeButtons);
    return 1;
}

void CZorvelSurroundHeadPhoneHandler::Refresh()
{
    ShowGreyContent(ReadChannelCount(*GetDriverInstance()) != 2 ? 1 : 0);
    UpdateControls();
}

void CZorvelSurroundHeadPhoneHandler::UpdateControls()
{
    IDriverInstance& driver = *GetDriverInstance();
    if (FindControl(kSwitchButton) != nullptr) {
        // Support is looked up under the device name joined with the feature name.
        const bool bothViews =
            driver.IsFeatureSupported(driver.GetCurrentDeviceName() + u"ZorvelSurroundSpeakers") != 0;
        m_nEnabled = ReadShownEnabled(bothViews);
        ShowSwitch(u"Headphone_Diagram_On", u"Headphone_Diagram_Off");
    }
    if (auto* copy = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(u"ChannelCopy"))) {
        UpdateControl(u"ChannelCopy", FALSE);
        // Any nonzero value is folded to 1, so the button receives a plain on or off.
        m_nChannelCopy = ReadPageIntegerOrZero(driver, u"Enable_Channel_COPY_LFX") != 0 ? 1 : 0;
        copy->SetSelected(m_nChannelCopy, FALSE);
    }
    for (const char16_t* name : kWithTheEffect)
        UpdateControl(name, FALSE);
    // A failed read gives 0, which stands for "RoomSizeL".
    const LONG size = ReadPageIntegerOrZero(driver, kRoomSizeKey);
    for (const char16_t* name : kRoomSizeButtons)
        UpdateControl(name, FALSE);
    SelectChoice(size, kRoomSizeButtons, FALSE);
    UpdateControl(u"RoomTitle", FALSE);
    ShowModeButtons(IsElementEnabled(u"BtnZorvelMusic"));
    if (CxSkinCtrl* view = FindControl(u"SpeakerTestView"))
        view->SetVisible(IsElementVisible(u"SpeakerTestView"), FALSE);
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
}

BOOL CZorvelSurroundHeadPhoneHandler::PollChanged()
{
    // A control added to UpdateControls needs its driver key in this list for the poll to ask
    // about it.
    return PollVirtualizer(
        {u"TERVIK_HPSPK_USEHP", u"Enable_Channel_COPY_LFX", kRoomSizeKey, u"TERVIK_HPSPK_MODE"});
}

BOOL CZorvelSurroundHeadPhoneHandler::IsElementVisible(const std::u16string& name)
{
    return name == u"SpeakerTestView" ? (m_nEnabled != 0 ? TRUE : FALSE) : TRUE;
}

BOOL CZorvelSurroundHeadPhoneHandler::IsElementEnabled(const std::u16string& name)
{
    // The switch stays usable while the effect is off; otherwise the effect could not be turned on
    // again from this page.
    return name == kSwitchButton || m_nEnabled != 0 ? TRUE : FALSE;
}

BOOL CZorvelSurroundHeadPhoneHandler::OnClick(const std::u16string& name)
{
    // The button's index is the value written: "RoomSizeM" sends 1. SetRoomSize returns 1 even for
    // a refused write, so the click still counts as handled.
    for (LONG size = 0; size < 3; ++size)
        if (name == kRoomSizeButtons[size])
            return SetRoomSize(size);
    return CSurroundVirtualizerHandler::OnClick(name);
}
