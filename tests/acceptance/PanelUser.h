// The scripted user of the whole-system walk-through: talks to a running
// `mornvale --test-socket PATH`, finds controls by their names, clicks the
// centre of their rectangles and types, as a person at the desktop would.
// Every wait is a condition with a time-out.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace kx::acceptance {

// Polls `condition` until it holds or `timeoutMs` passed; true when it held.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);

class CPanelUser {
public:
    CPanelUser() = default;
    ~CPanelUser();
    CPanelUser(const CPanelUser&) = delete;
    CPanelUser& operator=(const CPanelUser&) = delete;

    // Connects to the socket, waiting (at most timeoutMs) for it to appear.
    bool Connect(const std::string& path, int timeoutMs);
    void Disconnect();

    // One line to the panel, its answer ("ok ..." or "error ..."); "error
    // no answer" when the panel went away.
    std::string Ask(const std::string& line);

    // A control's screen rectangle; false when the panel has no such
    // visible control (why in LastError()).
    bool Where(const std::string& dialog, const std::string& control, int rect[4]);
    // A field of `state DIALOG CONTROL` (visible, enabled, check, pos, sel,
    // text); empty when the control is not there.
    std::string State(const std::string& dialog, const std::string& control, const std::string& field);
    bool WindowVisible(const std::string& dialog);
    // While an animation holds the window's input.
    bool WindowLocked(const std::string& dialog);
    int TrayIcons();

    // Waits for the control to be shown and its window to take input, then
    // clicks its centre.
    bool Click(const std::string& dialog, const std::string& control, const char* button = "left",
               int timeoutMs = 10000);
    bool Type(const std::string& text);
    bool Key(const std::string& key);
    bool Shot(const std::string& path);

    const std::string& LastError() const { return m_error; }

private:
    bool Fail(const std::string& error);

    int m_fd = -1;
    std::string m_buffered;
    std::string m_error;
};

}  // namespace kx::acceptance
