// A step of a test run once from inside the next modal loop the test's
// thread enters (a thread timer, fired by the loop's message pump): the
// test drives the modal dialog from there and ends it.
#pragma once

#include "win32/winuser.h"

#include <functional>
#include <utility>

namespace kx::apptest {

namespace detail {
inline std::function<void()> g_modalStep;
inline void CALLBACK RunModalStep(HWND, UINT, UINT_PTR id, DWORD)
{
    ::KillTimer(nullptr, id);
    auto step = std::move(g_modalStep);
    g_modalStep = nullptr;
    if (step)
        step();
}
}  // namespace detail

// Arms step to run once, delayMs after now, from whatever loop pumps the thread's messages then.
inline void DuringTheNextModalLoop(std::function<void()> step, UINT delayMs = 50)
{
    detail::g_modalStep = std::move(step);
    ::SetTimer(nullptr, 0, delayMs, detail::RunModalStep);
}

// Drops a step that has not run (the modal loop ended before it), so it cannot run later.
inline void ForgetModalStep() { detail::g_modalStep = nullptr; }

}  // namespace kx::apptest
