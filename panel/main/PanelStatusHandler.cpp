/*
 * Fills the summary panel with what the driver reports for the default render and capture devices.
 * Refresh works in a fixed order: endpoint names, channel labels, sample rate, indicators, and
 * last the layout, which depends on the visibility the indicator step has set. Table rows drive
 * the indicators, each giving an element, a switch key and the feature the device must support.
 * The reads made through ReadDefault for display store their value in the cache, while PollChanged
 * compares driver and cache without storing, so a poll does not wipe out the difference it looks
 * for. OnPropertyChanged redoes just the part one key concerns.
 */
#include "main/PanelStatusHandler.h"

#include "app/DeviceRecord.h"
#include "app/DriverInstanceInterface.h"
#include "app/RetranslateControls.h"
#include "main/StatusTables.h"
#include "skin/FormatString.h"
#include "skin/SkinCtrl.h"

#include <string>

namespace {

constexpr const char16_t* kChannelCountKey = u"DevChannelNumControl";
constexpr int kDefaultChannelCount = 2;
constexpr int kWrapColumnWidth = 25;
constexpr int kWrapRows = 3;

enum class Side { Render, Capture };

// A default-device read: integer, 4 bytes unless said.
bool ReadDefault(IDriverInstance& driver, Side side, std::u16string_view key, int* value, int size = 4,
                 int store = 1, int fromCache = 0)
{
    // Read into a local so that a failure leaves the caller's value alone. It starts at 0 because
    // a 2-byte read may fill only part of the integer.
    int read = 0;
        const std::u16string name(key);
    const int result = side == Side::Render
                           ? driver.GetDefaultRenderProperty(name, &read, kValueInteger1, size, nullptr, 0, 0, store, fromCache)
                           : driver.GetDefaultCaptureProperty(name, &read, kValueInteger1, size, nullptr, 0, 0, store,
                                                               fromCache);
    if (result != 0)
        return false;
    *value = read;
    return true;
}

// The driver's and the cache's value of a key on the first device of the
// type differ; an unreadable value counts as 0.
bool LiveDiffersFromCache(IDriverInstance& driver, int endpointType, std::u16string_view key)
{
    // Two unreadable values compare equal and report no change, while a cached 1 against an
    // unreadable driver value counts as a change.
    int live = 0, cached = 0;
    const std::u16string name(key);
    if (driver.GetPropertyByType(endpointType, name, &live, kValueInteger1, 4, nullptr, 0, 0, 0, 0) != 0)
        live = 0;
    if (driver.GetPropertyByType(endpointType, name, &cached, kValueInteger1, 4, nullptr, 0, 0, 0, 1) != 0)
        cached = 0;
    return live != cached;
}

// Depends on the table's order: the capture rows come first, then the render rows up to the end. A
// row added to the wrong block would be read from the wrong device.
bool IsCaptureRow(int row) { return row >= kFirstCaptureIndicator && row < kFirstRenderIndicator; }

}  // namespace

// The pieces are views into the text, so its characters must outlive the result. "A|B" gives "A"
// and "B"; an empty text gives one empty piece, not an empty vector.
std::vector<std::u16string_view> SplitAtBar(std::u16string_view text)
{
    std::vector<std::u16string_view> pieces;
    size_t start = 0;
    for (;;) {
        const size_t bar = text.find(u'|', start);
        pieces.push_back(text.substr(start, bar == std::u16string_view::npos ? std::u16string_view::npos : bar - start));
        if (bar == std::u16string_view::npos)
            return pieces;
        // After a bar at the very end, start equals the text's length, which substr accepts, so
        // "A|" ends with an empty piece.
        start = bar + 1;
    }
}

CPanelStatusHandler::CPanelStatusHandler() : CBaseHandler(u"PanelStatus") {}

void CPanelStatusHandler::Refresh()
{
    ShowDefaultEndpoints();
    ShowChannelCount();
    ShowSampleRate();
    ShowIndicators();
    LayoutWrapGroups();
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
}

