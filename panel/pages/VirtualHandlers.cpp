/*
 * Edits a layout of eight speakers, held in the driver as an angle and a distance each, and keeps
 * level bars, texts and the room panel in step with it. Clicks come in through OnClick; drags and
 * rotation come in through the listener methods, partly from another thread, which is why
 * TakeThreadTargets stores the room, report target, window and endpoint name beforehand. Refresh
 * reads the state back from the driver, and PollChanged tells whether it has changed. One row
 * index addresses the same speaker in the name table, the driver keys and the room.
 */
#include "pages/VirtualHandlers.h"

#include "app/DefaultWriterTable.h"
#include "app/DeviceRecord.h"
#include "app/DriverInstanceInterface.h"
#include "app/MainHandlerInterface.h"
#include "app/PrivateMessage.h"
#include "mfc/Wnd.h"
#include "pages/PageValues.h"
#include "skin/CriticalSection.h"
#include "skin/PanelVirtualSpeaker.h"
#include "skin/SkinButton.h"
#include "skin/SkinRadioButton.h"
#include "skin/SkinSlider.h"
#include "win32/winuser.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr const char16_t* kEnableKey = u"Enable_SS_LFX";
constexpr const char16_t* kCopyKey = u"Enable_Channel_COPY_LFX";
constexpr const char16_t* kRoomName = u"PanelVSRoom";
constexpr const char16_t* kEnableButton = u"BtnEnableSpeakerVirtual";

// The row order is shared with kSpeakerShiftChannels and the room panel's speaker numbers, so rows
// cannot be moved here alone. Each row pairs a level bar with its text.
constexpr SpeakerLayoutRow kLayoutRows[] = {
    {u"C_dB_Bar", u"C_dB"},   {u"LF_dB_Bar", u"LF_dB"}, {u"LB_dB_Bar", u"LB_dB"}, {u"LS_dB_Bar", u"LS_dB"},
    {u"RF_dB_Bar", u"RF_dB"}, {u"RB_dB_Bar", u"RB_dB"}, {u"RS_dB_Bar", u"RS_dB"}, {u"W_dB_Bar", u"W_dB"},
};

// These controls follow the effect's switch: RefreshControls enables or disables them and
// IsElementEnabled answers for them. The switch button itself is not listed, or it could not be
// used to turn the effect back on.
constexpr const char16_t* kElementNames[] = {
    u"Clockwise", u"CounterClockwise", u"WiseArround", u"Manual", u"Reset", u"BtnSubdB", u"BtnAdddB",
    u"IMG_VOLUME", u"ChannelCopy", u"ChannelCopyTB", u"PanelVSRoom",
    u"LF_title", u"LF_dB", u"LF_dB_text", u"LF_dB_Bar", u"RF_title", u"RF_dB", u"RF_dB_text", u"RF_dB_Bar",
    u"C_title", u"C_dB", u"C_dB_text", u"C_dB_Bar", u"W_title", u"W_dB", u"W_dB_text", u"W_dB_Bar",
    u"LB_title", u"LB_dB", u"LB_dB_text", u"LB_dB_Bar", u"RB_title", u"RB_dB", u"RB_dB_text", u"RB_dB_Bar",
    u"LS_title", u"LS_dB", u"LS_dB_text", u"LS_dB_Bar", u"RS_title", u"RS_dB", u"RS_dB_text", u"RS_dB_Bar",
    u"VSS_Logo",
};

// The rotation buttons and the modes they choose.
struct RotationButton {
    const char16_t* name;
    int mode;
};
constexpr RotationButton kRotationButtons[] = {
    {u"Clockwise", CPanelVirtualSpeaker::kModeClockwise},
    {u"CounterClockwise", CPanelVirtualSpeaker::kModeCounterClockwise},
    {u"WiseArround", CPanelVirtualSpeaker::kModeRotateDrag},
    {u"Manual", CPanelVirtualSpeaker::kModeFree},
};

