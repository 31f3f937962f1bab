/*
 * Shows and edits the volumes of a multichannel output: a master, groups of two channels each, the
 * mute and the jack choice. Refresh measures the group panels once, reads the channel count and
 * lays out the groups, then fills in the values; this order matters because the count decides
 * which channels are read. An edit of the master rereads the channels, and an edit of a channel
 * rereads the master. Channel sliders and boxes are handled by CVolHandler, with the master's
 * share added here. Polling compares live driver values with cached ones.
 */
#include "pages/SpeakerVolHandler.h"

#include "app/DeviceRecord.h"
#include "app/DriverInstanceInterface.h"
#include "app/MainHandlerInterface.h"
#include "base/wstring.h"
#include "markup/EndpointTables.h"
#include "pages/PageValues.h"
#include "skin/SkinButton.h"
#include "skin/SkinRadioButton.h"
#include "skin/SkinSlider.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr const char16_t* kGroups[] = {u"FrontChannels", u"RearChannels", u"CWChannels", u"SideChannels"};
constexpr const char16_t* kGroupLinks[] = {u"FrontBalance", u"RearBalance", u"CWBalance", u"SideBalance"};
constexpr const char16_t* kMaster = u"MasterVol";
constexpr const char16_t* kMasterBox = u"MasterdB";
constexpr const WCHAR* kJackKey = u"DeviceSpecificControl";
constexpr const char16_t* kJackButtons[] = {u"BtnDeviceSpecificControlHP", u"BtnDeviceSpecificControlRCA"};
// The channel sliders of the groups start at this row of DbLabelTable.
constexpr size_t kFirstGroupRow = 4;
constexpr size_t kGroupChannels = std::size(DbLabelTable) - kFirstGroupRow;
constexpr float kLimitSnap = 0.05f;

// The shift of each group, in half pitches, per channel count; -1 hidden.
struct GroupLayout {
    int channels;
    int halfPitches[4];
};
// The shifts centre the shown groups in a row of four places, 0 to 3, whose middle is 1.5. One
// group moves 3 half pitches, from 0 to 1.5; two move 2, to places 1 and 2; three move 1, to 0.5,
// 1.5 and 2.5; four stay where they are.
constexpr GroupLayout kLayouts[] = {
    {2, {3, -1, -1, -1}},
    {4, {2, 2, -1, -1}},
    {6, {1, 1, 1, -1}},
    {8, {0, 0, 0, 0}},
};

}  // namespace

int CSpeakerVolHandler::ShownChannels() const
{
    // The count comes from the driver, so both ends are bounded: a negative count shows no
    // channel, and one that is too large stops at the last row of DbLabelTable.
    return std::clamp(m_nChannelCount, 0, static_cast<int>(kGroupChannels));
}

void CSpeakerVolHandler::RedrawRoot()
{
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
}

void CSpeakerVolHandler::CaptureGroupRects()
{
    for (size_t i = 0; i < std::size(kGroups); ++i)
        if (CxSkinCtrl* group = FindControl(kGroups[i])) {
            group->GetRect(&m_groupRects[i]);
            m_groupMeasured[i] = true;
        }
    // The side group stands two places after the rear group, so half their distance is one pitch:
    // left edges of 120 and 360 give 120.
    m_nGroupPitch = (m_groupRects[3].left - m_groupRects[1].left) / 2;
}