void CPanelStatusHandler::ShowDefaultEndpoints()
{
    IDriverInstance& driver = *GetDriverInstance();
    const std::u16string names[] = {driver.GetDefaultRenderName(), driver.GetDefaultCaptureName()};
    const char16_t* elements[] = {u"Render_Method", u"Capture_Method"};
    for (int side = 0; side < 2; ++side) {
        CxSkinCtrl* method = FindControl(elements[side]);
        if (method == nullptr)
            continue;
        if (names[side].empty()) {
            method->SetText(u"");
            continue;
        }
        // Both tables are walked with one index: the display name in row n belongs to the key in
        // row n of EndpointEffectTable, so these leading rows must keep the same order. An
        // endpoint name that matches no row leaves the element's text as it was.
        for (int row = 0; row < static_cast<int>(std::size(EndpointDisplayNames)); ++row) {
            if (EndpointEffectTable[row].key == names[side]) {
                method->SetText(std::u16string(EndpointDisplayNames[row].text));
                break;
            }
        }
    }
}

int CPanelStatusHandler::ReadChannelCount()
{
    int count = kDefaultChannelCount;
    // The count is read as 2 bytes, the size PollChanged uses too. The fallback of 2 puts an
    // unreadable device among the stereo cases of IsIndicatorOn.
    if (!ReadDefault(*GetDriverInstance(), Side::Render, kChannelCountKey, &count, 2))
        count = kDefaultChannelCount;
    return count;
}

CxSkinCtrl* CPanelStatusHandler::ShowChannelCount()
{
    const int count = ReadChannelCount();
    const int highest = GetDriverInstance()->GetMaxChannelCount(0);
    const std::u16string countText = FormatString(u"%d", count);
    CxSkinCtrl* last = nullptr;
    for (int i = 0; i < static_cast<int>(std::size(ChannelCountLabels)); ++i) {
        const ChannelCountLabel& row = ChannelCountLabels[i];
        // One row for every two channels: a highest count of 6 shows the first 3 rows, 8 shows the
        // first 4.
        const BOOL visible = i < highest / 2;
        last = FindControl(std::u16string(row.label));
        if (last != nullptr) {
            last->SetVisible(visible, TRUE);
            // Enabled means lit. Texts are compared, so a row's count must be spelled the way "%d"
            // prints it.
            last->SetEnabled(row.count == countText, FALSE);
        }
        if (!row.separator.empty()) {
            if (CxSkinCtrl* separator = FindControl(std::u16string(row.separator)))
                separator->SetVisible(visible, TRUE);
        }
    }
    return last;
}

CxSkinCtrl* CPanelStatusHandler::ShowSampleRate()
{
    CxSkinCtrl* value = FindControl(std::u16string(kSampleRateValueElement));
    int read = 0;
    if (!ReadDefault(*GetDriverInstance(), Side::Render, kSampleRateKey, &read)) {
        // Done before the check for a missing value element, so the unit labels disappear even
        // when there is no number to clear.
        for (const SampleRateUnitLabel& row : SampleRateUnitLabels) {
            if (CxSkinCtrl* unit = FindControl(std::u16string(row.label)))
                unit->SetVisible(FALSE, FALSE);
        }
        if (value != nullptr)
            value->SetText(u"");
        return value;
    }
    if (value == nullptr)
        return nullptr;
    const unsigned long rate = static_cast<unsigned int>(read);
    // The rate in tenths of a kilohertz, rounded down: 44100 gives 441 and 48000 gives 480. The
    // rate texts in the table are in this unit.
    const unsigned long tenths = rate / 100;
    const std::u16string tenthsText = FormatString(u"%ld", tenths);
    CxSkinCtrl* shown = nullptr;
    for (const SampleRateUnitLabel& row : SampleRateUnitLabels) {
        CxSkinCtrl* unit = FindControl(std::u16string(row.label));
        if (unit == nullptr)
            continue;
        if (row.rate == tenthsText) {
            unit->SetVisible(TRUE, FALSE);
            // Rows may name the same label element. Remembering the one shown keeps a later row
            // that does not match from hiding it again.
            shown = unit;
        } else if (unit != shown) {
            unit->SetVisible(FALSE, FALSE);
        }
    }
    const unsigned long kilo = rate / 1000;
    // Whole kilohertz drop the decimal: 48000 has 480 tenths, equal to 48 * 10, and shows "48";
    // 44100 has 441 against 440 and shows "44.1".
    const std::u16string text = tenths == kilo * 10 ? FormatString(u"%ld", kilo)
                                                     : FormatString(u"%ld.%d", kilo, static_cast<int>(tenths % 10));
    value->SetText(text);
    return value;
}