// The app-local flags that remember the mode, in the order they are read
// and written; a later set flag overrides an earlier one.
struct RotationFlag {
    const char16_t* key;
    int mode;
    bool needsEffect;  // an automatic rotation only runs with the effect on
};
constexpr RotationFlag kRotationFlags[] = {
    {u"__Clockwise", CPanelVirtualSpeaker::kModeClockwise, true},
    {u"__CounterClockwise", CPanelVirtualSpeaker::kModeCounterClockwise, true},
    {u"__WiseArround", CPanelVirtualSpeaker::kModeRotateDrag, false},
    {u"__Manual", CPanelVirtualSpeaker::kModeFree, false},
};

// The two factors multiply to slightly more than 1 (about 1.00275), so a degree turned into
// radians and back is not truncated to its lower neighbour: 30 becomes 0.525 and then 30.08, which
// gives 30.
constexpr float kDegreesPerRadian = 57.3f;
constexpr float kRadiansPerDegree = 0.0175f;
constexpr float kRadiiPerDistance = 0.02f;
constexpr LONG kDistancePerRadius = 50;
constexpr LONG kNearestDistance = 19;
constexpr LONG kLowestLevel = -13;
constexpr LONG kHighestLevel = 4;
// The shifter's query record: {28, the argument}.
constexpr LONG kShiftQuery = 28;

// In these two modes the panel changes the angles itself, so the refresh and the poll leave the
// angles alone.
bool IsAutomatic(int mode)
{
    return mode == CPanelVirtualSpeaker::kModeClockwise || mode == CPanelVirtualSpeaker::kModeCounterClockwise;
}

// Integer keys of type 0 (4 bytes) on the current device.
bool ReadShifterValue(IDriverInstance& driver, const char16_t* key, LONG* value, int store = 1, int fromCache = 0)
{
    LONG read = 0;
    if (driver.GetProperty(key, &read, kValueInteger, 0, nullptr, 0, 0, store, fromCache) != 0)
        return false;
    *value = read;
    return true;
}

bool WriteShifterValue(IDriverInstance& driver, const char16_t* key, LONG value)
{
    return driver.SetProperty(key, &value, kValueInteger, 0, nullptr, 0, 0) == 0;
}

// True when the driver's type-0 value differs from the cache's; live gets the driver's.
bool ShifterValueDiffers(IDriverInstance& driver, const char16_t* key, LONG* live = nullptr)
{
    // Both start at 0, so a key that cannot be read on either side counts as unchanged. Both reads
    // pass 0 for store, in contrast to the default of 1 that the refresh uses.
    LONG fromDriver = 0, fromCache = 0;
    ReadShifterValue(driver, key, &fromDriver, 0, 0);
    ReadShifterValue(driver, key, &fromCache, 0, 1);
    if (live != nullptr)
        *live = fromDriver;
    return fromDriver != fromCache;
}

// The distance that belongs to the default level is asked of the driver; the constant serves when
// that query fails.
LONG DefaultDistance()
{
    LONG distance = kSpeakerShiftDefaultDistance;
    if (!CVirtualHandler::DistanceFromLevel(kSpeakerShiftDefaultLevel, &distance))
        distance = kSpeakerShiftDefaultDistance;
    return distance;
}

}  // namespace

const std::span<const SpeakerLayoutRow> SpeakerLayoutPageNames = kLayoutRows;
const std::span<const char16_t* const> VirtualElementNames = kElementNames;

// Wraps into -180..179. For 3.2 radians, 183 becomes 363, then 3, then -177. For -4 radians, -229
// becomes -49; a negative number has a negative remainder in C++, so 360 is added to give 311, and
// the result is 131. Exactly 180 comes out as -180.
LONG VirtualDegreesFromRadians(float radians)
{
    const LONG turned = static_cast<LONG>(std::trunc(kDegreesPerRadian * radians));
    LONG wrapped = (180 + turned) % 360;
    if (wrapped < 0)
        wrapped += 360;
    return wrapped - 180;
}

// A radius of 1.5 is stored as 75, while 0.3 would be 15 and is raised to 19.
LONG VirtualStoredDistance(float distance)
{
    return std::max(kNearestDistance, static_cast<LONG>(std::trunc(distance * kDistancePerRadius)));
}

