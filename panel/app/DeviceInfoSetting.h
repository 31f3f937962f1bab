// CDeviceInfoSetting: the store of the app-local properties, the settings
// of the volume and virtual-speaker pages that belong to the panel, not to
// the driver. Their names begin with two underscores ("__Balance",
// "__Clockwise"); the device access hands every request for such a name
// here instead of to the configuration library. The values start from
// VolumePanelTable (PanelTables.h), are saved to Profile.xml in the data
// folder after every change and are read back from it when the panel
// starts.
//
// The values are this object's, one list per VolumePanelTable list number
// (so the SpeakerQuarter groups read and write the Speaker groups' values).
// They are read under the device access's get lock and written under its
// set lock, which differ: the store has a lock of its own.
#pragma once

#include "app/PanelTables.h"
#include "markup/ProfileControl.h"
#include "win32/winbase.h"

#include <array>
#include <string>

class CDeviceInfoSetting : public IProfileControllerListener {
public:
    // Texts of this length or more are refused on write and skipped on load.
    static constexpr size_t kMaxValueChars = 299;

    // dataFolder ends with a backslash; Profile.xml lives there.
    explicit CDeviceInfoSetting(std::u16string dataFolder);
    virtual ~CDeviceInfoSetting();
    CDeviceInfoSetting(const CDeviceInfoSetting&) = delete;
    CDeviceInfoSetting& operator=(const CDeviceInfoSetting&) = delete;

    // A write (set 1) keeps the value as text (FormatValueText, texts up to
    // their first zero) in the first group of the endpoint type that has a
    // descriptor of that UIName, then saves Profile.xml; a read (set 0)
    // copies the text's characters into value, a zeroed 1024-byte buffer,
    // without a terminator. 0, or -1 when no group of the type knows the
    // name, a write carries no value or its text is too long. The extra is
    // accepted and not used.
    int AccessProperty(LONG endpointType, const std::u16string& name, void* value, int valueType, int valueSize,
                       const void* extra, int extraType, int extraSize, int set);

    // 1 when Profile.xml was read, 0 otherwise (no file, an unreadable one).
    int LoadDefaults();
    // Writes Profile.xml: root "Profile" Name="Backup", an "Endpoint" per
    // endpoint kind (EndpointKindTable) with its groups as "ApoEffect"
    // elements and their descriptors as "Property" elements. The save's result.
    int SaveDefaults();
    // The value of a group's descriptor (tests and the pages' defaults).
    std::u16string ValueOf(const VolumePanelRow& row, int descriptor);

    void OnLoaded(IXmlObject* root) override;
    void OnError(std::u16string message) override;

private:
    std::u16string ProfilePath() const;
    // The group row and descriptor of the type that knows the name; false when none.
    bool Find(LONG endpointType, const std::u16string& name, const VolumePanelRow** row, int* descriptor) const;
    void ApplyPanelProperties(const VolumePanelRow& row, IXmlObject* panel);

    const std::u16string m_name = u"Backup";
    const std::u16string m_dataFolder;
    CRITICAL_SECTION m_lock;
    std::array<std::array<std::u16string, 4>, kVolumePanelListCount> m_values;
};
