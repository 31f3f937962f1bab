// Read-only answers about what the panel shows, for the test socket: the
// skinned windows on the desktop by name, one control's screen rectangle
// and state, a window's visibility. Every call runs on the thread that
// owns the windows (the test socket sends it there) and changes nothing.
#pragma once

#include <string>

namespace kx::launcher {

// "ok NAME..." the visible skinned windows (dialogs and menus), topmost
// first; every open menu is called "menu", and a window with no name "-".
// Where a window is named below, "menu" is the topmost open menu.
std::string AnswerDialogs();
// "ok LEFT TOP RIGHT BOTTOM" in screen coordinates: the visible control
// named `control` in the visible window named `dialog` (a menu's item for
// a menu); "error ..." naming what is missing.
std::string AnswerWhere(const std::string& dialog, const std::string& control);
// "ok visible=V enabled=E check=C pos=P sel=S text=TEXT" of that control
// (check: a button's selected state; pos: a slider's value; sel: a combo
// box's selection; the fields a kind has not read -1; text last, to the end
// of the line).
std::string AnswerState(const std::string& dialog, const std::string& control);
// "ok visible=V locked=L LEFT TOP RIGHT BOTTOM" of the skinned window of
// that name (shown or hidden; locked while an animation holds its input);
// "ok visible=0" when there is none.
std::string AnswerWindow(const std::string& dialog);

}  // namespace kx::launcher