CVirtualHandler::CVirtualHandler(std::u16string name, int endpointType) : CBaseHandler(std::move(name))
{
    // Selects the endpoint that OnSpeakersChanged writes to and whose name TakeThreadTargets looks
    // up; the other writes go to the current device.
    m_nEndpointType = endpointType;
    CriticalSectionInit(&m_lock);
}

CVirtualHandler::~CVirtualHandler() { CriticalSectionDelete(&m_lock); }

CSpeakerVirtualHandler::CSpeakerVirtualHandler() : CVirtualHandler(u"SpeakerVirtualHandler", 1) {}
CSpeakerQuarterVirtualHandler::CSpeakerQuarterVirtualHandler()
    : CVirtualHandler(u"SpeakerQuarterVirtualHandler", 12)
{
}
CHeadPhoneVirtualHandler::CHeadPhoneVirtualHandler() : CVirtualHandler(u"HeadPhoneVirtualHandler", 7) {}
CSPDIFOutVirtualHandler::CSPDIFOutVirtualHandler() : CVirtualHandler(u"SPDIFOutVirtualHandler", 4) {}

// ---- Conversions through the driver ------------------------------------------------------------

LONG CVirtualHandler::LevelFromDistance(LONG distance)
{
    // The input record carries the query number and the distance; the level comes back in the
    // separate output. A failed query yields 0, which callers treat like a real level.
    LONG query[2] = {kShiftQuery, distance};
    LONG level = 0;
    if (GetDriverInstance()->GetProperty(u"GetSpeakerShiftVolumeLevel", &level, kValueInteger, 0, query,
                                         kValueRecord, sizeof(query), 1, 0) != 0)
        return 0;
    return level;
}

bool CVirtualHandler::DistanceFromLevel(LONG level, LONG* distance)
{
    return QuerySpeakerShiftDistance(*GetDriverInstance(), 0, level, distance);
}

void CVirtualHandler::InitDefaults(int endpointType)
{
    RunDefaultWriter(*GetDriverInstance(), u"Virtual", endpointType);
}

// ---- Helpers --------------------------------------------------------------------------------

CPanelVirtualSpeaker* CVirtualHandler::Room()
{
    return DYNAMIC_DOWNCAST(CPanelVirtualSpeaker, FindControl(kRoomName));
}

void CVirtualHandler::Report(const std::u16string& key, int flag)
{
    if (IMainHandler* main = GetMainHandler())
        main->OnPropertyChanged(key, flag);
}

// Gathers beforehand what the rotation callbacks need, so that these do not have to look up
// controls or windows themselves.
void CVirtualHandler::TakeThreadTargets()
{
    CPanelVirtualSpeaker* room = Room();
    m_pRoom = room;
    m_pReportTo = GetMainHandler();
    CWnd* owner = m_pWindow != nullptr ? m_pWindow->GetOwnerDialog() : nullptr;
    m_hOwner = owner != nullptr ? owner->GetSafeHwnd() : nullptr;
    const std::u16string endpoint = GetDriverInstance()->EndpointTypeName(m_nEndpointType);
    // The name is fetched before the lock is taken, which keeps that driver call outside it. The
    // lock guards the string because OnSpeakersChanged copies it; the other targets are read with
    // load() instead.
    CriticalSectionScope hold(&m_lock);
    m_strEndpoint = endpoint;
}

int CVirtualHandler::IsEffectEnabled()
{
    return ReadPageIntegerOrZero(*GetDriverInstance(), kEnableKey) != 0 ? 1 : 0;
}

void CVirtualHandler::ShowLevel(size_t row, LONG level, BOOL redraw)
{
    auto* bar = DYNAMIC_DOWNCAST(CxSkinSlider, FindControl(kLayoutRows[row].levelBar));
    if (bar == nullptr)
        return;
    bar->SetValue(static_cast<float>(level), redraw);
    if (CxSkinCtrl* text = FindControl(kLayoutRows[row].levelText)) {
        text->SetText(DecimalText(level));
        if (redraw)
            text->Redraw(FALSE);
    }
}