void CSpeakerVolHandler::LayoutChannelGroups()
{
    // Only two bytes of the LONG are requested, so it starts at zero to keep the rest defined.
    // After a failed read the previous count stays in use.
    LONG count = 0;
    if (GetDriverInstance()->GetProperty(u"DevChannelNumControl", &count, kValueInteger1, 2, nullptr, 0, 0, 1, 0) == 0)
        m_nChannelCount = count;
    const GroupLayout* layout = nullptr;
    for (const GroupLayout& row : kLayouts)
        if (row.channels == m_nChannelCount)
            layout = &row;
    for (size_t i = 0; i < std::size(kGroups); ++i) {
        CxSkinCtrl* group = FindControl(kGroups[i]);
        if (group == nullptr)
            continue;
        // Another count shows the front group in place and leaves the rest.
        const int halfPitches = layout != nullptr ? layout->halfPitches[i] : i == 0 ? 0 : -2;
        // -2 leaves a panel as it is, shown or not, whereas -1 hides it.
        if (halfPitches == -2)
            continue;
        group->SetVisible(halfPitches >= 0 ? TRUE : FALSE, FALSE);
        // A panel that was not found when the places were measured has no starting place to shift
        // from, so only its visibility changes.
        if (halfPitches < 0 || !m_groupMeasured[i])
            continue;
        // Each layout starts from the measured place and not from the current one, so shifts do
        // not add up when the count changes repeatedly.
        RECT place = m_groupRects[i];
        // Multiplying before halving keeps the odd pixel: a pitch of 121 and 3 half pitches give
        // 363 / 2 = 181, while halving first would give 180.
        OffsetRect(&place, halfPitches * m_nGroupPitch / 2, 0);
        group->SetRect(&place, FALSE);
    }
}

void CSpeakerVolHandler::ShowMasterDbClamped() { SetControlText(kMasterBox, FormatDbClamped(kMaster, MasterDb())); }

int CSpeakerVolHandler::RefreshSpeakerTexts(const std::u16string&)
{
    const float master = MasterDb();
    // Near a limit the value stands as read (a clamped text would hide the difference).
    const bool atLimit = std::fabs(master - GetVolumeLimit(kMaster, true)) <= kLimitSnap ||
                         std::fabs(master - GetVolumeLimit(kMaster, false)) <= kLimitSnap;
    // With an upper limit of 0 dB, a master of -0.04 is within kLimitSnap and appears as read,
    // while -0.10 goes through the clamping format.
    SetControlText(kMasterBox, atLimit ? FormatDb(master) : FormatDbClamped(kMaster, master));
    bool groupReadable = false;
    for (int i = 0; i < ShownChannels(); ++i) {
        const LevelLabelRow& row = DbLabelTable[kFirstGroupRow + static_cast<size_t>(i)];
        const int channel = ChannelOf(row.slider);
        // A speaker position the volume node lacks (a device with fewer
        // volume channels than its format) is greyed with an empty box,
        // not shown as "0.00" beside an empty slider.
        float fraction = 0.0f;
        const bool readable = ReadChannelVolume(row.slider, channel, true, &fraction);
        for (const char16_t* name : {row.slider, row.label})
            if (CxSkinCtrl* control = FindControl(name))
                control->SetEnabled(readable ? TRUE : FALSE, FALSE);
        SetControlText(row.label,
                       readable ? FormatDbClamped(row.slider, GetChannelVolume(row.slider, channel, false)) : u"");
        SetSliderValue(row.slider, 100.0f * fraction);
        // A group with both positions greyed has nothing to link.
        groupReadable = groupReadable || readable;
        // An odd index completes a pair: channels 4 and 5 decide link 2. One readable position is
        // enough to enable the link, and the flag is cleared before the next pair.
        if (i % 2 == 1) {
            if (CxSkinCtrl* link = FindControl(kGroupLinks[i / 2]))
                link->SetEnabled(groupReadable ? TRUE : FALSE, FALSE);
            groupReadable = false;
        }
    }
    return 1;
}

