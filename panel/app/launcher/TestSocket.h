// The test socket of `mornvale --test-socket PATH`: a Unix stream socket on
// which a scripted user asks, one line at a time, and reads one answer line
// ("ok ..." or "error ..."):
//
//   dialogs                   the visible skinned windows' names
//   where DIALOG CONTROL      the control's (or, DIALOG "menu", the open menu's item's)
//                             screen rectangle
//   state DIALOG CONTROL      visible, enabled, check, slider pos, selection, text
//   window DIALOG             a skinned window's visibility, input lock, rectangle
//   tray                      how many tray icons the panel shows
//   tray left|right|double    a click on the panel's first tray icon
//   shot PATH                 the composed desktop as a PNG
//   compare N                 with a display: of N pixels sampled where the X
//                             screen shows the desktop, how many differ
//                             between the X window and the desktop
//   anything else             one RunInputScript line (move, click, key, text ...)
//
// Nothing here writes a property or calls into the panel's handlers: the
// queries only read (on the windows' thread, through a window of its own),
// and input goes where a person's would. Off unless the option is given.
#pragma once

#include "win32/windef.h"

#include <atomic>
#include <string>
#include <thread>

namespace kx::launcher {

class CTestSocket {
public:
    // Call on the thread that runs the panel's windows: the queries are
    // answered there.
    explicit CTestSocket(std::string path);
    ~CTestSocket();
    CTestSocket(const CTestSocket&) = delete;
    CTestSocket& operator=(const CTestSocket&) = delete;

    // False (with a message on stderr) when the socket cannot be bound.
    bool Listening() const { return m_listen >= 0; }

private:
    void Serve();
    void Converse(int client);
    std::string Answer(const std::string& line);
    // Runs a query on the windows' thread; "error ..." when it cannot.
    std::string AnswerOnWindowsThread(const std::string& line);

    std::string m_path;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    HWND m_window = nullptr;
    std::thread m_thread;
};

}  // namespace kx::launcher
