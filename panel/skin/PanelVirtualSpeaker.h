// CPanelVirtualSpeaker and IPanelVirtualSpeaker: the room panel of the
// virtual-speaker page ("PanelVS" in markup). Over a circular bar picture a
// listener icon sits in the middle and eight speaker icons (CBaseObj) stand
// around it, each at an angle (radians, 0 straight up, growing clockwise)
// and a distance (in radii of the circle). Modes:
//   0 free: dragging a speaker moves it alone, kept between 0.38 and 1.0;
//   1, 2 auto-rotate: a worker thread turns every speaker but speaker 7 by
//        +0.035 (1) or -0.035 (2) radians every 150 ms;
//   3 rotate by dragging: dragging one speaker turns all but speaker 7.
// Every change reaches the page handler through
// IPanelVirtualSpeakerListener (SkinListeners.h).
//
// Geometry: the circle is the client rectangle shrunk by 30 on every side
// (its width is the diameter D), the bar picture the client rectangle
// shrunk by 10. A panel too small for a circle (D of 0 or less) keeps its
// speakers where they are set and ignores free drags.
//
// Threads: one lock guards the angles, the distances, the listener and the
// icons' rectangles; the rotation step, the paint and the mouse take it.
// It is never held while the listener runs or while a stop waits.
#pragma once

#include "skin/BaseObj.h"
#include "skin/SkinCtrl.h"
#include "skin/SkinListeners.h"
#include "win32/winbase.h"

#include <atomic>
#include <string>

class IPanelVirtualSpeaker {
public:
    // Frees the old bar picture and loads the file; an empty path changes
    // nothing; a file that does not load throws a CxSkinControlsException*.
    virtual void SetBarNormalSkin(const std::u16string& path) = 0;
    virtual void SetBarDisableSkin(const std::u16string& path) = 0;
    // The normal (first) and disabled (second) picture path of speaker
    // 0..7 or of the listener icon (100), used when the panel is created;
    // FALSE for any other index.
    virtual BOOL SetSpeakerImage(int index, const std::u16string& path) = 0;
    virtual BOOL SetSpeakerImage2(int index, const std::u16string& path) = 0;
    virtual void SetListener(IPanelVirtualSpeakerListener* listener) = 0;
    // Stores both and moves the icon (no clamping, no listener call, no
    // redraw); an index outside 0..7 is refused.
    virtual void SetSpeakerPosition(int index, float angle, float distance) = 0;
    virtual int GetMode() = 0;
    // The same mode changes nothing. 1 and 2 start the rotation thread when
    // none runs (between them only the direction changes); 0 and 3 stop it
    // and return once it has ended, after any listener call in progress:
    // the caller must not hold a lock that the listener takes. No listener
    // call of the thread begins after such a call returns. Other values
    // are refused.
    virtual void SetMode(int mode) = 0;

    // The names the pages know them by.
    int GetRotationMode() { return GetMode(); }
    void SetRotationMode(int mode) { SetMode(mode); }

protected:
    ~IPanelVirtualSpeaker() = default;
};

class CPanelVirtualSpeaker : public CxSkinCtrl, public virtual IxSkinCtrl, public virtual IPanelVirtualSpeaker {
    DECLARE_DYNAMIC(CPanelVirtualSpeaker)
public:
    static constexpr int kSpeakerCount = 8;
    // The icon index of the listener in the middle.
    static constexpr int kListenerIcon = 100;
    // The speaker that rotations leave in place (the subwoofer).
    static constexpr int kFixedSpeaker = 7;
    static constexpr int kModeFree = 0;
    static constexpr int kModeClockwise = 1;
    static constexpr int kModeCounterClockwise = 2;
    static constexpr int kModeRotateDrag = 3;
    // Radians per step of an automatic rotation, and the period of the steps.
    static constexpr float kRotateStep = 0.035f;
    static constexpr DWORD kRotatePeriodMs = 150;
    // Where free drags keep a speaker, in radii.
    static constexpr float kNearest = 0.38f;
    static constexpr float kFarthest = 1.0f;
    // pi / 2 as the geometry uses it.
    static constexpr float kQuarterTurn = 1.570795f;

    CPanelVirtualSpeaker();
    // Stops the rotation thread, then frees the icons and the bar pictures.
    ~CPanelVirtualSpeaker() override;

    // ---- IxSkinObject ---------------------------------------------------------
    // The element and its icons, then the panel goes to the back of its
    // parent's children, the handler found above becomes the listener and
    // PostCreate runs.
    BOOL Create() override;