void CSpeakerVolHandler::Refresh()
{
    IDriverInstance& driver = *GetDriverInstance();
    // Measuring must come before the first layout, which moves the panels; otherwise shifted
    // places would be taken as the starting ones.
    if (m_nFirstRefresh != 0) {
        CaptureGroupRects();
        m_nFirstRefresh = 0;
    }
    LayoutChannelGroups();
    bool read = false;
    LONG mute = 0;
    if (FindControl(u"BtnMute") != nullptr && ReadPageInteger(driver, u"MuteControl", &mute)) {
        SetButtonChecked(u"BtnMute", mute != 0 ? 1 : 0);
        read = true;
    }
    float master = 0.0f;
    LONG channel = -1;
    if (FindControl(kMaster) != nullptr &&
        driver.GetProperty(u"VolumeScalarControl", &master, kValueFloat, sizeof master, &channel, kValueInteger,
                           sizeof channel, 1, 0) == 0) {
        SetSliderValue(kMaster, 100.0f * master);
        RefreshSpeakerTexts(kMaster);
        read = true;
    }
    // The links are set only after the mute or the master could be read; otherwise they keep their
    // state. Six shown channels give three links.
    if (read)
        for (int i = 0; i < ShownChannels() / 2; ++i)
            SetButtonChecked(kGroupLinks[i], GetBalance(kGroupLinks[i]));
    LONG jack = 0;
    // A device that gives no value for the jack is shown with choice 0.
    if (!ReadPageIntegerAt(driver, kJackKey, 0, &jack))
        jack = 0;
    for (const char16_t* name : kJackButtons)
        if (CxSkinCtrl* button = FindControl(name))
            button->SetEnabled(IsElementEnabled(name), FALSE);
    SelectJack(jack, FALSE);
    RedrawRoot();
}

void CSpeakerVolHandler::SelectJack(LONG value, BOOL redraw)
{
    // The value indexes kJackButtons, so anything but its two entries is dropped before the
    // lookup.
    if (value != 0 && value != 1)
        return;
    if (auto* button = DYNAMIC_DOWNCAST(CxSkinRadioButton, FindControl(kJackButtons[value])))
        button->Select(redraw);
}

void CSpeakerVolHandler::SetDeviceSpecificControl(int value)
{
    IDriverInstance& driver = *GetDriverInstance();
    if (WritePageIntegerAt(driver, kJackKey, 0, value)) {
        if (IMainHandler* main = GetMainHandler())
            main->OnPropertyChanged(kJackKey, 0);
        return;
    }
    // If this read fails too, the buttons stay as they are.
    LONG inForce = 0;
    if (ReadPageIntegerAt(driver, kJackKey, 0, &inForce))
        SelectJack(inForce, TRUE);
}

BOOL CSpeakerVolHandler::OnClick(const std::u16string& name)
{
    if (name == u"BtnMute") {
        IDriverInstance& driver = *GetDriverInstance();
        // The new state is derived from the driver and not from the button, so a mute changed
        // elsewhere is still inverted. A failed read counts as 0, and the click then asks for
        // mute.
        WritePageInteger(driver, u"MuteControl", ReadPageIntegerOrZero(driver, u"MuteControl") == 0 ? 1 : 0);
        if (IMainHandler* main = GetMainHandler())
            main->RefreshSpeakerMute();
    } else if (name == kJackButtons[0]) {
        SetDeviceSpecificControl(0);
    } else if (name == kJackButtons[1]) {
        SetDeviceSpecificControl(1);
    }
    CVolHandler::OnClick(name);
    return TRUE;
}

void CSpeakerVolHandler::OnSliderChanged(const std::u16string& name, float value, BOOL final)
{
    if (name == kMaster) {
        // The slider runs from 0 to 100 and the driver takes a fraction: 50 becomes 0.5.
        SetVolumeScalar(kMaster, -1, value / 100.0f);
        AfterVolumeChange();
        RefreshSpeakerTexts(kMaster);
        RedrawRoot();
        return;
    }
    CVolHandler::OnSliderChanged(name, value, final);
    // The master is read only after the base class has handled the channel slider, so its slider
    // and box show the value that results from that change.
    const float master = GetChannelVolume(kMaster, -1, true);
    SetVolumeScalar(kMaster, -1, master);
    SetSliderValue(kMaster, 100.0f * master);
    ShowMasterDbClamped();
    if (CxSkinCtrl* slider = FindControl(kMaster))
        slider->Invalidate(FALSE);
    AfterVolumeChange();
}