// ---- Refresh -------------------------------------------------------------------------------------

void CVirtualHandler::Refresh()
{
    // The targets come first because RefreshControls may start a rotation that uses them.
    TakeThreadTargets();
    RefreshLevels(0);
    RefreshControls(1);
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
}

// Levels are not stored: each is derived from the stored distance by a driver query. The first
// loop shows the levels and collects the radii, which the second one gives to the room together
// with the angles.
void CVirtualHandler::RefreshLevels(int panelRefresh)
{
    IDriverInstance& driver = *GetDriverInstance();
    float radii[std::size(kLayoutRows)];
    for (size_t row = 0; row < std::size(kLayoutRows); ++row) {
        LONG distance = kSpeakerShiftDefaultDistance;
        if (!ReadShifterValue(driver, kSpeakerShiftChannels[row].distanceKey, &distance))
            distance = kSpeakerShiftDefaultDistance;
        radii[row] = static_cast<float>(distance) * kRadiiPerDistance;
        ShowLevel(row, LevelFromDistance(distance), FALSE);
    }
    // An automatically turning room keeps its own angles; positions read from the driver would
    // overwrite them.
    if (CPanelVirtualSpeaker* room = Room(); room != nullptr && !IsAutomatic(room->GetRotationMode())) {
        for (size_t row = 0; row < std::size(kLayoutRows); ++row) {
            LONG angle = kSpeakerShiftChannels[row].defaultAngle;
            if (!ReadShifterValue(driver, kSpeakerShiftChannels[row].angleKey, &angle))
                angle = kSpeakerShiftChannels[row].defaultAngle;
            room->SetSpeakerPosition(static_cast<int>(row), static_cast<float>(angle) * kRadiansPerDegree, radii[row]);
        }
        if (panelRefresh)
            room->Refresh();
    }
    CxSkinCtrl* copy = FindControl(u"ChannelCopy");
    if (copy == nullptr)
        return;
    // Where the feature is not supported, the button and its caption are hidden and the copy value
    // is not read.
    const BOOL offered = driver.IsFeatureSupported(u"ZevudedeDav") != 0 ? TRUE : FALSE;
    copy->SetVisible(offered, FALSE);
    if (CxSkinCtrl* caption = FindControl(u"ChannelCopyTB"))
        caption->SetVisible(offered, FALSE);
    if (offered)
        if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, copy))
            button->SetSelected(ReadPageIntegerOrZero(driver, kCopyKey) != 0 ? TRUE : FALSE, FALSE);
}

// The mode is rebuilt from the remembered flags, starting from free. With __Clockwise set to 1 and
// the effect off, that flag is skipped, so the rotation stops when the effect goes off and resumes
// when it comes back on.
void CVirtualHandler::RefreshControls(int withEnableButton)
{
    const int enabled = IsEffectEnabled();
    if (withEnableButton)
        if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(kEnableButton)))
            button->SetSelected(enabled ? TRUE : FALSE, TRUE);
    for (const char16_t* name : kElementNames)
        if (CxSkinCtrl* control = FindControl(name))
            control->SetEnabled(enabled ? TRUE : FALSE, FALSE);
    if (CPanelVirtualSpeaker* room = Room()) {
        IDriverInstance& driver = *GetDriverInstance();
        int mode = CPanelVirtualSpeaker::kModeFree;
        for (const RotationFlag& flag : kRotationFlags) {
            LONG set = 0;
            if (ReadShifterValue(driver, flag.key, &set) && set == 1 && (enabled || !flag.needsEffect))
                mode = flag.mode;
        }
        // Never under the page lock: a stop waits for the listener.
        room->SetRotationMode(mode);
    }
    // Reads the mode back from the room, so it has to follow the SetRotationMode call above.
    if (enabled)
        UpdateRotationButtons(FALSE);
}

