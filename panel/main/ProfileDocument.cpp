/*
 * Turns device settings into a profile document and back. Writing walks the control table for the
 * default render endpoint and saves one Property per readable value. Reading uses one recursive
 * walk, ReadNode, which gathers the current Endpoint and Property attributes in members and hands
 * each Property to the collect or the apply step. Apply leaves alone what the device already has
 * and holds channel count, rate and bit depth back, so ApplyDeviceFormat has to follow it to write
 * them. The match functions compare a collected record with the device.
 */
#include "main/ProfileDocument.h"

#include "app/DeviceRecord.h"
#include "app/DriverInstanceInterface.h"
#include "app/EffectConflictTable.h"
#include "app/EndpointNames.h"
#include "main/ControlTable.h"
#include "markup/EndpointTables.h"
#include "markup/ProfileControl.h"
#include "skin/FormatString.h"
#include "skin/SkinValues.h"
#include "win32/winbase.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {

// Indexes m_property and the writer's texts array, and both run parallel to
// PropertyAttributeNames, so the order has to stay that of the names.
enum PropertyAttribute { kName, kValue, kUIName, kValueType, kArgs, kArgsType };

constexpr const char16_t* kDefaultDevice = u"DefaultDeviceControl";
constexpr const char16_t* kChannelsKey = u"DevChannelNumControl";
constexpr const char16_t* kRateKey = u"DevSampleRateControl";
constexpr const char16_t* kBitsKey = u"DevBitDepthControl";
// Used by ApplyProperty and ValueMatches alike, so a float that Apply leaves unwritten as near
// enough is also a match by the same measure.
constexpr double kProfileTolerance = 0.03;
constexpr int kLowestChannelArg = -1;  // the master channel
constexpr int kHighestChannelArg = 7;

// Volume, mute and balance are never part of a profile.
constexpr std::u16string_view kNeverWritten[] = {u"VolumeControl", u"AAVolumeControl", u"MuteControl",
                                                 u"AAMuteControl", u"__Balance",       u"__FrontBalance",
                                                 u"__RearBalance", u"__CWBalance",     u"__SideBalance"};

// Types not listed here count as render in ApplyProperty, which decides how DefaultDeviceControl
// is written and whether the type enters m_defaultDeviceTypes.
bool IsCaptureType(int type)
{
    return type == kEndpointMicIn || type == kEndpointLineIn || type == kEndpointStereoMix ||
           type == kEndpointDesktopMic || type == kEndpointSpdifInRca || type == kEndpointSpdifIn;
}

// A null parent makes a root, which the caller has to release; any other node is linked into its
// parent and is not released separately here.
IXmlObject* AddElement(IProfileController* control, IXmlObject* parent, const char16_t* name)
{
    IXmlObject* node = control->CreateNode();
    node->Init(name, parent);
    if (parent != nullptr)
        parent->AddChild(node);
    return node;
}

// The text as plain ASCII for the C number readers; empty for anything else.
std::string Ascii(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) {
        // One such character refuses the whole text. A NUL let through would end the C string
        // early, and "12", NUL, "x" would be read as 12.
        if (c == 0 || c > 0x7E)
            return {};
        out.push_back(static_cast<char>(c));
    }
    return out;
}

}  // namespace

