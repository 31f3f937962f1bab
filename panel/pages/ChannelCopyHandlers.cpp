#include "pages/ChannelCopyHandlers.h"

#include "app/MainHandlerInterface.h"
#include "pages/PageValues.h"
#include "skin/SkinButton.h"

namespace {

constexpr const char16_t* kCopyKey = u"Enable_Channel_COPY_LFX";
constexpr const char16_t* kVirtualizerKey = u"Enable_TERVIK_HPSPK_LFX";
constexpr const char16_t* kShifterKey = u"Enable_SS_LFX";
constexpr const char16_t* kChannelCountKey = u"DevChannelNumControl";
constexpr const char16_t* kDolbyV2Key = u"Enable_DHV2_LFX";

// The layout picture of a channel count; stereo is copied to all eight.
const char16_t* LayoutDiagramOf(LONG channels)
{
    switch (channels) {
    case 4: return u"Diagram_SM_4";
    case 6: return u"Diagram_SM_6";
    case 2:
    case 8: return u"Diagram_SM_8";
    default: return nullptr;
    }
}

constexpr const char16_t* kLayoutDiagrams[] = {u"Diagram_SM_4", u"Diagram_SM_6", u"Diagram_SM_8"};

}  // namespace

int CZevudedeDavHandler::s_nOn = 0;

CZevudedeDavHandler::CZevudedeDavHandler(std::u16string name) : CBaseHandler(std::move(name)) {}

int CZevudedeDavHandler::ToggleEnable()
{
    IDriverInstance& driver = *GetDriverInstance();
    s_nOn = s_nOn != 0 ? 0 : 1;
    if (!WritePageInteger(driver, kCopyKey, s_nOn))
        return 0;
    // On: the decoders go off; either way GFSControl follows (the
    // virtualiser, 0 with copy on).
    ApplyConflicts(kCopyKey, s_nOn != 0);
    return 1;
}

void CZevudedeDavHandler::Refresh()
{
    IDriverInstance& driver = *GetDriverInstance();
    const LONG channels = ReadChannelCount(driver);
    const LONG shifter = ReadPageIntegerOrZero(driver, kShifterKey);
    const LONG virtualizer = ReadPageIntegerOrZero(driver, kVirtualizerKey, PageRead::Live);
    ShowGreyContent(shifter == 0 && virtualizer == 0 && channels == 2 ? 1 : 0);
    s_nOn = ReadPageIntegerOrZero(driver, kCopyKey) != 0 ? 1 : 0;
    const BOOL on = s_nOn != 0 ? TRUE : FALSE;
    if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(u"BtnEnableSM")))
        button->SetSelected(on, FALSE);
    if (CxSkinCtrl* off = FindControl(u"Diagram_SM_Off"))
        off->SetVisible(!on, FALSE);
    if (CxSkinCtrl* logo = FindControl(u"ZevudedeDav_Logo_Image"))
        logo->SetEnabled(on, FALSE);
    for (const char16_t* diagram : kLayoutDiagrams)
        if (CxSkinCtrl* picture = FindControl(diagram))
            picture->SetVisible(FALSE, FALSE);
    if (const char16_t* layout = LayoutDiagramOf(channels); on && layout != nullptr)
        if (CxSkinCtrl* picture = FindControl(layout))
            picture->SetVisible(TRUE, FALSE);
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
}

BOOL CZevudedeDavHandler::PollChanged()
{
    return AnyDriverDiffersFromCache(*GetDriverInstance(), {kCopyKey, kVirtualizerKey, kChannelCountKey, kShifterKey})
               ? TRUE
               : FALSE;
}

BOOL CZevudedeDavHandler::OnClick(const std::u16string& name)
{
    if (name == u"BtnEnableSM") {
        ToggleEnable();
        if (IMainHandler* main = GetMainHandler())
            main->OnPropertyChanged(kCopyKey, 1);
        Refresh();
    } else if (name == u"ChannelsSetting") {
        RequestVirtualPanelRefresh();
    }
    return TRUE;
}

CDolbyHPV2Handler::CDolbyHPV2Handler(std::u16string name) : CBaseHandler(std::move(name)) {}

int CDolbyHPV2Handler::ToggleEnable()
{
    IDriverInstance& driver = *GetDriverInstance();
    LONG value = 0;
    const bool on = ReadPageInteger(driver, kDolbyV2Key, &value) && value == 1;
    WritePageInteger(driver, kDolbyV2Key, on ? 0 : 1);
    Refresh();
    if (IMainHandler* main = GetMainHandler())
        main->OnPropertyChanged(kDolbyV2Key, 1);
    return 1;
}

void CDolbyHPV2Handler::Refresh()
{
    LONG value = 0;
    const BOOL on = ReadPageInteger(*GetDriverInstance(), kDolbyV2Key, &value) && value == 1 ? TRUE : FALSE;
    if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(u"BtnEnableDolbySurroundEffect")))
        button->SetSelected(on, TRUE);
    for (const char16_t* name : {u"TitleCheckDolbyHP", u"BSDHP"})
        if (CxSkinCtrl* control = FindControl(name))
            control->SetEnabled(on, FALSE);
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
}

BOOL CDolbyHPV2Handler::PollChanged()
{
    return DriverDiffersFromCache(*GetDriverInstance(), kDolbyV2Key) ? TRUE : FALSE;
}

BOOL CDolbyHPV2Handler::OnClick(const std::u16string& name)
{
    return name == u"BtnEnableDolbySurroundEffect" ? ToggleEnable() : FALSE;
}
