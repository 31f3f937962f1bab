// CxSkinRepeatButton and IxSkinRepeatButton: an image button that, held
// down with the cursor over it, keeps clicking at the pace of the user's
// keyboard repeat settings: a first wait of (delay + 1) x 250 ms, then a
// step every 400 - 12 x speed ms. A release before the first step is an
// ordinary click; once stepping began, the release adds none.
//
// A multimedia timer paces the steps, but its callback only posts the
// tick (an element message, wParam the button, lParam the timer's id) to
// the owner window: the phase, the timer swap and every OnClick happen on
// the user-interface thread, and a tick of a timer that has been replaced
// or stopped is dropped. Stopping kills the timer, which waits for a
// callback still running, so none runs once the button is gone.
#pragma once

#include "skin/SkinButton.h"

class IxSkinRepeatButton {
public:
    // Kills the timer (when one runs) and goes idle.
    virtual void StopRepeat() = 0;
    // Whether the cursor lies on the button (screen coordinates).
    virtual BOOL IsCursorInside() = 0;
    virtual int GetRepeatPhase() = 0;
    virtual void SetRepeatPhase(int phase) = 0;
    virtual unsigned int GetTimerId() = 0;
    virtual void SetTimerId(unsigned int id) = 0;

protected:
    ~IxSkinRepeatButton() = default;
};

class CxSkinRepeatButton : public CxSkinButton, public virtual IxSkinRepeatButton {
    DECLARE_DYNAMIC(CxSkinRepeatButton)
public:
    // Repeat phases.
    static constexpr int kIdle = 0;
    static constexpr int kWaiting = 1;
    static constexpr int kRepeating = 2;
    // The element message that carries a tick.
    static constexpr UINT kTickMessage = kFirstElementMessage;

    CxSkinRepeatButton() = default;
    // Leaves the tree, then stops the repeat.
    ~CxSkinRepeatButton() override;

    // ---- IxSkinRepeatButton ---------------------------------------------------------
    void StopRepeat() override;
    BOOL IsCursorInside() override;
    int GetRepeatPhase() override { return m_nPhase; }
    void SetRepeatPhase(int phase) override { m_nPhase = phase; }
    unsigned int GetTimerId() override { return m_nTimerId; }
    void SetTimerId(unsigned int id) override { m_nTimerId = id; }

    // ---- Element ------------------------------------------------------------------------
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override { CxSkinButton::OnMouseMove(flags, pt); }
    void OnLButtonUp(UINT flags, POINT pt) override;
    LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam) override;
    // A tick of the running timer.
    LRESULT OnPrivateMessage(UINT msg, LPARAM lParam, int reserved) override;

private:
    // Starts a periodic timer of that period for this button.
    void StartTimer(UINT periodMs);
    // One tick, on the user-interface thread.
    void OnTick();

    unsigned int m_nTimerId = 0;
    int m_nPhase = kIdle;
};