int CPanelStatusHandler::IsIndicatorSupported(int row)
{
    if (row < kFirstCaptureIndicator || row >= kEndpointEffectRows)
        return 0;
    IDriverInstance& driver = *GetDriverInstance();
    // The feature asked for is the endpoint's name followed by the row's feature text, so the
    // answer changes with the default device. Without a default device nothing is supported.
    const std::u16string endpoint = IsCaptureRow(row) ? driver.GetDefaultCaptureName() : driver.GetDefaultRenderName();
    if (endpoint.empty())
        return 0;
    return driver.IsFeatureSupported(endpoint + std::u16string(EndpointEffectTable[row].feature));
}

// The row must be a valid table index, since the range is checked in IsIndicatorSupported and not
// here. For some render effects a switch that is on is not enough: the channel count must fit as
// well.
int CPanelStatusHandler::IsIndicatorOn(int row)
{
    IDriverInstance& driver = *GetDriverInstance();
    const EndpointEffectRow& entry = EndpointEffectTable[row];
    int value = 0;
    if (IsCaptureRow(row)) {
        if (ReadDefault(driver, Side::Capture, entry.key, &value) && value != 0)
            return value;
        // The Enable_MICECHO row also stands for Enable_MAGICVOICE and is lit when either is on.
        // Other capture rows end here as off.
        if (entry.key != u"Enable_MICECHO")
            return 0;
        value = 0;
        return ReadDefault(driver, Side::Capture, u"Enable_MAGICVOICE", &value) ? value : 0;
    }
    if (!ReadDefault(driver, Side::Render, entry.key, &value) || value == 0)
        return 0;
    const int channels = ReadChannelCount();
    if (entry.key == u"Enable_TERVIK_HPSPK_LFX") {
        int useHeadphone = 0;
        if (channels != 2 || !ReadDefault(driver, Side::Render, u"TERVIK_HPSPK_USEHP", &useHeadphone))
            return 0;
        // TERVIK_HPSPK_USEHP picks between the rows sharing this switch: 1 lights the row whose
        // feature is "ZorvelSurroundHeadPhone", another value lights a row with a different
        // feature.
        const bool headphoneRow = entry.feature == u"ZorvelSurroundHeadPhone";
        return (useHeadphone == 1) == headphoneRow ? 1 : 0;
    }
    // This pair is lit up to 2 channels, the next pair only above 2. With 6 channels and both
    // Enable_DHDVS_LFX and Enable_PLIIX_LFX on, only the latter is lit.
    if (entry.key == u"Enable_DHDVS_LFX" || entry.key == u"Enable_SURRSENS_LFX")
        return channels <= 2 ? value : 0;
    if (entry.key == u"Enable_PLIIX_LFX" || entry.key == u"Enable_NEOPC_LFX")
        return channels > 2 ? value : 0;
    return value;
}

void CPanelStatusHandler::ShowIndicators()
{
    for (int row = kFirstCaptureIndicator; row < kEndpointEffectRows; ++row) {
        CxSkinCtrl* indicator = FindControl(std::u16string(EndpointEffectTable[row].element));
        if (indicator == nullptr)
            continue;
        const int supported = IsIndicatorSupported(row);
        // The visibility set here decides what LayoutWrapGroups places. An unsupported row is
        // hidden without its switch being read, and PollChanged skips such rows too.
        indicator->SetVisible(supported != 0, TRUE);
        if (supported)
            indicator->SetEnabled(IsIndicatorOn(row) != 0, FALSE);
    }
}

