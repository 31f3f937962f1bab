// Profile documents: the ".profile" settings document of a user profile
// (written from the default render endpoint's current values), and the
// reader that walks a document either to collect it into a ProfileRecord
// or to apply it to the device, with the deferred device-format write and
// the comparison of a record with the device.
//
// Layout: Profile(Name) > Endpoint(Name, DataFlow) > ApoEffect(Name) >
// Property(Name, Value, UIName, ValueType, Args, ArgsType). Every Property
// below an Endpoint belongs to the most recent Endpoint.
//
// A document is data from a file anyone can write: the reader applies only
// keys of the control table and DefaultDeviceControl, and only values that
// are whole decimal numbers (finite for floats) with a channel Args of -1..7;
// anything else is skipped and logged (OutputDebugStringW). A page master
// switch written 1 switches off the effects it excludes (EffectConflictTable).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

class IDriverInstance;
class IMainHandler;
class IXmlObject;

struct ProfileValue {
    int valueType = 0;
    std::u16string text;
    int endpointType = 0;
    // 0 when the profile switches the page master switch of this key off.
    int effective = 1;
};

// One listed profile: owns its parsed document.
struct ProfileRecord {
    ProfileRecord() = default;
    ~ProfileRecord();
    ProfileRecord(const ProfileRecord&) = delete;
    ProfileRecord& operator=(const ProfileRecord&) = delete;

    IXmlObject* document = nullptr;
    // "Endpoint.Key" (the endpoint's type name) -> value.
    std::map<std::u16string, ProfileValue> values;
    int available = 1;
    int endpointMask = 0;
    int shown = 1;
};

// Value texts of a document: a whole decimal integer in the 32-bit range;
// a whole, finite decimal number within the float range.
bool ParseProfileInteger(const std::u16string& text, int* value);
bool ParseProfileFloat(const std::u16string& text, float* value);

// Builds the settings document of the default render endpoint and saves it
// to path; the save's result (0 when nothing could be saved).
int WriteUserProfileDocument(IDriverInstance& driver, const std::u16string& path);

class CProfileReader {
public:
    // devicesChanged is told when a default-device write asks the main
    // window to re-read the audio devices.
    CProfileReader(IDriverInstance& driver, std::function<void()> devicesChanged);

    // Who hears of the effects switched off because a page master switch
    // the document turned on excludes them (null: nobody).
    void SetMainHandler(IMainHandler* main) { m_pMain = main; }

    // Collect mode: the record's values and endpoint mask, then the page
    // master switches the document does not name completed as "0".
    void Collect(IXmlObject* root, ProfileRecord& record);
    // Apply mode: applyAll applies every endpoint's properties to the first
    // device of its type; otherwise only the default render endpoint's.
    void Apply(IXmlObject* root, bool applyAll);
    // The channel count, rate and bit depth kept back by Apply: one
    // DevFormatControl {rate, bits, channels} when two or three differ,
    // else the one that differs. Forgets them.
    void ApplyDeviceFormat(int endpointType);
    // 1 when every effective value of the record for the default render
    // endpoint matches the device.
    int MatchesCurrentSettings(const ProfileRecord& record);
    // 1 when every effective value whose map key contains endpointName
    // anywhere matches the device, each read on its own map key's endpoint
    // type (the add-profile check; shown and available are the caller's).
    int MatchesValuesNamed(const ProfileRecord& record, const std::u16string& endpointName);
    // 0 when, with entry non-empty, an ApoEffect below an active endpoint
    // names a feature the device does not support; endpoints that are not
    // active are skipped.
    int IsProfileApplicable(IXmlObject* element, const std::u16string& entry);

    // Render endpoints whose DefaultDeviceControl the documents held.
    const std::vector<int>& DefaultDeviceTypes() const { return m_defaultDeviceTypes; }
    void ClearDefaultDeviceTypes() { m_defaultDeviceTypes.clear(); }

private:
    enum class Mode { Apply, Collect };
    void ReadNode(IXmlObject* element, Mode mode, ProfileRecord* record);
    void CollectProperty(ProfileRecord& record);
    void ApplyProperty();
    void CompleteRecord(ProfileRecord& record);
    int PropertyEndpointType() const;
    std::u16string PropertyKey() const;
    void ClearProperty();
    // 1 when the value matches the device's on that endpoint type.
    int ValueMatches(int type, const std::u16string& mapKey, const ProfileValue& value);

    IDriverInstance& m_driver;
    std::function<void()> m_devicesChanged;
    IMainHandler* m_pMain = nullptr;
    bool m_applyAll = false;
    std::u16string m_endpointName, m_endpointFlow;
    // Name, Value, UIName, ValueType, Args, ArgsType of the Property being read.
    std::u16string m_property[6];
    struct Pending {
        bool pending = false;
        int value = 0;
    } m_channels, m_rate, m_bits;
    std::vector<int> m_defaultDeviceTypes;
};