// Selects the radio button whose table entry matches the room's mode; without a room the Manual
// button is taken.
void CVirtualHandler::UpdateRotationButtons(int redraw)
{
    CPanelVirtualSpeaker* room = Room();
    const int mode = room != nullptr ? room->GetRotationMode() : CPanelVirtualSpeaker::kModeFree;
    for (const RotationButton& button : kRotationButtons)
        if (button.mode == mode)
            if (auto* radio = DYNAMIC_DOWNCAST(CxSkinRadioButton, FindControl(button.name)))
                radio->Select(redraw ? TRUE : FALSE);
}

BOOL CVirtualHandler::IsElementEnabled(const std::u16string& name)
{
    for (const char16_t* element : kElementNames)
        if (name == element)
            return IsEffectEnabled() ? TRUE : FALSE;
    return TRUE;
}

// ---- The user's actions ------------------------------------------------------------------------

BOOL CVirtualHandler::OnClick(const std::u16string& name)
{
    for (const RotationButton& button : kRotationButtons)
        if (name == button.name) {
            SetRotationMode(button.mode);
            return TRUE;
        }
    if (name == kEnableButton) {
        ToggleEnable();
    } else if (name == u"Reset") {
        // The mode is set first: a rotation still running could write new angles over the default
        // layout. SetRotationMode does not select the Manual button in this case, so the buttons
        // are updated at the end.
        SetRotationMode(CPanelVirtualSpeaker::kModeFree);
        ResetLayout();
        UpdateRotationButtons(1);
    } else if (name == u"BtnSubdB") {
        DecreaseLevel();
    } else if (name == u"BtnAdddB") {
        IncreaseLevel();
    } else if (name == u"ChannelCopy") {
        ToggleChannelCopy();
    }
    return TRUE;
}

// The new value is the inverse of the driver's. RefreshControls reads it again, so a refused write
// shows the old state; it also starts or stops a rotation that depends on the effect. The report
// goes out in both cases.
int CVirtualHandler::ToggleEnable()
{
    IDriverInstance& driver = *GetDriverInstance();
    const int old = IsEffectEnabled();
    const bool written = WritePageInteger(driver, kEnableKey, old ? 0 : 1);
    // Copy on a stereo layout needs the shifter or the virtualiser: once the
    // shifter really went off without the virtualiser, copy goes too
    // (reported) and GFSControl follows.
    if (written && old == 1)
        ApplyConflicts(kEnableKey, false);
    RefreshControls(1);
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
    Report(kEnableKey, 1);
    return written ? 1 : 0;
}

int CVirtualHandler::ToggleChannelCopy()
{
    IDriverInstance& driver = *GetDriverInstance();
    LONG value = 0;
    const LONG next = ReadPageInteger(driver, kCopyKey, &value) && value != 0 ? 0 : 1;
    if (!WritePageInteger(driver, kCopyKey, next)) {
        // The switch shows the driver's value again.
        if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(u"ChannelCopy")))
            button->SetSelected(ReadPageIntegerOrZero(driver, kCopyKey) != 0 ? TRUE : FALSE, TRUE);
        return 0;
    }
    Report(kCopyKey, 0);
    // On: the matrix decoders go off; either way GFSControl follows.
    ApplyConflicts(kCopyKey, next == 1);
    return 1;
}

// For a mode in the table one flag is written as 1 and the others as 0, so RefreshControls can
// restore it. Requesting the running rotation again means stop: with clockwise active and
// clockwise requested, the mode becomes free, the Manual button is selected and the flags are
// written as 0, 0, 0, 1.
int CVirtualHandler::SetRotationMode(int mode)
{
    CPanelVirtualSpeaker* room = Room();
    if (room == nullptr)
        return 0;
    TakeThreadTargets();
    const int current = room->GetRotationMode();
    if (IsAutomatic(current) && current == mode) {
        room->SetRotationMode(CPanelVirtualSpeaker::kModeFree);
        UpdateRotationButtons(1);
        mode = CPanelVirtualSpeaker::kModeFree;
    }
    IDriverInstance& driver = *GetDriverInstance();
    for (const RotationFlag& flag : kRotationFlags)
        WriteShifterValue(driver, flag.key, flag.mode == mode ? 1 : 0);
    room->SetRotationMode(mode);
    return 1;
}

