// CUACSwitchControl: an on/off control node of a feature unit (mute,
// automatic gain control, loudness, device switches). It caches one byte
// per channel, persists each under "Unit<node>_<stream>_<channel>" in the
// device's Settings key and writes the cached values back on start and D0.
#pragma once

#include "UacNode.h"

class CUACSwitchControl : public CUACNode, public IUACSwitchControl, public IUACStreamBinding {
public:
    DECLARE_STD_UNKNOWN();
    CUACSwitchControl(PUNKNOWN outerUnknown, ULONG id, ULONG kind);
    ~CUACSwitchControl() override;

    // Reads every channel from the device, then the persisted value over it.
    // Values are named after the node and its stream, or (namedByUnit,
    // class 2.0) after the unit and the control selector.
    NTSTATUS Init(IUACFeatureUnit* unit, ULONG controlSelector, ULONG unitId, PDEVICE_OBJECT settingsDevice,
                  BOOLEAN namedByUnit = FALSE);

    STDMETHODIMP GetValue(ULONG channel, BOOLEAN* value) override;
    // A value the device refuses is reported with the device's status and
    // neither cached nor persisted.
    STDMETHODIMP SetValue(ULONG channel, BOOLEAN value) override;
    STDMETHODIMP GetChannelCount(ULONG* count) override;
    STDMETHODIMP InitChannels(ULONG sourceId, ULONG channels) override;
    STDMETHODIMP BindStream(ULONG streamId) override;
    STDMETHODIMP ApplySettings() override;
    VOID DetachOwner() override { m_Unit = nullptr; }

    ULONG GetControlSelector() const { return m_ControlSelector; }

private:
    NTSTATUS Persist(ULONG channel, BOOLEAN read);

    ULONG m_ChannelCount = 0;
    UCHAR* m_Values = nullptr;
    ULONG m_StreamId = 0;
    PDEVICE_OBJECT m_SettingsDevice = nullptr;
    IUACFeatureUnit* m_Unit = nullptr;
    ULONG m_ControlSelector = 0;
    ULONG m_UnitId = 0;
    BOOLEAN m_NamedByUnit = FALSE;
};

// The value-name prefix of a persisted control: "Unit%02d_%2d_".
VOID FormatControlPrefix(WCHAR* prefix, ULONG capacity, ULONG nodeId, ULONG streamId);
inline constexpr ULONG kControlPrefixChars = 32;