    // ---- IxSkinCtrl --------------------------------------------------------------
    // Throws a CxSkinControlsException* without a parent; creates the icons.
    BOOL Create(const RECT* rect, CLayerWnd* parent, int id) override;
    BOOL Paint(CDC* dc, const RECT* clip) override;
    BOOL IsContainerControl() override { return TRUE; }

    // ---- Element operations --------------------------------------------------------
    // Stops the rotation thread first.
    void DestroyChildren() override;
    void Draw(CDC* dc, const RECT* clip) override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam) override;
    // The listener icon when hit, else the first speaker hit, else the panel.
    CLayerWnd* ElementFromPoint(const POINT* pt) override;
    BOOL IsContainer() override { return TRUE; }
    // While the rotation thread runs: TRUE once speaker 0 has turned more
    // than 0.03 radians since the last TRUE.
    BOOL NeedsFrameRedraw() override;

    // ---- IPanelVirtualSpeaker ----------------------------------------------------------
    void SetBarNormalSkin(const std::u16string& path) override;
    void SetBarDisableSkin(const std::u16string& path) override;
    BOOL SetSpeakerImage(int index, const std::u16string& path) override;
    BOOL SetSpeakerImage2(int index, const std::u16string& path) override;
    void SetListener(IPanelVirtualSpeakerListener* listener) override;
    void SetSpeakerPosition(int index, float angle, float distance) override;
    int GetMode() override { return m_nMode.load(); }
    void SetMode(int mode) override;

    // ---- Own operations ---------------------------------------------------------------------
    // The tooltip text of speaker 0..7 or of the listener icon (100); FALSE
    // for any other index.
    BOOL SetSpeakerToolTip(int index, const std::u16string& text);
    // That text; empty for any other index.
    std::u16string GetSpeakerToolTip(int index) const;
    // The distance alone (the icon moves); an index outside 0..7 is refused.
    void SetSpeakerDistance(int index, float distance);
    // Redraws the panel, unless a rotating mode is set while its thread
    // does not run.
    void Refresh();
    // FALSE for an index outside 0..7.
    BOOL GetSpeakerPosition(int index, float* angle, float* distance) const;
    // Speaker 0..7 or the listener icon (100); null before Create.
    CBaseObj* GetIcon(int index) const;
    BOOL IsRotating() const { return m_hThread != nullptr; }
    // Where (angle, distance) lies in the panel, from the circle's centre.
    POINT PolarToPoint(float angle, float distance) const;

private:
    static DWORD WINAPI RotationThread(LPVOID param);
    void RunRotation();
    void RotateStep();
    void StartRotation();
    void StopRotation();
    // Free mode: the dragged speaker follows pt within the ring.
    void DragSpeaker(int index, POINT pt);
    // Rotate mode: every speaker but the fixed one turns with the dragged one.
    void DragAllSpeakers(int index, POINT pt);
    // The icon's slot: 0..7 for speakers, kSpeakerCount for the listener; -1 otherwise.
    static int SlotOf(int index);
    // The first (0) or second (1) picture path of an icon.
    BOOL SetImagePath(int index, int which, const std::u16string& path);
    void MoveIconLocked(int index);
    BOOL AnyIconHit(POINT pt);

    Gdiplus::Bitmap* m_pBarNormal = nullptr;
    Gdiplus::Bitmap* m_pBarDisabled = nullptr;
    // Per icon (speakers 0..7, then the listener): picture paths and tooltip.
    std::u16string m_imagePaths[kSpeakerCount + 1][2];
    std::u16string m_toolTips[kSpeakerCount + 1];
    CBaseObj* m_pIcons[kSpeakerCount + 1] = {};
    float m_iconAngles[kSpeakerCount];
    float m_angles[kSpeakerCount];
    float m_distances[kSpeakerCount];
    float m_savedAngles[kSpeakerCount];
    int m_nDragged = -1;
    std::atomic<int> m_nMode{kModeFree};
    RECT m_circle{};
    RECT m_bar{};
    IPanelVirtualSpeakerListener* m_pListener = nullptr;
    HANDLE m_hThread = nullptr;
    HANDLE m_hStopEvent = nullptr;
    HANDLE m_hDoneEvent = nullptr;
    std::atomic<int> m_nStop{0};
    float m_angleLastDrawn = 0;
    mutable CRITICAL_SECTION m_lock;
};