// A whole decimal integer in the 32-bit range.
bool ParseProfileInteger(const std::u16string& text, int* value)
{
    const std::string ascii = Ascii(text);
    if (ascii.empty())
        return false;
    char* end = nullptr;
    // strtol reports overflow through errno and does not reset it on success, so an old error
    // would otherwise refuse a good number.
    errno = 0;
    const long parsed = std::strtol(ascii.c_str(), &end, 10);
    // "12x" fails on *end; "99999999999" fails on errno where long has 32 bits and on the INT
    // limits where it has 64. Leading blanks are skipped by strtol, so " 12" gives 12. On failure
    // *value keeps its old content.
    if (errno != 0 || *end != '\0' || end == ascii.c_str() || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    *value = static_cast<int>(parsed);
    return true;
}

// A whole, finite decimal number.
bool ParseProfileFloat(const std::u16string& text, float* value)
{
    const std::string ascii = Ascii(text);
    if (ascii.empty())
        return false;
    char* end = nullptr;
    const double parsed = std::strtod(ascii.c_str(), &end);
    // strtod accepts "inf" and "nan", which isfinite refuses, and "1e39", which is a fine double
    // but beyond float; the bound keeps the cast below in range.
    if (*end != '\0' || end == ascii.c_str() || !std::isfinite(parsed) || std::fabs(parsed) > 3.4e38)
        return false;
    *value = static_cast<float>(parsed);
    return true;
}

namespace {

void LogSkipped(const std::u16string& key, const char16_t* why)
{
    OutputDebugStringW(FormatString(u"Profile property \"%s\" skipped: %s\n", key.c_str(), why).c_str());
}

// Returns the driver's result, 0 for success, and writes *value only then. A size of 2 also
// changes the value kind to kValueInteger1. ValueMatches passes store as 0, the other callers
// leave it at 1.
int ReadIntegerByType(IDriverInstance& driver, int type, const std::u16string& key, int* value, int size = 4,
                      int store = 1)
{
    int read = 0;
    const int result = driver.GetPropertyByType(type, key, &read, size == 2 ? kValueInteger1 : kValueInteger, size,
                                                nullptr, 0, 0, store, 0);
    if (result == 0)
        *value = read;
    return result;
}

}  // namespace

// The record holds the document's reference; with copying deleted, no second record can release
// the same one.
ProfileRecord::~ProfileRecord()
{
    if (document != nullptr)
        document->Release();
}

// Properties come out in control-table order, grouped under one ApoEffect per page. Without a
// default render type, or when its state is not 1, the saved document is a bare Profile root. A
// value that cannot be read is left out instead of being written as 0.
int WriteUserProfileDocument(IDriverInstance& driver, const std::u16string& path)
{
    IProfileController* control = CProfileControl::GetInstance();
    IXmlObject* root = AddElement(control, nullptr, u"Profile");
    root->SetAttribute(u"Name", u"UserDefine");
    std::vector<int> types;
    driver.CollectDefaultRenderType(types);
    if (!types.empty()) {
        // Only the first collected type is used, so the document has at most one Endpoint.
        const int type = types.front();
        const std::u16string endpointName = driver.EndpointTypeName(type);
        if (driver.GetEndpointState(endpointName) == 1) {
            const EndpointKind* kind = FindEndpointKindByType(type);
            IXmlObject* endpoint = AddElement(control, root, u"Endpoint");
            endpoint->SetAttribute(EndpointAttributeNames[0], kind != nullptr ? kind->name : u"");
            endpoint->SetAttribute(EndpointAttributeNames[1], kind != nullptr ? kind->dataFlow : u"");
            const int bit = EndpointMaskFromType(type);
            // Page name to its ApoEffect, so rows of one page share an element even when they lie
            // apart in the table. The pointers are borrowed from the tree.
            std::map<std::u16string, IXmlObject*> pages;
            for (const ControlRow& row : ControlTable) {
                if (!(row.endpointMask & bit))
                    continue;
                const std::u16string page = endpointName + std::u16string(row.pageWord);
                if (!driver.IsFeatureSupported(page))
                    continue;
                // The reference lets a new element go straight into the map. It is made before the
                // row's own tests, so a page whose rows are all left out still appears, as an
                // empty ApoEffect.
                IXmlObject*& effect = pages[page];
                if (effect == nullptr) {
                    effect = AddElement(control, endpoint, u"ApoEffect");
                    effect->SetAttribute(u"Name", page.c_str());
                }
                if (std::find(std::begin(kNeverWritten), std::end(kNeverWritten), row.key) != std::end(kNeverWritten))
                    continue;
                const std::u16string key(row.key);
                const bool driverRow = (row.flags & kControlDriverProperty) != 0;
                const bool floatRow = driverRow && row.valueType == kControlFloat;
                std::u16string value, args;
                if (floatRow) {
                    float read = 0.0f;
                    LONG channel = 0;
                    if (driver.GetPropertyByType(type, key, &read, kValueFloat, sizeof(read), &channel, kValueInteger,
                                                 sizeof(channel), 1, 0) != 0)
                        continue;
                    value = FormatString(u"%f", static_cast<double>(read));
                    // The channel the float was requested for; integer rows leave Args empty.
                    args = FormatString(u"%d", 0);
                } else {
                    int read = 0;
                    if (ReadIntegerByType(driver, type, key, &read) != 0)
                        continue;
                    value = FormatString(u"%ld", static_cast<long>(read));
                }
                // In PropertyAttribute order. A driver float row reading 0.5 gives its key as
                // Name, "0.500000" as Value and "0" as Args, the rest empty; a row without the
                // driver flag has its key in UIName instead.
                const std::u16string texts[] = {driverRow ? key : u"", value, driverRow ? u"" : key, u"", args, u""};
                IXmlObject* property = AddElement(control, effect, u"Property");
                for (size_t a = 0; a < std::size(texts); ++a)
                    property->SetAttribute(PropertyAttributeNames[a], texts[a].c_str());
            }
        }
    }
    const int result = control->Save(path.c_str(), root);
    // Save has to read the tree first, as this gives up the root.
    root->Release();
    return result;
}

CProfileReader::CProfileReader(IDriverInstance& driver, std::function<void()> devicesChanged)
    : m_driver(driver), m_devicesChanged(std::move(devicesChanged))
{
}

// Keeps an attribute that one Property lacks from showing the value of the Property before it.
void CProfileReader::ClearProperty()
{
    for (std::u16string& attribute : m_property)
        attribute.clear();
}

// Undoes the writer's choice between Name and UIName; Name wins when a document fills both.
std::u16string CProfileReader::PropertyKey() const
{
    return m_property[kName].empty() ? m_property[kUIName] : m_property[kName];
}

// Looks up name and data flow together, and yields 0 when the pair matches no known kind.
int CProfileReader::PropertyEndpointType() const
{
    const EndpointKind* kind = FindEndpointKind(m_endpointName, m_endpointFlow);
    return kind != nullptr ? kind->type : 0;
}

// Depth-first, in document order. An Endpoint's attributes stay in the members while the elements
// nested in it are read, which is how a Property several levels down finds its endpoint. Apply
// mode passes a null record.
void CProfileReader::ReadNode(IXmlObject* element, Mode mode, ProfileRecord* record)
{
    for (int i = 0; i < element->GetChildCount(); ++i) {
        IXmlObject* child = element->GetChild(i);
        if (child == nullptr)
            continue;
        const std::u16string name = child->GetName();
        const bool endpoint = name == u"Endpoint", property = name == u"Property";
        if (endpoint) {
            // Without this an Endpoint that lacks DataFlow would be paired with the flow of the
            // one before.
            m_endpointName.clear();
            m_endpointFlow.clear();
            ClearProperty();
        }
        const int count = child->GetAttributeCount();
        for (int a = 0; a < count; ++a) {
            std::u16string attribute, value;
            child->GetAttribute(a, &attribute, &value);
            if (endpoint) {
                if (attribute == EndpointAttributeNames[0]) {
                    m_endpointName = value;
                    if (record != nullptr) {
                        for (const EndpointKind& kind : EndpointKindTable) {
                            // A substring test that ends at the first hit, so the order of
                            // EndpointKindTable decides when several names occur in the value.
                            // Data flow plays no part in the mask.
                            if (value.find(kind.name) != std::u16string::npos) {
                                record->endpointMask |= EndpointMaskFromType(kind.type);
                                break;
                            }
                        }
                    }
                } else if (attribute == EndpointAttributeNames[1]) {
                    m_endpointFlow = value;
                }
            } else if (property) {
                for (int p = 0; p < 6; ++p) {
                    if (attribute == PropertyAttributeNames[p])
                        m_property[p] = value;
                }
                // With the last attribute the slots are complete, whatever order the attributes
                // came in. A Property without attributes is thus not handled at all.
                if (a == count - 1) {
                    if (mode == Mode::Collect && record != nullptr)
                        CollectProperty(*record);
                    else if (mode == Mode::Apply)
                        ApplyProperty();
                }
            }
        }
        // Placed after the Property was handled and before the recursion, so neither its children
        // nor its siblings see its attributes.
        ClearProperty();
        if (child->GetChildCount() > 0)
            ReadNode(child, mode, record);
    }
}

void CProfileReader::Collect(IXmlObject* root, ProfileRecord& record)
{
    if (root == nullptr)
        return;
    ReadNode(root, Mode::Collect, &record);
    // Needs the whole endpoint mask and all values named in the document, so it cannot run during
    // the walk.
    CompleteRecord(record);
}

// Takes only keys whose table row has kControlProfileSetting. The text is stored unparsed, and a
// later Property with the same endpoint and key replaces the earlier one.
void CProfileReader::CollectProperty(ProfileRecord& record)
{
    const std::u16string key = PropertyKey();
    const int slot = FindControlRow(key);
    if (slot < 0 || !(ControlTable[slot].flags & kControlProfileSetting))
        return;
    const ControlRow& row = ControlTable[slot];
    const int type = PropertyEndpointType();
    const std::u16string endpoint = m_driver.EndpointTypeName(type);
    ProfileValue value;
    value.valueType = row.valueType;
    value.text = m_property[kValue];
    value.endpointType = type;
    if (!row.enableKey.empty()) {
        // Looks at what has been collected so far, so a master switch takes effect on the keys
        // that follow it in the document. Only a stored "0" makes the value ineffective; a master
        // not met yet counts as on.
        auto master = record.values.find(endpoint + u"." + std::u16string(row.enableKey));
        value.effective = master != record.values.end() && master->second.text == u"0" ? 0 : 1;
    }
    record.values[endpoint + u"." + key] = value;
}

// Without these entries a switch that is on in the device but not named in the document would go
// uncompared, and the profile would still match.
void CProfileReader::CompleteRecord(ProfileRecord& record)
{
    // Left out of the completion: a document that does not name one of these makes no demand on
    // it, where an added "0" would be compared with the device.
    constexpr std::u16string_view kFormatKeys[] = {kChannelsKey, kBitsKey, kRateKey, u"DTSInteractiveControl",
                                                   u"DolbyDigitalLiveControl"};
    for (const ControlRow& row : ControlTable) {
        if (!(row.flags & kControlMasterSwitch) ||
            std::find(std::begin(kFormatKeys), std::end(kFormatKeys), row.key) != std::end(kFormatKeys))
            continue;
        // Tests the ten bits 1, 2, 4 up to 512. With a document mask of 5 and a row mask of 4,
        // only bit 4 passes and gets an entry.
        for (int bit = 1; bit <= 512; bit <<= 1) {
            if (!(record.endpointMask & bit) || !(row.endpointMask & bit))
                continue;
            const int type = EndpointTypeFromMask(bit);
            const std::u16string mapKey = m_driver.EndpointTypeName(type) + u"." + std::u16string(row.key);
            if (record.values.count(mapKey) == 0)
                record.values[mapKey] = ProfileValue{row.valueType, u"0", type, 1};
        }
    }
}

// Format values and default-device types outlast the call. Applying several documents in a row
// lets later format values replace earlier ones, while the device types add up until they are
// cleared.
void CProfileReader::Apply(IXmlObject* root, bool applyAll)
{
    if (root == nullptr)
        return;
    m_applyAll = applyAll;
    ReadNode(root, Mode::Apply, nullptr);
    m_applyAll = false;
}

// Parses the text before it touches the device, then reads the current value and writes only when
// it differs or could not be read. Each refusal returns for this Property alone, so the walk goes
// on with the next.
void CProfileReader::ApplyProperty()
{
    const int type = PropertyEndpointType();
    if (!m_applyAll && type != m_driver.EndpointTypeFromName(m_driver.GetDefaultRenderName()))
        return;
    const std::u16string key = PropertyKey();
    const int slot = FindControlRow(key);
    // DefaultDeviceControl may come without a table row. slot is then negative, which is why the
    // later uses of slot test it again.
    if (slot < 0 && key != kDefaultDevice) {
        LogSkipped(key, u"not a profile setting");
        return;
    }
    const int valueType = slot >= 0 ? ControlTable[slot].valueType : kControlInteger;
    if (valueType == kControlFloat) {
        float target = 0.0f;
        if (!ParseProfileFloat(m_property[kValue], &target)) {
            LogSkipped(key, u"not a finite number");
            return;
        }
        // Only these two keys carry a channel. For other floats Args is not looked at and the
        // driver gets a null channel.
        const bool channelKey = key == u"VolumeControl" || key == u"AAVolumeControl";
        LONG channel = 0;
        if (channelKey) {
            int args = 0;
            // Empty Args skips the test and means channel 0. Otherwise the parse has to come
            // first, as it fills args for the range tests: "-1" passes, "8" parses but is refused.
            if (!m_property[kArgs].empty() &&
                (!ParseProfileInteger(m_property[kArgs], &args) || args < kLowestChannelArg || args > kHighestChannelArg)) {
                LogSkipped(key, u"channel out of range");
                return;
            }
            channel = args;
        }
        float current = 0.0f;
        // A copy, because the read gets a pointer to it and the write below must use the channel
        // from the document.
        LONG readChannel = channel;
        const bool read = m_driver.GetPropertyByType(type, key, &current, kValueFloat, sizeof(current),
                                                     channelKey ? &readChannel : nullptr, kValueInteger,
                                                     channelKey ? sizeof(readChannel) : 0, 1, 0) == 0;
        // current means something only after a successful read, so the failed read is tested first
        // and leads to a write.
        if (!read || !IsNearlyEqual(current, target, kProfileTolerance))
            m_driver.SetPropertyByType(type, key, &target, kValueFloat, sizeof(target), channelKey ? &channel : nullptr,
                                       kValueInteger, channelKey ? sizeof(channel) : 0);
        return;
    }
    int target = 0;
    if (!ParseProfileInteger(m_property[kValue], &target)) {
        LogSkipped(key, u"not a whole number");
        return;
    }
    const bool capture = IsCaptureType(type);
    // Done before the comparison with the device, so the endpoint is listed even when nothing has
    // to be written. Repeated entries are kept.
    if (!capture && key == kDefaultDevice)
        m_defaultDeviceTypes.push_back(type);
    // Null for every key other than the three format keys.
    Pending* format = key == kChannelsKey ? &m_channels : key == kRateKey ? &m_rate : key == kBitsKey ? &m_bits : nullptr;
    int current = 0;
    if (ReadIntegerByType(m_driver, type, key, &current) == 0 && current == target) {
        // The number is kept although it needs no write, because a combined write caused by the
        // other two has to carry it.
        if (format != nullptr)
            *format = Pending{false, target};
        return;
    }
    // Held back, since only after the walk is it known whether one or several of the three differ.
    if (format != nullptr) {
        *format = Pending{true, target};
        return;
    }
    if (key == kDefaultDevice) {
        if (capture) {
            const int extra = 0;
            m_driver.SetPropertyByType(type, key, &target, kValueInteger, sizeof(target), &extra, kValueInteger1,
                                       sizeof(extra));
            if (m_devicesChanged)
                m_devicesChanged();
        } else {
            // A render endpoint is written here only when this control cannot be read. When it
            // can, the device stays as it is and the type is merely left in m_defaultDeviceTypes
            // for the caller.
            int terminal = 0;
            if (m_driver.GetProperty(u"OutputTerminalTypeControl", &terminal, kValueInteger, sizeof(terminal), nullptr,
                                     0, 0, 1, 0) != 0) {
                const int extra = 1;
                m_driver.SetPropertyByType(type, key, &target, kValueInteger, sizeof(target), &extra, kValueInteger1,
                                           sizeof(extra));
                if (m_devicesChanged)
                    m_devicesChanged();
            }
        }
        return;
    }
    // Carries an extra argument of 0, which the plain write at the end does not pass.
    if (key == u"DeviceSpecificControl") {
        const int extra = 0;
        m_driver.SetPropertyByType(type, key, &target, kValueInteger, sizeof(target), &extra, kValueInteger1,
                                   sizeof(extra));
        return;
    }
    m_driver.SetPropertyByType(type, key, &target, kValueInteger, sizeof(target), nullptr, 0, 0);
    // Reached only when the switch was not already known to be 1, as an equal value returned
    // above. Other values, 0 included, leave the competing effects alone.
    if (target == 1 && slot >= 0 && (ControlTable[slot].flags & kControlMasterSwitch))
        ApplyEffectConflicts(m_driver, m_pMain, key, true);
}

void CProfileReader::ApplyDeviceFormat(int endpointType)
{
    // S/PDIF output gets two channels whatever the document says. Only the number is replaced;
    // whether the channel count is pending stays as Apply found it.
    if (endpointType == kEndpointSpdifOut)
        m_channels.value = 2;
    const int pending = int(m_channels.pending) + int(m_rate.pending) + int(m_bits.pending);
    // With nothing pending the loop writes nothing. If a device at 48000 Hz, 16 bits and 2
    // channels meets a document with 96000, 24 and 2, two values are pending and the other branch
    // sends {96000, 24, 2} in one write.
    if (pending < 2) {
        const std::pair<const char16_t*, Pending*> order[] = {{kChannelsKey, &m_channels}, {kRateKey, &m_rate},
                                                               {kBitsKey, &m_bits}};
        for (auto [key, value] : order) {
            if (value->pending)
                m_driver.SetPropertyByType(endpointType, key, &value->value, kValueInteger, sizeof(int), nullptr, 0, 0);
        }
    } else {
        // {sample rate, bits per sample, channels}, three 32-bit integers.
        const int32_t format[3] = {m_rate.value, m_bits.value, m_channels.value};
        // The array goes to the driver as raw bytes, so its size and the order of its members are
        // part of the property's format.
        static_assert(sizeof(format) == 12);
        m_driver.SetPropertyByType(endpointType, u"DevFormatControl", format, kValueRecord, sizeof(format), nullptr, 0,
                                   0);
    }
    // Done on every path, so nothing held for this endpoint reaches the next call.
    m_channels = m_rate = m_bits = Pending{};
}

int CProfileReader::ValueMatches(int type, const std::u16string& mapKey, const ProfileValue& value)
{
    // "Endpoint.Key" gives "Key". Without a dot, npos + 1 wraps to 0 and the whole text is the
    // key.
    const std::u16string key = mapKey.substr(mapKey.find(u'.') + 1);
    if (value.valueType == kControlFloat) {
        float profile = 0.0f, current = 0.0f;
        if (!ParseProfileFloat(value.text, &profile))
            return 0;
        // 0 only when the device was read and its value is not near enough; a float the device
        // cannot report counts as a match. A profile text that is no number has already returned
        // 0.
        return m_driver.GetPropertyByType(type, key, &current, kValueFloat, sizeof(current), nullptr, 0, 0, 0, 0) ==
                           0 &&
                       !IsNearlyEqual(current, profile, kProfileTolerance)
                   ? 0
                   : 1;
    }
    int profile = 0, current = 0;
    ParseProfileInteger(value.text, &profile);
    const int size = value.valueType == kControlShortInteger ? 2 : 4;
    if (ReadIntegerByType(m_driver, type, key, &current, size, 0) == 0)
        return current == profile ? 1 : 0;
    const int slot = FindControlRow(key);
    // A value the device cannot report does not speak against the profile, unless it is a master
    // switch the profile wants at 1. So for an unreadable master, "1" gives 0 and "0" gives 1.
    return slot >= 0 && (ControlTable[slot].flags & kControlMasterSwitch) && profile == 1 ? 0 : 1;
}

// A record that is not shown or not available is refused before the device is read. The first
// mismatch ends the loop, and a record without effective values for this endpoint counts as
// matching.
int CProfileReader::MatchesCurrentSettings(const ProfileRecord& record)
{
    if (!record.shown || !record.available)
        return 0;
    const int renderType = m_driver.EndpointTypeFromName(m_driver.GetDefaultRenderName());
    for (const auto& [mapKey, value] : record.values) {
        // The whole "Endpoint.Key" text is passed, so this relies on the lookup finding the type
        // despite the key after the name.
        if (m_driver.EndpointTypeFromName(mapKey) != renderType || !value.effective)
            continue;
        if (!ValueMatches(renderType, mapKey, value))
            return 0;
    }
    return 1;
}

// Gives 1 when no map key contains the name. An empty name is contained in every key, so all
// effective values are then compared.
int CProfileReader::MatchesValuesNamed(const ProfileRecord& record, const std::u16string& endpointName)
{
    for (const auto& [mapKey, value] : record.values) {
        if (mapKey.find(endpointName) == std::u16string::npos || !value.effective)
            continue;
        if (!ValueMatches(m_driver.EndpointTypeFromName(mapKey), mapKey, value))
            return 0;
    }
    return 1;
}

// entry works purely as a switch: its text is not used, and when it is empty no feature is checked
// and the result is 1.
int CProfileReader::IsProfileApplicable(IXmlObject* element, const std::u16string& entry)
{
    if (element == nullptr)
        return 1;
    for (int i = 0; i < element->GetChildCount(); ++i) {
        IXmlObject* child = element->GetChild(i);
        if (child == nullptr)
            continue;
        const std::u16string name = child->GetName();
        if (name == u"Endpoint") {
            std::u16string endpointName, flow;
            bool skipped = false;
            for (int a = 0; a < child->GetAttributeCount() && !skipped; ++a) {
                std::u16string attribute, value;
                child->GetAttribute(a, &attribute, &value);
                if (attribute == EndpointAttributeNames[0])
                    endpointName = value;
                else if (attribute == EndpointAttributeNames[1])
                    flow = value;
                // Waits until both attributes are known, in either order. An Endpoint that lacks
                // one is not skipped, so its children are checked.
                if (!endpointName.empty() && !flow.empty()) {
                    const EndpointKind* kind = FindEndpointKind(endpointName, flow);
                    skipped = m_driver.GetEndpointState(m_driver.EndpointTypeName(kind != nullptr ? kind->type : -1)) != 1;
                }
            }
            if (skipped)
                continue;
        } else if (name == u"ApoEffect") {
            if (!entry.empty()) {
                for (int a = 0; a < child->GetAttributeCount(); ++a) {
                    std::u16string attribute, value;
                    child->GetAttribute(a, &attribute, &value);
                    // Each attribute value of the element is taken as a feature name; the writer
                    // gives it just Name, the page. The first unsupported one refuses the whole
                    // document, as the 0 is passed up through the recursion.
                    if (!m_driver.IsFeatureSupported(value))
                        return 0;
                }
            }
            // The walk does not enter an ApoEffect, so its properties have no say in the result.
            continue;
        }
        if (child->GetChildCount() > 0 && !IsProfileApplicable(child, entry))
            return 0;
    }
    return 1;
}
