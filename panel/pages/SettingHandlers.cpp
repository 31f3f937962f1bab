#include "pages/SettingHandlers.h"

#include "app/DriverInstanceInterface.h"
#include "app/MainHandlerInterface.h"
#include "pages/PageValues.h"
#include "skin/SkinComboBox.h"
#include "skin/SkinRadioButton.h"

#include <utility>

namespace {

constexpr const WCHAR* kChannelCountKey = u"DevChannelNumControl";
constexpr const WCHAR* kCopyKey = u"Enable_Channel_COPY_LFX";
constexpr const WCHAR* kSwapLfeKey = u"Enable_SwapLfeCn_LFX";
constexpr const WCHAR* kSwapSideKey = u"Enable_SwapSrBk_LFX";
constexpr const WCHAR* kAmplifierKey = u"HPAmplifierControl";
constexpr const WCHAR* kVirtualizerKey = u"Enable_TERVIK_HPSPK_LFX";

// The elements of the speaker layout and the channel count that shows each.
constexpr std::pair<const char16_t*, int> kLayout[] = {
    {u"ImgCenter", 6}, {u"ImgWoofer", 6}, {u"ImgLB", 4}, {u"ImgRB", 4},
    {u"ImgLS", 8},     {u"ImgRS", 8},     {u"Canvas_ChannelCopy", 4}, {u"Canvas_WooferCenterSwap", 6},
};

// The speaker test's order and the picture whose visibility includes each
// channel (null: always played).
constexpr std::pair<int, const char16_t*> kTestOrder[] = {
    {0, nullptr}, {4, u"ImgCenter"}, {1, nullptr}, {7, u"ImgRS"},
    {3, u"ImgRB"}, {2, u"ImgLB"},    {6, u"ImgLS"}, {5, u"ImgWoofer"},
};

const char16_t* ChannelButtonOf(LONG count)
{
    switch (count) {
    case 2: return u"Channels2";
    case 4: return u"Channels4";
    case 6: return u"Channels6";
    case 8: return u"Channels8";
    default: return nullptr;
    }
}

void SelectRadio(CBaseHandler& page, const char16_t* name)
{
    if (name == nullptr)
        return;
    if (auto* button = DYNAMIC_DOWNCAST(CxSkinRadioButton, page.FindControl(name)))
        button->Select(FALSE);
}

void Hide(CBaseHandler& page, const char16_t* name, BOOL redraw)
{
    if (CxSkinCtrl* control = page.FindControl(name))
        control->SetVisible(FALSE, redraw);
}

}  // namespace

// ---- Speakers -----------------------------------------------------------------------

void CSpeakerSettingHandler::Refresh()
{
    CSettingHandler::Refresh();
    IDriverInstance& driver = *GetDriverInstance();
    const int maxChannels = driver.GetMaxChannelCount(1);
    m_nChannelCount = ReadChannelCount(driver);
    SelectRadio(*this, ChannelButtonOf(m_nChannelCount));
    for (auto [canvas, count] : {std::pair{u"Canvas_Channels4", 4}, std::pair{u"Canvas_Channels6", 6},
                                 std::pair{u"Canvas_Channels8", 8}})
        if (maxChannels < count)
            Hide(*this, canvas, FALSE);
    ApplyLayoutVisibility(FALSE);
    const bool copy = ShowChannelCopy(u"ZevudedeDav");
    if (CxSkinCtrl* text = FindControl(u"ChannelCopy_Text"))
        text->SetVisible(copy ? TRUE : FALSE, FALSE);
    SelectWhenOn(u"WooferCenterSwap", kSwapLfeKey);
    SelectWhenOn(u"SideBackSwap", kSwapSideKey);
    RedrawRoot();
}

BOOL CSpeakerSettingHandler::PollChanged()
{
    return AnyDriverDiffersFromCache(*GetDriverInstance(), {kChannelCountKey, kCopyKey, kSwapLfeKey, kSwapSideKey})
               ? TRUE
               : FALSE;
}

BOOL CSpeakerSettingHandler::IsElementVisible(const std::u16string& name)
{
    for (auto [element, count] : kLayout)
        if (name == element)
            return m_nChannelCount >= count ? TRUE : FALSE;
    return TRUE;
}

void CSpeakerSettingHandler::ApplyLayoutVisibility(BOOL redraw)
{
    for (auto [element, count] : kLayout)
        if (CxSkinCtrl* control = FindControl(element))
            control->SetVisible(IsElementVisible(element), FALSE);
    if (redraw)
        RedrawRoot();
}

