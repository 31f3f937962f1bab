/*
 * Drives skin dialogs in tests through simulated input and time, and records what the controls and
 * handlers hear. The fixture's SetUp switches to the simulated clock and registers the template
 * that MakeDialog builds from; TearDown puts the shared state back. Mouse helpers turn client
 * positions into screen ones, feed the input in and pump, so its effects are there when they
 * return. Probes and the recording handler append lines to a vector owned by the test, which must
 * outlive them.
 */
#include "support/SkinTestSupport.h"

#include "base/wstring.h"
#include "mfc/WinApp.h"
#include "skin/SkinControlsException.h"
#include "win32/screen.h"

#include <cairo.h>

#include <filesystem>

#include <unistd.h>

using namespace Gdiplus;

namespace kx::skintest {

void PumpUi() { AfxPumpPendingMessages(); }

// Goes forward in steps and pumps after each, so that timers are handled near their due time and
// not in one burst at the end. The last step is cut to fit: 25 ms in steps of 10 goes 10, 10, 5.
// The step must be above zero, or the loop would not advance.
void AdvanceAndPump(unsigned ms, unsigned step)
{
    for (unsigned done = 0; done < ms; done += step) {
        kx::win32::AdvanceClock(std::min(step, ms - done));
        PumpUi();
    }
}

void SkinDesktop::SetUp()
{
    kx::win32::SetClockMode(kx::win32::ClockMode::Simulated);
    kx::win32::SetRegistryFile("");
    DialogTemplate popup;
    popup.style = WS_POPUP | WS_VISIBLE;
    ASSERT_TRUE(AfxRegisterDialogTemplate(kTestTemplate, popup));
}

void SkinDesktop::TearDown()
{
    // What is still queued is handled under the test's own settings. The pointer then goes back to
    // the corner, and only after that are the system facts and the real clock restored, so the
    // next test does not inherit them.
    PumpUi();
    kx::win32::InputMouseMove(0, 0);
    PumpUi();
    kx::win32::ResetSystemFacts();
    kx::win32::SetClockMode(kx::win32::ClockMode::Real);
}

std::unique_ptr<CxSkinDialog> SkinDesktop::MakeDialog(int width, int height, int cornerRadius,
                                                      const std::u16string& background)
{
    auto dialog = std::make_unique<CxSkinDialog>(kTestTemplate);
    dialog->SetBackgroundImage(background);
    // Size, corners and background are set before either Create call, so both find them in place.
    dialog->SetSurfaceWidth(width);
    dialog->SetSurfaceHeight(height);
    dialog->SetCornerRadius(cornerRadius);
    EXPECT_TRUE(dialog->Create(kTestTemplate));
    // The first call creates the window from the template; this overload without arguments comes
    // after it and needs that order.
    EXPECT_TRUE(dialog->Create());
    dialog->Redraw(TRUE);
    PumpUi();
    return dialog;
}

namespace {

// Converted anew on each call, so the position stays right if the dialog's window has moved.
POINT ToScreen(CxSkinDialog& dialog, int x, int y)
{
    POINT pt{x, y};
    dialog.ClientToScreen(&pt);
    return pt;
}

}  // namespace

void SkinDesktop::MoveTo(CxSkinDialog& dialog, int x, int y)
{
    const POINT pt = ToScreen(dialog, x, y);
    kx::win32::InputMouseMove(pt.x, pt.y);
    PumpUi();
}

void SkinDesktop::Press(CxSkinDialog& dialog, int x, int y, kx::win32::MouseButton button)
{
    // Moves first, so the control under the point hears the pointer before the button.
    MoveTo(dialog, x, y);
    kx::win32::InputMouseButton(button, true);
    PumpUi();
}

void SkinDesktop::Release(CxSkinDialog& dialog, int x, int y, kx::win32::MouseButton button)
{
    // Moves to its own point with the button still down, so a release away from the press makes a
    // drag.
    MoveTo(dialog, x, y);
    kx::win32::InputMouseButton(button, false);
    PumpUi();
}

void SkinDesktop::Click(CxSkinDialog& dialog, int x, int y)
{
    Press(dialog, x, y);
    Release(dialog, x, y);
}

void SkinDesktop::Key(UINT vk)
{
    kx::win32::InputKeyPress(vk);
    PumpUi();
}

void SkinDesktop::Wheel(CxSkinDialog& dialog, int x, int y, int delta)
{
    MoveTo(dialog, x, y);
    kx::win32::InputMouseWheel(delta);
    PumpUi();
}

std::u16string WritePicture(const char* name, int width, int height, const std::function<uint32_t(int x, int y)>& colour)
{
    // A Windows path, returned so that it can be passed on as a control's picture.
    const std::u16string path = u"C:\\skin\\" + kx::Utf8ToWide(name) + u".png";
    EXPECT_TRUE(kx::drawtest::WritePngPicture(path, width, height, colour));
    return path;
}

std::u16string WriteSolidPicture(const char* name, int width, int height, uint32_t argb)
{
    return WritePicture(name, width, height, [argb](int, int) { return argb; });
}

uint32_t Bands(int x, int)
{
    static const uint32_t kBands[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    // Four bands of 25 columns: x 24 gives band 0 and x 25 band 1. From x 100 on it stays at the
    // last band; x must not be negative.
    return kBands[std::min(3, x * 4 / 100)];
}

uint32_t Gradient(int x, int y)
{
    // Red grows with x and green with y, so each pair of columns or rows has its own colour. Red
    // fits its byte up to x 431 and green up to y 391; beyond that they would spill into the next
    // channel.
    return 0xFF000000u | (static_cast<uint32_t>(40 + x / 2) << 16) | (static_cast<uint32_t>(60 + y / 2) << 8) | 0xB0u;
}

DWORD PresentedPixel(HWND hwnd, int x, int y) { return kx::screen::GetPresentedPixel(hwnd, x, y); }

// ---- Probe control ----------------------------------------------------------------------

CProbeCtrl::CProbeCtrl(std::vector<std::string>* log, const char* name, RECT rect, ARGB fill)
    : colour(fill), m_pLog(log), m_name(name)
{
    SetLeft(rect.left);
    SetTop(rect.top);
    SetWidth(rect.right - rect.left);
    SetHeight(rect.bottom - rect.top);
    std::u16string wide;
    // Widens character by character without decoding, so probe names have to be plain ASCII.
    for (const char* p = name; *p; ++p)
        wide += static_cast<WCHAR>(*p);
    SetName(wide);
}

CProbeCtrl::~CProbeCtrl()
{
    // Leaves the tree while this class's overrides still work, so events raised by leaving are
    // noted before "destroyed".
    LeaveTree();
    Note("destroyed");
}

void CProbeCtrl::Note(const std::string& event)
{
    // A probe without a log is allowed and simply stays silent.
    if (m_pLog != nullptr)
        m_pLog->push_back(m_name + ":" + event);
}

void CProbeCtrl::Draw(CDC* dc, const RECT*)
{
    ++draws;
    Graphics g(dc->GetSafeHdc());
    ApplyTransform(&g);
    SolidBrush brush{Color(colour)};
    RECT client;
    GetClientRect(&client);
    // Under a transform the drawing is already mapped by ApplyTransform, so the control's own size
    // is filled; otherwise the client rectangle is.
    const int w = IsTransformed() ? GetWidth() : client.right, h = IsTransformed() ? GetHeight() : client.bottom;
    g.FillRectangle(&brush, 0, 0, w, h);
}

void CProbeCtrl::OnLButtonDown(UINT flags, POINT pt)
{
    lastPoint = pt;
    // Noted before the base class acts, so this line precedes any that the base handling causes.
    Note("down");
    CxSkinCtrl::OnLButtonDown(flags, pt);
}

void CProbeCtrl::OnLButtonUp(UINT flags, POINT pt)
{
    lastPoint = pt;
    Note("up");
    CxSkinCtrl::OnLButtonUp(flags, pt);
}

void CProbeCtrl::OnRButtonDown(UINT flags, POINT pt)
{
    Note("rdown");
    CxSkinCtrl::OnRButtonDown(flags, pt);
}

void CProbeCtrl::OnMouseMove(UINT flags, POINT pt)
{
    lastPoint = pt;
    Note("move");
    CxSkinCtrl::OnMouseMove(flags, pt);
}

LRESULT CProbeCtrl::OnMouseLeave(WPARAM wParam, LPARAM lParam)
{
    Note("leave");
    return CxSkinCtrl::OnMouseLeave(wParam, lParam);
}

BOOL CProbeCtrl::OnMouseWheel(UINT flags, short delta, POINT pt)
{
    Note("wheel");
    // Set handlesWheel to make the probe swallow the wheel; otherwise the base class decides the
    // result.
    return handlesWheel ? TRUE : CxSkinCtrl::OnMouseWheel(flags, delta, pt);
}

void CProbeCtrl::OnKeyDown(UINT key, UINT, UINT)
{
    // Does not call the base class, so a key is recorded and goes no further from here.
    Note("key " + std::to_string(key));
}

void CProbeCtrl::OnKillFocus(CLayerWnd*) { Note("killfocus"); }

LRESULT CProbeCtrl::OnPrivateMessage(UINT msg, LPARAM lParam, int)
{
    Note("private " + std::to_string(msg) + " " + std::to_string(lParam));
    return 0;
}

std::string ThrownMessage(const std::function<void()>& call)
{
    // The exception is thrown as a pointer and the catcher owns it, so the message is copied
    // before the delete. An empty result means that nothing was thrown; other exception types pass
    // through.
    try {
        call();
    } catch (CxSkinControlsException* e) {
        const std::string message = kx::WideToUtf8(e->GetMessage());
        delete e;
        return message;
    }
    return "";
}

// Turns the edges into position and size: 20, 20, 140, 44 gives 120 x 24. It does not call Create,
// so the caller can still set more.
void Prepare(CxSkinCtrl* ctrl, IxSkinObject* parent, RECT box, const std::u16string& name)
{
    ctrl->SetLeft(box.left);
    ctrl->SetTop(box.top);
    ctrl->SetWidth(box.right - box.left);
    ctrl->SetHeight(box.bottom - box.top);
    ctrl->SetName(name);
    ctrl->SetParent(parent);
}

CProbeCtrl* AddProbe(IxSkinObject* parent, std::vector<std::string>* log, const char* name, RECT rect, ARGB colour)
{
    // The returned pointer is for looking at the probe; its log lines start with the name given
    // here.
    auto* probe = new CProbeCtrl(log, name, rect, colour);
    probe->SetParent(parent);
    EXPECT_TRUE(probe->Create());
    return probe;
}

// ---- Recording handler ----------------------------------------------------------------------

void CRecordingHandler::Note(const std::string& event)
{
    if (m_pLog != nullptr)
        m_pLog->push_back(event);
}

void CRecordingHandler::OnScroll(BOOL vertical, int position)
{
    // Written as "scroll v 12" or "scroll h 12"; tests compare these lines exactly.
    Note(std::string("scroll ") + (vertical ? "v " : "h ") + std::to_string(position));
}

BOOL CRecordingHandler::OnClick(const std::u16string& name)
{
    Note("click " + kx::WideToUtf8(name));
    return TRUE;
}

BOOL CRecordingHandler::OnRightClick(const std::u16string& name)
{
    Note("right-click " + kx::WideToUtf8(name));
    return TRUE;
}

BOOL CRecordingHandler::OnDoubleClick(const std::u16string& name)
{
    Note("double-click " + kx::WideToUtf8(name));
    return TRUE;
}

void CRecordingHandler::OnMenuShown(const std::u16string& menu, BOOL shown)
{
    Note("shown " + kx::WideToUtf8(menu) + (shown ? " 1" : " 0"));
}

void CRecordingHandler::OnMenuCommand(const std::u16string& menu, int id, const std::u16string& item)
{
    Note("command " + kx::WideToUtf8(menu) + " " + std::to_string(id) + " " + kx::WideToUtf8(item));
}

int CRecordingHandler::OnSpeakerMoved(int index, float, float, int)
{
    Note("speaker " + std::to_string(index) + " moved");
    return 1;
}

void CRecordingHandler::Release()
{
    // Noted first, since the log pointer is a member and is gone after the delete. The handler
    // therefore has to come from new and must not be touched after this call.
    Note("handler released");
    delete this;
}

}  // namespace kx::skintest