int CVirtualHandler::ResetLayout()
{
    ApplyDefaultLayout();
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
    return 1;
}

// Gives each speaker its own default angle and all of them one common distance. A key is reported
// after an accepted write. Nothing is painted here; ResetLayout redraws the window after the last
// row.
void CVirtualHandler::ApplyDefaultLayout()
{
    IDriverInstance& driver = *GetDriverInstance();
    const LONG distance = DefaultDistance();
    CPanelVirtualSpeaker* room = Room();
    for (size_t row = 0; row < std::size(kLayoutRows); ++row) {
        const SpeakerShiftKeys& channel = kSpeakerShiftChannels[row];
        if (WriteShifterValue(driver, channel.angleKey, channel.defaultAngle))
            Report(channel.angleKey, 0);
        if (WriteShifterValue(driver, channel.distanceKey, distance))
            Report(channel.distanceKey, 0);
        ShowLevel(row, kSpeakerShiftDefaultLevel, FALSE);
        if (room != nullptr)
            room->SetSpeakerPosition(static_cast<int>(row), static_cast<float>(channel.defaultAngle) * kRadiansPerDegree,
                                     static_cast<float>(distance) * kRadiiPerDistance);
    }
}

int CVirtualHandler::IncreaseLevel()
{
    StepAllLevels(1);
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
    return 1;
}

int CVirtualHandler::DecreaseLevel()
{
    StepAllLevels(0);
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
    return 1;
}

// Moves all speakers by one level: each distance is turned into a level, changed by 1, clamped and
// turned back into a distance. At level 4 a step up gives 5, clamped to 4, which equals the old
// level, so the row is skipped.
void CVirtualHandler::StepAllLevels(int up)
{
    IDriverInstance& driver = *GetDriverInstance();
    const LONG step = up ? 1 : -1;
    CPanelVirtualSpeaker* room = Room();
    std::vector<const char16_t*> written;
    {
        CriticalSectionScope hold(&m_lock);
        for (size_t row = 0; row < std::size(kLayoutRows); ++row) {
            const SpeakerShiftKeys& channel = kSpeakerShiftChannels[row];
            LONG distance = kSpeakerShiftDefaultDistance;
            if (!ReadShifterValue(driver, channel.distanceKey, &distance))
                distance = kSpeakerShiftDefaultDistance;
            const LONG level = LevelFromDistance(distance);
            const LONG next = std::clamp(level + step, kLowestLevel, kHighestLevel);
            LONG nextDistance = 0;
            if (next == level || !DistanceFromLevel(next, &nextDistance))
                continue;
            ShowLevel(row, next, FALSE);
            if (WriteShifterValue(driver, channel.distanceKey, nextDistance))
                written.push_back(channel.distanceKey);
            if (room != nullptr)
                room->SetSpeakerDistance(static_cast<int>(row), static_cast<float>(nextDistance) * kRadiiPerDistance);
        }
    }
    // The reports are sent after the lock is released, so the main handler is not called while it
    // is held.
    for (const char16_t* key : written)
        Report(key, 0);
}

// The row is checked before it indexes the tables. The shown level is computed from the stored
// distance and not from the raw radius, so it takes the lower limit of 19 into account.
int CVirtualHandler::SetChannelPosition(int row, float angle, float distance, int redraw)
{
    if (row < 0 || row >= static_cast<int>(std::size(kLayoutRows)))
        return 0;
    IDriverInstance& driver = *GetDriverInstance();
    const SpeakerShiftKeys& channel = kSpeakerShiftChannels[row];
    WriteShifterValue(driver, channel.angleKey, VirtualDegreesFromRadians(angle));
    const LONG stored = VirtualStoredDistance(distance);
    WriteShifterValue(driver, channel.distanceKey, stored);
    ShowLevel(static_cast<size_t>(row), LevelFromDistance(stored), redraw ? TRUE : FALSE);
    return 1;
}

// ---- The room panel's listener -----------------------------------------------------------------

