// Keyboard layouts: the current layout of each thread, and the user's
// request for another one.
#include "desktop.h"

#include "win32/input.h"

#include <unordered_map>

using namespace kx::win32::detail;

namespace {

// US English: language 0x0409 with the device 0x0409.
const HKL kDefaultLayout = reinterpret_cast<HKL>(static_cast<ULONG_PTR>(0x04090409));

std::unordered_map<DWORD, HKL>& LayoutsLocked()
{
    static auto* layouts = new std::unordered_map<DWORD, HKL>();
    return *layouts;
}

HKL CurrentLayoutLocked(DWORD threadId)
{
    auto it = LayoutsLocked().find(threadId);
    return it != LayoutsLocked().end() ? it->second : kDefaultLayout;
}

}  // namespace

HKL ActivateKeyboardLayout(HKL layout, UINT)
{
    Guard g(DesktopLock());
    if (layout == reinterpret_cast<HKL>(HKL_NEXT) || layout == reinterpret_cast<HKL>(HKL_PREV)) {
        Self().lastError = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    const DWORD self = Self().id;
    const HKL previous = CurrentLayoutLocked(self);
    LayoutsLocked()[self] = layout;
    return previous;
}

HKL GetKeyboardLayout(DWORD threadId)
{
    Guard g(DesktopLock());
    return CurrentLayoutLocked(threadId != 0 ? threadId : Self().id);
}

namespace kx::win32 {

void InputLanguageChangeRequest(HKL layout, WPARAM flags)
{
    Guard g(DesktopLock());
    const HWND target = Input().focus ? Input().focus : Input().active;
    if (target)
        PostLocked(target, WM_INPUTLANGCHANGEREQUEST, flags, reinterpret_cast<LPARAM>(layout), false);
}

}  // namespace kx::win32
