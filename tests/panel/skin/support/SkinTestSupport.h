// Shared pieces of the skin toolkit's tests: a desktop on the simulated
// clock with a skinned dialog on it, scripted input in client coordinates,
// the class library's message pump, a control that records what reaches it
// and paints itself in one colour, and a handler that records its events.
#pragma once

#include "skin/Handler.h"
#include "skin/SkinCtrl.h"
#include "skin/SkinDialog.h"
#include "support/golden.h"
#include "win32/input.h"
#include "win32/sim.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kx::skintest {

// The dialog template every test dialog is made from (a visible popup; the
// surface sizes the window).
inline constexpr UINT kTestTemplate = 3501;

// Dispatches every queued message of the calling thread through the class
// library's pretranslation, as its loops do.
void PumpUi();
// Moves the desktop clock on by ms in steps of step ms, pumping after each.
void AdvanceAndPump(unsigned ms, unsigned step = 10);

// Runs on the simulated clock with the dialog template registered and a
// fresh registry and system facts; everything is back to normal after.
class SkinDesktop : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A modeless skinned dialog of that surface size with that background
    // picture (none: plain grey), created, shown, rendered and presented.
    std::unique_ptr<CxSkinDialog> MakeDialog(int width, int height, int cornerRadius = 0,
                                             const std::u16string& background = u"");

    // Input at client coordinates of dialog (pumped afterwards).
    void MoveTo(CxSkinDialog& dialog, int x, int y);
    void Press(CxSkinDialog& dialog, int x, int y, kx::win32::MouseButton button = kx::win32::MouseButton::Left);
    void Release(CxSkinDialog& dialog, int x, int y, kx::win32::MouseButton button = kx::win32::MouseButton::Left);
    void Click(CxSkinDialog& dialog, int x, int y);
    void Key(UINT vk);
    void Wheel(CxSkinDialog& dialog, int x, int y, int delta);
};

// Writes a width x height picture whose pixel (x, y) is colour(x, y)
// (straight ARGB) to C:\\skin\\<name>.png of the simulated PC; answers its path.
std::u16string WritePicture(const char* name, int width, int height, const std::function<uint32_t(int x, int y)>& colour);
// The same, every pixel argb.
std::u16string WriteSolidPicture(const char* name, int width, int height, uint32_t argb);
// For a 100-pixel-wide picture: four vertical bands, red, green, blue, white.
uint32_t Bands(int x, int y);
// An opaque gradient (red with x, green with y) for pictures up to 400 wide.
uint32_t Gradient(int x, int y);

using kx::drawtest::PresentedPicture;
// Straight ARGB of a presented pixel at window coordinates.
DWORD PresentedPixel(HWND hwnd, int x, int y);

// A control that paints its client rectangle in one colour and records
// every event that reaches it as "name:event".
class CProbeCtrl : public CxSkinCtrl {
public:
    CProbeCtrl(std::vector<std::string>* log, const char* name, RECT rect, Gdiplus::ARGB colour);
    ~CProbeCtrl() override;

    void Draw(CDC* dc, const RECT* clip) override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnRButtonDown(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam) override;
    BOOL OnMouseWheel(UINT flags, short delta, POINT pt) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnKillFocus(CLayerWnd* newFocus) override;
    LRESULT OnPrivateMessage(UINT msg, LPARAM lParam, int reserved) override;

    Gdiplus::ARGB colour;
    BOOL handlesWheel = FALSE;
    int draws = 0;
    POINT lastPoint{0, 0};

private:
    void Note(const std::string& event);
    std::vector<std::string>* m_pLog;
    std::string m_name;
};

// The message of the CxSkinControlsException* call throws (deleted
// here); empty when it throws none.
std::string ThrownMessage(const std::function<void()>& call);

// Gives ctrl its layout box, name and parent the way markup does; the
// caller's setters and Create follow.
void Prepare(CxSkinCtrl* ctrl, IxSkinObject* parent, RECT box, const std::u16string& name);

// Makes a probe under parent (a dialog or a panel) the way markup does:
// setters, SetParent, then Create.
CProbeCtrl* AddProbe(IxSkinObject* parent, std::vector<std::string>* log, const char* name, RECT rect,
                     Gdiplus::ARGB colour = 0xFF3060C0);

// A handler that records what reaches it; everything else answers 0.
class CRecordingHandler : public IHandler {
public:
    explicit CRecordingHandler(std::vector<std::string>* log, std::u16string name = u"RecordingHandler")
        : m_pLog(log), m_name(std::move(name))
    {
    }
    void OnScroll(BOOL vertical, int position) override;
    std::u16string GetName() override { return m_name; }
    void Refresh() override {}
    void OnDeviceValueChanged(DeviceRecord*, int) override {}
    void SetWindow(CLayerWnd*) override {}
    void Deactivate() override {}
    BOOL IsPersistent() override { return FALSE; }
    void Release() override;
    BOOL PollChanged() override { return FALSE; }
    BOOL IsElementVisible(const std::u16string&) override { return TRUE; }
    BOOL IsElementEnabled(const std::u16string&) override { return TRUE; }
    // Button events log "click NAME", "right-click NAME", "double-click NAME".
    BOOL OnClick(const std::u16string& name) override;
    BOOL OnRightClick(const std::u16string& name) override;
    BOOL OnDoubleClick(const std::u16string& name) override;
    void OnSelectionChanged(const std::u16string&, int) override {}
    BOOL OnTextEnter(const std::u16string&, const std::u16string&) override { return FALSE; }
    void OnContextMenu(const std::u16string&) override {}
    void OnCaretTimer(const std::u16string&) override {}
    BOOL OnTextKillFocus(const std::u16string&, const std::u16string&) override { return TRUE; }
    // Menu events log "shown MENU 1|0" and "command MENU ID ITEM".
    void OnMenuShown(const std::u16string& menu, BOOL shown) override;
    void OnMenuCommand(const std::u16string& menu, int id, const std::u16string& item) override;
    // Logs "speaker N moved" (the UI thread's drags only).
    int OnSpeakerMoved(int index, float angle, float distance, int redraw) override;
    int OnSpeakersChanged(const float*, int) override { return 0; }
    void OnRotateTick() override {}
    void OnSliderChanged(const std::u16string&, float, BOOL) override {}
    void OnTestToneStarted(int) override {}
    void OnTestToneFinished(int) override {}

protected:
    void Note(const std::string& event);

private:
    std::vector<std::string>* m_pLog;
    std::u16string m_name;
};

}  // namespace kx::skintest
