// The speaker shifter page ("SpeakerVirtual" and its kin): eight virtual
// speakers around the listener in the room panel "PanelVSRoom". Dragging a
// speaker stores its angle (whole degrees, -180..179, positive to the
// right) and distance (the panel's radii times 50, 19..50); the driver
// turns a distance into a level in dB ("GetSpeakerShiftVolumeLevel") and
// back ("GetSpeakerShiftDistanceByDB"), shown per channel on a bar. The
// layout can turn by itself (clockwise, counter-clockwise) or with the
// dragged speaker (drag-all); the mode lives in the room panel and, for
// the next start, in four app-local flags. A channel-copy switch sits on
// the page when the device offers it.
//
// The page is persistent: hidden, it keeps turning its speakers.
//
// Threads. The room panel's rotation thread calls OnSpeakersChanged and
// OnRotateTick. OnSpeakersChanged writes the angles by the page's endpoint
// type under the page lock (never the current device, which the user may
// have changed) and hands its reports to the main window's
// PostPropertyChanged with the page's endpoint name. OnRotateTick touches
// no element: it posts RedrawOwnControl with the room panel to the owner
// dialog, which drops it while the panel is not in its tree (a hidden kept
// page is not). What both use off the user-interface thread (main handler,
// owner window, room panel, endpoint name) is taken at Refresh. The page
// never stops a rotation while it holds its lock: the stop waits for a
// listener call in progress, which takes it.
//
// When a distance cannot be queried the page falls back to the distance
// of -4 dB (30); a level step whose distance cannot be queried writes
// nothing.
#pragma once

#include "app/BaseHandler.h"
#include "win32/winbase.h"

#include <atomic>
#include <span>

class CPanelVirtualSpeaker;

class IVirtualHandler {
public:
    virtual int ToggleEnable() = 0;
    // 0 manual, 1 clockwise, 2 counter-clockwise, 3 drag-all. Choosing
    // the running rotation again stops it (manual).
    virtual int SetRotationMode(int mode) = 0;
    // Every speaker at its default angle and at -4 dB.
    virtual int ResetLayout() = 0;
    // Every channel one dB up or down, within -13..4.
    virtual int IncreaseLevel() = 0;
    virtual int DecreaseLevel() = 0;
    // A drag in manual mode: angle in radians, distance in radii.
    virtual int SetChannelPosition(int row, float angle, float distance, int redraw) = 0;
    virtual int ToggleChannelCopy() = 0;

protected:
    ~IVirtualHandler() = default;
};

// One channel of the page: its level bar and its level text.
struct SpeakerLayoutRow {
    const char16_t* levelBar;
    const char16_t* levelText;
};
// In the room panel's speaker order (the order of kSpeakerShiftChannels).
extern const std::span<const SpeakerLayoutRow> SpeakerLayoutPageNames;
// The 44 elements that follow the master switch.
extern const std::span<const char16_t* const> VirtualElementNames;

// Whole degrees in -180..179 of radians: 57.3 x r truncated, wrapped.
LONG VirtualDegreesFromRadians(float radians);
// The stored distance of a panel distance: 50 x d truncated, at least 19.
LONG VirtualStoredDistance(float distance);

class CVirtualHandler : public CBaseHandler, public IVirtualHandler {
public:
    ~CVirtualHandler() override;

    // ---- IHandler -----------------------------------------------------------------------
    void Refresh() override;
    // A running automatic rotation stops; the stored flags stay.
    void Deactivate() override { StopRoomRotation(0); }
    BOOL IsPersistent() override { return TRUE; }
    BOOL PollChanged() override;
    BOOL IsElementEnabled(const std::u16string& name) override;
    BOOL OnClick(const std::u16string& name) override;
    int OnSpeakerMoved(int row, float angle, float distance, int redraw) override;
    int OnSpeakersChanged(const float* angles, int redraw) override;
    void OnRotateTick() override;

    // ---- IVirtualHandler ------------------------------------------------------------------
    int ToggleEnable() override;
    int SetRotationMode(int mode) override;
    int ResetLayout() override;
    int IncreaseLevel() override;
    int DecreaseLevel() override;
    int SetChannelPosition(int row, float angle, float distance, int redraw) override;
    int ToggleChannelCopy() override;

    // A running automatic rotation stops; with toManual the manual mode is
    // also stored (before profiles are applied or stored).
    void StopRoomRotation(int toManual) override;
    void RefreshLevels(int panelRefresh);
    void RefreshControls(int withEnableButton);
    void UpdateRotationButtons(int redraw);

    // The level of a stored distance, 0 when the query fails.
    static LONG LevelFromDistance(LONG distance);
    // The distance of a level; false when the query fails.
    static bool DistanceFromLevel(LONG level, LONG* distance);
    // Off, the default angles and -4 dB on a device of the type that has no
    // stored switch.
    static void InitDefaults(int endpointType);

protected:
    CVirtualHandler(std::u16string name, int endpointType);

private:
    CPanelVirtualSpeaker* Room();
    int IsEffectEnabled();
    void StepAllLevels(int up);
    void ApplyDefaultLayout();
    void ShowLevel(size_t row, LONG level, BOOL redraw);
    void Report(const std::u16string& key, int flag);
    // What the rotation thread uses, taken on the user-interface thread.
    void TakeThreadTargets();

    CRITICAL_SECTION m_lock;  // the page lock: the angle and level writes
    std::u16string m_strEndpoint;  // under m_lock
    std::atomic<IMainHandler*> m_pReportTo{nullptr};
    std::atomic<HWND> m_hOwner{nullptr};
    std::atomic<CPanelVirtualSpeaker*> m_pRoom{nullptr};
};

class CSpeakerVirtualHandler : public CVirtualHandler {
public:
    CSpeakerVirtualHandler();
};

class CSpeakerQuarterVirtualHandler : public CVirtualHandler {
public:
    CSpeakerQuarterVirtualHandler();
};

class CHeadPhoneVirtualHandler : public CVirtualHandler {
public:
    CHeadPhoneVirtualHandler();
};

class CSPDIFOutVirtualHandler : public CVirtualHandler {
public:
    CSPDIFOutVirtualHandler();
};
