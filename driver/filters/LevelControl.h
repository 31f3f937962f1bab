// CUACLevelControl: a level control node of a feature unit (volume, bass,
// mid, treble, device levels) in 1/65536 dB. Values are clamped to the
// device's range and stepped down to its resolution on the wire; the
// clamped value is cached and persisted once the device accepted it.
#pragma once

#include "UacNode.h"

class CUACLevelControl : public CUACNode, public IUACLevelControl, public IUACStreamBinding {
public:
    DECLARE_STD_UNKNOWN();
    CUACLevelControl(PUNKNOWN outerUnknown, ULONG id, ULONG kind);
    ~CUACLevelControl() override;

    // Values are named after the node and its stream, or (namedByUnit,
    // class 2.0) after the unit and the control selector.
    NTSTATUS Init(IUACFeatureLevel* unit, ULONG controlSelector, ULONG unitId, PDEVICE_OBJECT settingsDevice,
                  BOOLEAN namedByUnit = FALSE);

    STDMETHODIMP GetLevel(ULONG channel, LONG* level) override;
    STDMETHODIMP SetLevel(ULONG channel, LONG level) override;
    STDMETHODIMP GetRange(LONG* maximum, LONG* minimum, LONG* step) override;
    STDMETHODIMP GetChannelCount(ULONG* count) override;
    STDMETHODIMP InitChannels(ULONG sourceId, ULONG channels, LONG maximum, LONG minimum, LONG step) override;
    STDMETHODIMP BindStream(ULONG streamId) override;
    STDMETHODIMP ApplySettings() override;
    STDMETHODIMP Refresh() override;
    VOID DetachOwner() override { m_Unit = nullptr; }

    ULONG GetControlSelector() const { return m_ControlSelector; }
    // The value sent for a level: clamped, then stepped down (0x80000000,
    // silence, passes as it is).
    LONG WireLevel(LONG level) const;

private:
    NTSTATUS Persist(ULONG channel, BOOLEAN read);
    LONG Clamp(LONG level) const;

    ULONG m_ChannelCount = 0;
    LONG* m_Values = nullptr;
    LONG m_Maximum = 0;
    LONG m_Minimum = 0;
    LONG m_Step = 1;
    ULONG m_StreamId = 0;
    PDEVICE_OBJECT m_SettingsDevice = nullptr;
    IUACFeatureLevel* m_Unit = nullptr;
    ULONG m_ControlSelector = 0;
    ULONG m_UnitId = 0;
    BOOLEAN m_NamedByUnit = FALSE;
};

inline constexpr LONG kLevelSilence = static_cast<LONG>(0x80000000u);
