// Input synthesis: the on-screen backend and tests feed the desktop's mouse
// and keyboard through these calls, from any thread. Each event updates the
// desktop's key and cursor state at once and is queued to the thread of the
// window it is for (the capture window, else the window under the cursor
// for the mouse; the focus window, else the active window, for keys), as
// Windows' raw input thread does. Coordinates are screen coordinates.
#pragma once

#include "win32/windef.h"

#include <string>

namespace kx::win32 {

enum class MouseButton { Left, Right, Middle };

void InputMouseMove(int x, int y);
// Down within the double-click time and distance of the previous down of
// the same button, in a window whose class has CS_DBLCLKS, arrives as the
// double-click message.
void InputMouseButton(MouseButton button, bool down);
void InputMouseClick(MouseButton button);
// delta in WHEEL_DELTA units (120 per notch, positive away from the user).
void InputMouseWheel(int delta);
void InputKey(UINT vk, bool down);
void InputKeyPress(UINT vk);
// WM_CHAR for each UTF-16 unit, without key messages.
void InputText(const WCHAR* text);
// A finished input-method composition: WM_IME_STARTCOMPOSITION,
// WM_IME_COMPOSITION with GCS_RESULTSTR and WM_IME_ENDCOMPOSITION to the
// focus window; ImmGetCompositionStringW then answers the text.
void InputImeResult(const WCHAR* text);

// The user asks for another keyboard layout (the language bar, a hot key):
// WM_INPUTLANGCHANGEREQUEST (wParam flags, lParam the layout) is posted to
// the focus window, else the active window. The layout becomes current only
// when that window's thread activates it.
void InputLanguageChangeRequest(HKL layout, WPARAM flags);

// Runs a script, one command per line ('#' starts a comment):
//   move X Y | down left|right|middle | up BUTTON | click BUTTON |
//   wheel DELTA | keydown VK | keyup VK | key VK | text UTF-8... |
//   ime UTF-8... | sleep MS (advances the desktop clock in simulated mode,
//   else sleeps) | pump (dispatches the calling thread's messages)
// VK is a number (decimal or 0x hex) or a name: A..Z, 0..9, RETURN, ESCAPE,
// TAB, BACK, SPACE, LEFT, RIGHT, UP, DOWN, HOME, END, DELETE, SHIFT,
// CONTROL, MENU, F1..F12. Answers false with *error naming the line on the
// first bad line; the lines before it have run.
bool RunInputScript(const std::string& script, std::string* error);

}  // namespace kx::win32