void CPanelStatusHandler::LayoutWrapGroups()
{
    for (const PanelWrapGroup& group : PanelWrapGroups) {
        // Stays empty when the wrap panel is missing; the row height is then 0 and the indicators
        // are placed at y 0.
        RECT box{0, 0, 0, 0};
        if (CxSkinCtrl* wrap = FindControl(std::u16string(group.wrapPanel)))
            wrap->GetRect(&box);
        const int rowHeight = (box.bottom - box.top) / kWrapRows;
        int x = 0, slot = 0;
        bool anyPlaced = false;
        for (std::u16string_view name : SplitAtBar(group.indicators)) {
            CxSkinCtrl* indicator = FindControl(std::u16string(name));
            if (indicator == nullptr)
                continue;
            bool takesSlot = indicator->IsVisible() != FALSE;
            // A hidden "SF" still takes a slot while "MV" is visible, and then also counts towards
            // showing the group.
            if (!takesSlot && name == u"SF") {
                CxSkinCtrl* voiceChanger = FindControl(u"MV");
                takesSlot = voiceChanger != nullptr && voiceChanger->IsVisible();
            }
            if (!takesSlot)
                continue;
            indicator->MoveTo(x, slot * rowHeight);
            anyPlaced = true;
            // Slots fill downwards, then a new column starts. In a panel 90 high the rows are 30
            // apart: the first three go to (0, 0), (0, 30) and (0, 60), the fourth to (25, 0).
            if (++slot == kWrapRows) {
                slot = 0;
                x += kWrapColumnWidth;
            }
        }
        if (CxSkinCtrl* groupElement = FindControl(std::u16string(group.group)))
            groupElement->SetVisible(anyPlaced, TRUE);
    }
}

// Stops at the first difference and leaves the cache as it is, so the same change is reported
// again until a storing read has caught up with it.
BOOL CPanelStatusHandler::PollChanged()
{
    IDriverInstance& driver = *GetDriverInstance();
    const std::pair<std::u16string_view, int> formatKeys[] = {{kChannelCountKey, 2}, {kSampleRateKey, 4}};
    for (auto [key, size] : formatKeys) {
        // Unreadable counts as 0 here, not as the 2 of ReadChannelCount, so losing a value that
        // was cached as 2 shows up as a change.
        int live = 0, cached = 0;
        if (!ReadDefault(driver, Side::Render, key, &live, size, 0, 0))
            live = 0;
        if (!ReadDefault(driver, Side::Render, key, &cached, size, 0, 1))
            cached = 0;
        if (live != cached)
            return TRUE;
    }
    const int renderType = driver.EndpointTypeFromName(driver.GetDefaultRenderName());
    const int captureType = driver.EndpointTypeFromName(driver.GetDefaultCaptureName());
    for (int row = kFirstCaptureIndicator; row < kEndpointEffectRows; ++row) {
        const EndpointEffectRow& entry = EndpointEffectTable[row];
        if (FindControl(std::u16string(entry.element)) == nullptr || !IsIndicatorSupported(row))
            continue;
        const int type = IsCaptureRow(row) ? captureType : renderType;
        if (LiveDiffersFromCache(driver, type, entry.key))
            return TRUE;
        // IsIndicatorOn consults a second key for this row and for the next case, so that key is
        // watched too. A further dependency added there needs its own check here.
        if (entry.key == u"Enable_MICECHO" && LiveDiffersFromCache(driver, type, u"Enable_MAGICVOICE"))
            return TRUE;
        if (entry.key == u"Enable_TERVIK_HPSPK_LFX" && LiveDiffersFromCache(driver, type, u"TERVIK_HPSPK_USEHP"))
            return TRUE;
    }
    return FALSE;
}

void CPanelStatusHandler::OnPropertyChanged(const std::u16string& key)
{
    if (key.empty()) {
        Refresh();
        return;
    }
    CxSkinCtrl* changed = nullptr;
    if (key == kChannelCountKey) {
        changed = ShowChannelCount();
        // Several render indicators depend on the channel count, so they are all worked out again
        // along with the labels.
        ShowIndicators();
    } else if (key == kSampleRateKey) {
        changed = ShowSampleRate();
    } else {
        // The loop goes on after a match because rows can share a key.
        for (int row = kFirstCaptureIndicator; row < kEndpointEffectRows; ++row) {
            if (EndpointEffectTable[row].key != key)
                continue;
            if (CxSkinCtrl* indicator = FindControl(std::u16string(EndpointEffectTable[row].element))) {
                indicator->SetEnabled(IsIndicatorOn(row) != 0, FALSE);
                changed = indicator;
            }
        }
    }
    if (changed != nullptr)
        changed->Invalidate(FALSE);
}

void CPanelStatusHandler::Retranslate() { RetranslateControls(m_pWindow, 1); }