BOOL CSpeakerVolHandler::OnTextEnter(const std::u16string& name, const std::u16string& text)
{
    if (name == kMasterBox) {
        const float value = text.empty() ? 0.0f : std::strtof(kx::WideToUtf8(text).c_str(), nullptr);
        // strtof gives 0 for text that is no number, and 0 may lie within the limits, so the text
        // itself has to be accepted as well. A rejected entry writes nothing and the box returns
        // to the driver's value.
        if (!IsDbEntryAcceptable(text) || value > GetVolumeLimit(kMaster, true) ||
            value < GetVolumeLimit(kMaster, false)) {
            ShowDbRangeError(kMasterBox);
            ShowMasterDbClamped();
            return FALSE;
        }
        SetVolumeDb(kMaster, -1, value);
        // The slider needs a fraction, so it is read back after the dB write; no conversion
        // between the two scales is made here.
        SetSliderValue(kMaster, 100.0f * GetChannelVolume(kMaster, -1, true));
        RefreshSpeakerTexts(kMaster);
        RedrawRoot();
    } else if (!CVolHandler::OnTextEnter(name, text)) {
        return FALSE;
    }
    // An accepted channel entry also gets here, because it can change the master's reading.
    SetControlText(kMasterBox, FormatDb(MasterDb()));
    if (CxSkinCtrl* box = FindControl(kMasterBox))
        box->Invalidate(FALSE);
    AfterVolumeChange();
    return TRUE;
}

BOOL CSpeakerVolHandler::OnTextKillFocus(const std::u16string& name, const std::u16string& text)
{
    if (name != kMasterBox)
        return CVolHandler::OnTextKillFocus(name, text);
    // The comparison is between texts, so another spelling of the same value is replaced too.
    if (FormatDbClamped(kMaster, MasterDb()) != text)
        ShowMasterDbClamped();
    return TRUE;
}

int CSpeakerVolHandler::IsSpeakerChannelChanged(const std::u16string& slider, bool fraction)
{
    // -1 addresses the master. For fractions, 0.500 against 0.501 is no change, while 0.500
    // against 0.503 is one.
    const LONG channel = slider == kMaster ? -1 : ChannelOf(slider);
    return FloatDiffersFromCache(*GetDriverInstance(), fraction ? u"VolumeScalarControl" : u"VolumeControl",
                                 fraction ? 0.0019 : 0.0009, &channel)
               ? 1
               : 0;
}

BOOL CSpeakerVolHandler::PollChanged()
{
    IDriverInstance& driver = *GetDriverInstance();
    // The last argument selects the live or the cached count. A failed read counts as 0, so two
    // failures are no change, but one failure against a count of 2 is.
    LONG live = 0, cached = 0;
    if (driver.GetDefaultRenderProperty(u"DevChannelNumControl", &live, kValueInteger1, 2, nullptr, 0, 0, 0, 0) != 0)
        live = 0;
    if (driver.GetDefaultRenderProperty(u"DevChannelNumControl", &cached, kValueInteger1, 2, nullptr, 0, 0, 0, 1) != 0)
        cached = 0;
    if (live != cached || DriverDiffersFromCache(driver, u"MuteControl"))
        return TRUE;
    if (IsSpeakerChannelChanged(kMaster, false))
        return TRUE;
    // Channels beyond the shown count are not polled, since the page displays nothing of them.
    for (int i = 0; i < ShownChannels(); ++i)
        if (IsSpeakerChannelChanged(DbLabelTable[kFirstGroupRow + static_cast<size_t>(i)].slider, true))
            return TRUE;
    return DriverDiffersFromCacheAt(driver, kJackKey, 0) ? TRUE : FALSE;
}