int CVirtualHandler::OnSpeakerMoved(int row, float angle, float distance, int redraw)
{
    // A 0 here means a row out of range, and returning keeps it from indexing the key table below.
    if (SetChannelPosition(row, angle, distance, redraw) == 0)
        return 0;
    Report(kSpeakerShiftChannels[row].distanceKey, 0);
    return 1;
}

// angles must hold one value for each of the eight rows, in table order. Distances are not
// touched. The keys whose write succeeded are collected under the lock and posted after it is
// released.
int CVirtualHandler::OnSpeakersChanged(const float* angles, int redraw)
{
    IDriverInstance& driver = *GetDriverInstance();
    std::vector<const char16_t*> written;
    std::u16string endpoint;
    {
        CriticalSectionScope hold(&m_lock);
        for (size_t row = 0; row < std::size(kLayoutRows); ++row) {
            const LONG degrees = VirtualDegreesFromRadians(angles[row]);
            const char16_t* key = kSpeakerShiftChannels[row].angleKey;
            if (driver.SetPropertyByType(m_nEndpointType, key, &degrees, kValueInteger, 0, nullptr, 0, 0) == 0)
                written.push_back(key);
        }
        endpoint = m_strEndpoint;
    }
    // Queued for the main window's own thread, under this page's endpoint.
    if (IMainHandler* main = m_pReportTo.load())
        for (const char16_t* key : written)
            main->PostPropertyChanged(endpoint, key);
    // Only the drag-all moves of the user-interface thread ask for a redraw.
    if (redraw && m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
    return 1;
}

// Touches no control itself: it posts the room's address to the owner window, leaving the redraw
// to that window's thread. While either target is not set, the tick is dropped.
void CVirtualHandler::OnRotateTick()
{
    const HWND owner = m_hOwner.load();
    CPanelVirtualSpeaker* room = m_pRoom.load();
    if (owner != nullptr && room != nullptr)
        ::PostMessageW(owner, PrivateMessage::RedrawOwnControl, reinterpret_cast<WPARAM>(room), 0);
}

// ---- Poll and stop ---------------------------------------------------------------------------------

BOOL CVirtualHandler::PollChanged()
{
    IDriverInstance& driver = *GetDriverInstance();
    LONG on = 0;
    if (DriverDiffersFromCache(driver, kEnableKey, &on))
        return TRUE;
    if (on == 0)
        return FALSE;
    CPanelVirtualSpeaker* room = Room();
    const int mode = room != nullptr ? room->GetRotationMode() : CPanelVirtualSpeaker::kModeFree;
    if (!IsAutomatic(mode))
        for (const SpeakerShiftKeys& channel : kSpeakerShiftChannels)
            if (ShifterValueDiffers(driver, channel.angleKey))
                return TRUE;
    // The refresh does not position a turning room, so a changed distance is handed to it here
    // before TRUE is returned.
    for (size_t row = 0; row < std::size(kLayoutRows); ++row) {
        LONG live = 0;
        if (!ShifterValueDiffers(driver, kSpeakerShiftChannels[row].distanceKey, &live))
            continue;
        // A turning panel takes the new distance at once.
        if (IsAutomatic(mode) && room != nullptr)
            room->SetSpeakerDistance(static_cast<int>(row), static_cast<float>(live) * kRadiiPerDistance);
        return TRUE;
    }
    return DriverDiffersFromCache(driver, kCopyKey) ? TRUE : FALSE;
}

// Does nothing unless an automatic rotation is running. With toManual the flags are rewritten
// through SetRotationMode, so free is what gets remembered. Without it the flags still name the
// rotation, and the next RefreshControls with the effect on starts it again.
void CVirtualHandler::StopRoomRotation(int toManual)
{
    CPanelVirtualSpeaker* room = Room();
    if (room == nullptr || !IsAutomatic(room->GetRotationMode()))
        return;
    if (toManual) {
        SetRotationMode(CPanelVirtualSpeaker::kModeFree);
        return;
    }
    room->SetRotationMode(CPanelVirtualSpeaker::kModeFree);
    UpdateRotationButtons(1);
}
