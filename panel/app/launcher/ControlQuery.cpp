/*
 * Answers text queries by walking the live window and element trees, keeping no state between
 * calls. FindSkinWindow turns a name into a dialog, Lookup adds the control or an error text, and
 * the Answer functions format the result as one line starting with "ok" or "error". Elements are
 * read without a lock, so the calls must stay on the thread that owns the windows.
 */
#include "launcher/ControlQuery.h"

#include "base/wstring.h"
#include "mfc/Wnd.h"
#include "skin/SkinButton.h"
#include "skin/SkinComboBox.h"
#include "skin/SkinCtrl.h"
#include "skin/SkinDialog.h"
#include "skin/SkinMenu.h"
#include "skin/SkinMenuItem.h"
#include "skin/SkinSlider.h"
#include "skin/SkinTextBox.h"
#include "win32/sim.h"
#include "win32/winuser.h"

#include <cstdio>

namespace kx::launcher {

namespace {

CxSkinDialog* SkinWindowOf(HWND window)
{
    // FromHandlePermanent gives null for a handle with no lasting CWnd object, and the cast then
    // also yields null, so foreign windows drop out here.
    return dynamic_cast<CxSkinDialog*>(CWnd::FromHandlePermanent(window));
}

// The skinned window of that name, visible ones first (a hidden main
// window and a shown one of the same name cannot both be meant). "menu"
// names the topmost open menu (menus' markup names none).
CxSkinDialog* FindSkinWindow(const std::u16string& name, bool visibleOnly)
{
    CxSkinDialog* hidden = nullptr;
    for (HWND window : kx::win32::TopLevelWindows()) {
        CxSkinDialog* dialog = SkinWindowOf(window);
        if (dialog == nullptr)
            continue;
        const bool named = name == u"menu" ? dynamic_cast<CxSkinMenu*>(dialog) != nullptr : dialog->GetName() == name;
        if (!named)
            continue;
        // A visible match ends the search at once. The first hidden match is only remembered,
        // since a visible window of that name may still follow.
        if (::IsWindowVisible(window))
            return dialog;
        if (hidden == nullptr)
            hidden = dialog;
    }
    return visibleOnly ? nullptr : hidden;
}

bool ShownWithAncestors(const CLayerWnd* element)
{
    // An element can be marked visible while a parent is hidden, so the whole chain has to be
    // checked.
    for (; element != nullptr; element = element->GetParentElement())
        if (!element->IsVisible())
            return false;
    return true;
}

// Depth first through every element; the first shown control of that name,
// else the first of that name.
void FindControlIn(CLayerWnd* parent, const std::u16string& name, CxSkinCtrl** shown, CxSkinCtrl** any)
{
    // The loop condition also stops the callers up the recursion once a shown control is found. If
    // "Apply" sits on a hidden page and again on the shown one, the first fills any, the search
    // goes on, and the second fills shown.
    for (int i = 0; i < parent->GetChildCount() && *shown == nullptr; ++i) {
        CLayerWnd* child = parent->GetChild(i);
        if (auto* control = dynamic_cast<CxSkinCtrl*>(child); control != nullptr && control->GetName() == name) {
            if (*any == nullptr)
                *any = control;
            if (ShownWithAncestors(control))
                *shown = control;
        }
        // Descends into every child, since plain layout elements can hold controls too.
        FindControlIn(child, name, shown, any);
    }
}

CxSkinCtrl* FindControl(CxSkinDialog* dialog, const std::u16string& name)
{
    CxSkinCtrl* shown = nullptr;
    CxSkinCtrl* any = nullptr;
    FindControlIn(dialog, name, &shown, &any);
    return shown != nullptr ? shown : any;
}

IxSkinMenuItem* FindMenuItem(CxSkinMenu* menu, const std::u16string& name)
{
    for (int i = 0; i < menu->GetItemCount(); ++i)
        if (IxSkinMenuItem* item = menu->GetItem(static_cast<unsigned>(i)); item != nullptr && item->GetName() == name)
            return item;
    return nullptr;
}

std::string RectText(const RECT& r)
{
    // Four 32-bit numbers take at most 11 characters each, so with three spaces and the terminator
    // 48 bytes are enough.
    char text[64];
    std::snprintf(text, sizeof text, "%ld %ld %ld %ld", static_cast<long>(r.left), static_cast<long>(r.top),
                  static_cast<long>(r.right), static_cast<long>(r.bottom));
    return text;
}

// The control's rectangle on the screen.
RECT ScreenRect(CxSkinDialog* dialog, CLayerWnd* element)
{
    // The element's rectangle is relative to the dialog's client area, so it is shifted by where
    // that area starts on the screen. With the client origin at 300 200, an element at 10 20 110
    // 50 becomes 310 220 410 250.
    RECT r{};
    element->GetRectInOwner(&r);
    POINT origin{0, 0};
    ::ClientToScreen(dialog->GetSafeHwnd(), &origin);
    ::OffsetRect(&r, origin.x, origin.y);
    return r;
}

// Result of a lookup: either control is set and error is empty, or control is null and error says
// what was missing. The dialog may be set in both cases.
struct Found {
    CxSkinDialog* dialog = nullptr;
    CxSkinCtrl* control = nullptr;
    std::string error;
};

Found Lookup(const std::string& dialogName, const std::string& controlName)
{
    Found found;
    found.dialog = FindSkinWindow(kx::Utf8ToWide(dialogName), true);
    if (found.dialog == nullptr) {
        found.error = "error no visible window " + dialogName;
        return found;
    }
    found.control = FindControl(found.dialog, kx::Utf8ToWide(controlName));
    if (found.control == nullptr)
        found.error = "error no control " + controlName + " in " + dialogName;
    return found;
}

}  // namespace

std::string AnswerDialogs()
{
    std::string answer = "ok";
    for (HWND window : kx::win32::TopLevelWindows())
        if (CxSkinDialog* dialog = SkinWindowOf(window); dialog != nullptr && ::IsWindowVisible(window))
            answer += " " + kx::WideToUtf8(dynamic_cast<CxSkinMenu*>(dialog) != nullptr ? u"menu"
                                           : dialog->GetName().empty()             ? u"-"
                                                                                   : dialog->GetName());
    return answer;
}

std::string AnswerWhere(const std::string& dialogName, const std::string& controlName)
{
    CxSkinDialog* dialog = FindSkinWindow(kx::Utf8ToWide(dialogName), true);
    // Menus come first because their items are found through GetItem, not among the child
    // controls. The cast of a null dialog is null as well, so a missing window falls through to
    // Lookup, which words the error.
    if (auto* menu = dynamic_cast<CxSkinMenu*>(dialog)) {
        IxSkinMenuItem* item = FindMenuItem(menu, kx::Utf8ToWide(controlName));
        if (item == nullptr)
            return "error no item " + controlName + " in " + dialogName;
        RECT r{};
        item->GetRect(&r);
        POINT origin{0, 0};
        ::ClientToScreen(menu->GetSafeHwnd(), &origin);
        ::OffsetRect(&r, origin.x, origin.y);
        return "ok " + RectText(r);
    }
    Found found = Lookup(dialogName, controlName);
    if (found.control == nullptr)
        return found.error;
    // FindControl falls back to a hidden control when no shown one has the name. It has no usable
    // place on the screen, so it is an error here, while AnswerState reports it with visible=0.
    if (!ShownWithAncestors(found.control))
        return "error " + controlName + " in " + dialogName + " is hidden";
    return "ok " + RectText(ScreenRect(found.dialog, found.control));
}

std::string AnswerState(const std::string& dialogName, const std::string& controlName)
{
    Found found = Lookup(dialogName, controlName);
    if (found.control == nullptr)
        return found.error;
    CxSkinCtrl* control = found.control;
    // The values of -1 stay for fields this kind of control does not have. A slider at 35 answers
    // "check=-1 pos=35 sel=-1".
    int check = -1, selection = -1;
    double position = -1;
    std::u16string text = control->GetText();
    if (auto* button = dynamic_cast<CxSkinButton*>(control))
        check = button->GetCheck();
    if (auto* slider = dynamic_cast<CxSkinSlider*>(control))
        position = slider->GetPos();
    // A combo box and a text box replace the general text with what they display or hold for
    // editing.
    if (auto* combo = dynamic_cast<CxSkinComboBox*>(control)) {
        selection = combo->GetCurSel();
        text = combo->GetLabelText();
    }
    if (auto* box = dynamic_cast<CxSkinTextBox*>(control))
        text = box->GetEditText();
    char fields[128];
    std::snprintf(fields, sizeof fields, "ok visible=%d enabled=%d check=%d pos=%g sel=%d text=",
                  ShownWithAncestors(control) ? 1 : 0, control->IsEnabled(TRUE) ? 1 : 0, check, position, selection);
    // The text is appended outside the fixed buffer, so its length is not limited by it.
    return fields + kx::WideToUtf8(text);
}

std::string AnswerWindow(const std::string& dialogName)
{
    // Hidden windows are accepted here, unlike in Lookup. A hidden window still reports its lock
    // and rectangle, while a missing one gives "ok visible=0" alone.
    CxSkinDialog* dialog = FindSkinWindow(kx::Utf8ToWide(dialogName), false);
    if (dialog == nullptr)
        return "ok visible=0";
    RECT r{};
    ::GetWindowRect(dialog->GetSafeHwnd(), &r);
    return std::string("ok visible=") + (::IsWindowVisible(dialog->GetSafeHwnd()) ? "1" : "0") +
           " locked=" + (dialog->IsInputLocked() ? "1 " : "0 ") + RectText(r);
}

}  // namespace kx::launcher