void CSpeakerSettingHandler::SetChannelCount(int count)
{
    if (count == m_nChannelCount)
        return;
    IDriverInstance& driver = *GetDriverInstance();
    if (ISpeakerTestPlayer* player = GetPlayer(); player != nullptr && player->IsPlaying())
        player->Stop(1);
    if (!WriteChannelCount(driver, count))
        return;
    m_nChannelCount = count;
    IMainHandler* main = GetMainHandler();
    LONG virtualizer = 0;
    if (count > 2 && ReadPageInteger(driver, kVirtualizerKey, &virtualizer, PageRead::Live) && virtualizer != 0 &&
        WritePageInteger(driver, kVirtualizerKey, 0)) {
        WritePageInteger(driver, u"GFSControl", 0);
        if (main != nullptr)
            main->OnPropertyChanged(kVirtualizerKey, 1);
    }
    ApplyLayoutVisibility(TRUE);
    if (main != nullptr)
        main->OnPropertyChanged(kChannelCountKey, 1);
}

std::vector<int> CSpeakerSettingHandler::SpeakerTestChannels()
{
    std::vector<int> channels;
    for (auto [code, picture] : kTestOrder)
        if (picture == nullptr || IsElementVisible(picture))
            channels.push_back(code);
    return channels;
}

// ---- Headphones ---------------------------------------------------------------------

void CHeadPhoneSettingHandler::Refresh()
{
    CSettingHandler::Refresh();
    IDriverInstance& driver = *GetDriverInstance();
    m_nChannelCount = 2;
    if (ReadChannelCount(driver) != 2)
        WriteChannelCount(driver, 2);
    SelectRadio(*this, FindControl(u"HeadPhone") != nullptr ? u"HeadPhone" : u"Channels2");
    ShowChannelCopy(u"ZevudedeDav");
    RefreshAmplifier();
    RedrawRoot();
}

void CHeadPhoneSettingHandler::RefreshAmplifier()
{
    IDriverInstance& driver = *GetDriverInstance();
    LONG level = 0, maximum = 0, minimum = 0, step = 0;
    const bool readable = ReadPageIntegerAt(driver, kAmplifierKey, 0, &level) &&
                          ReadPageIntegerAt(driver, kAmplifierKey, 1, &maximum, PageRead::Live) &&
                          ReadPageIntegerAt(driver, kAmplifierKey, 2, &minimum, PageRead::Live) &&
                          ReadPageIntegerAt(driver, kAmplifierKey, 3, &step, PageRead::Live);
    if (readable) {
        m_nAmplifierMax = maximum;
        m_nAmplifierMin = minimum;
        m_nAmplifierStep = step;
    }
    // A range without steps cannot be divided into items.
    if (!driver.IsHeadphoneAmplifierAvailable() || !readable || step <= 0 || maximum < minimum) {
        Hide(*this, u"AmplifierTB", FALSE);
        Hide(*this, u"Amplifier", FALSE);
        return;
    }
    auto* list = dynamic_cast<CxSkinComboBox*>(FindControl(u"Amplifier"));
    if (list == nullptr)
        return;
    list->SetCurSel((level - minimum) / step, FALSE);
    const int items = (maximum - minimum) / step + 1;
    while (list->GetCount() > items)
        list->DeleteString(items);
}

BOOL CHeadPhoneSettingHandler::PollChanged()
{
    IDriverInstance& driver = *GetDriverInstance();
    return DriverDiffersFromCache(driver, kChannelCountKey) || DriverDiffersFromCacheAt(driver, kAmplifierKey, 0) ||
                   DriverDiffersFromCache(driver, kCopyKey)
               ? TRUE
               : FALSE;
}

void CHeadPhoneSettingHandler::OnSelectionChanged(const std::u16string& name, int index)
{
    CSettingHandler::OnSelectionChanged(name, index);
    if (name == u"Amplifier")
        WritePageIntegerAt(*GetDriverInstance(), kAmplifierKey, 0, index * m_nAmplifierStep + m_nAmplifierMin);
}

// ---- S/PDIF out ---------------------------------------------------------------------

void CSPDIFOutSettingHandler::Refresh()
{
    CSettingHandler::Refresh();
    IDriverInstance& driver = *GetDriverInstance();
    m_nChannelCount = ReadChannelCount(driver);
    if (m_nChannelCount == 2)
        SelectRadio(*this, u"Channels2");
    if (driver.IsFeatureSupported(u"SPDIFOutZevudedeDav") == 1)
        SelectWhenOn(u"ChannelCopy", kCopyKey);
    else
        Hide(*this, u"Canvas_ChannelCopy", TRUE);
    RedrawRoot();
}
