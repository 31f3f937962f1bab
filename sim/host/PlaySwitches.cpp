/*
 * Parses the --switch list and sets each property at its time from a separate thread. The
 * constructor starts Run, which waits for each due time or the stop event, and Finish stops it and
 * waits for the done event. The report and the counts have no lock: the thread alone writes them
 * while it runs, so Finish must come before AllMade or any use of the report.
 */
#include "PlaySwitches.h"

#include "FilterProperties.h"
#include "ValueText.h"

#include "nt/sim.h"

#include <cstdio>

namespace kx::sim {

namespace {

constexpr double kLongestPlay = 86400.0;

}  // namespace

bool ParsePlaySwitches(const std::string& text, std::vector<PlaySwitch>* switches, std::string* error)
{
    switches->clear();
    size_t at = 0;
    while (at <= text.size()) {
        const size_t comma = text.find(',', at);
        const std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        const size_t colon = item.find(':');
        // The search starts at the colon and takes the first equals sign, so a value may itself
        // contain one. "30:bass=6" gives 30, "bass" and "6"; an empty name or value is refused.
        const size_t equals = item.find('=', colon == std::string::npos ? 0 : colon);
        PlaySwitch s;
        if (colon == std::string::npos || equals == std::string::npos || equals == colon + 1 ||
            equals + 1 == item.size() || !ParseNumber(item.substr(0, colon), 0, kLongestPlay, &s.seconds)) {
            *error = "--switch '" + item + "' is not T:NAME=VALUE (T in seconds)";
            return false;
        }
        s.name = item.substr(colon + 1, equals - colon - 1);
        s.value = item.substr(equals + 1);
        if (!switches->empty() && s.seconds < switches->back().seconds) {
            *error = "--switch times must not go back (" + item + ")";
            return false;
        }
        switches->push_back(s);
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return true;
}

PlaySwitcher::PlaySwitcher(const std::string& filter, const std::vector<PlaySwitch>& switches)
    : m_filter(filter), m_switches(switches)
{
    KeInitializeEvent(&m_stop, NotificationEvent, FALSE);
    KeInitializeEvent(&m_done, NotificationEvent, FALSE);
    // m_running stays false with no switches or when the thread does not start, and Finish then
    // has nothing to wait for. In the second case AllMade is false.
    m_running = !m_switches.empty() && NtSimStartThread("switches", Run, this);
}

PlaySwitcher::~PlaySwitcher()
{
    Finish();
}

// Safe to call twice: the second call, such as the destructor's, skips the wait and returns the
// same report.
std::vector<std::string> PlaySwitcher::Finish()
{
    if (m_running) {
        KeSetEvent(&m_stop, 0, FALSE);
        KeWaitForSingleObject(&m_done, Executive, KernelMode, FALSE, nullptr);
        m_running = false;
    }
    return m_report;
}

VOID PlaySwitcher::Run(PVOID context)
{
    auto* self = static_cast<PlaySwitcher*>(context);
    const ULONGLONG start = KeQueryInterruptTime();
    for (const PlaySwitch& s : self->m_switches) {
        // Due times count from the thread's start, not from the previous switch, so a slow change
        // does not push later ones back. 1.5 s is 15000000 units of 100 ns.
        const ULONGLONG due = start + static_cast<ULONGLONG>(s.seconds * 1e7);
        const ULONGLONG now = KeQueryInterruptTime();
        if (due > now) {
            LARGE_INTEGER wait;
            // A negative timeout is relative. Any result but a timeout means stop was signalled,
            // and the remaining switches are dropped.
            wait.QuadPart = -static_cast<LONGLONG>(due - now);
            if (KeWaitForSingleObject(&self->m_stop, Executive, KernelMode, FALSE, &wait) != STATUS_TIMEOUT)
                break;
        }
        std::string error;
        char when[32];
        // Reports the time the change is really made, which may be later than the one asked for.
        std::snprintf(when, sizeof(when), "at %.2f s: ", (KeQueryInterruptTime() - start) / 1e7);
        if (SetFilterProperty(self->m_filter, s.name, s.value, &error)) {
            ++self->m_made;
            self->m_report.push_back(when + s.name + " " + s.value);
        } else {
            ++self->m_failed;
            self->m_report.push_back(when + error);
        }
    }
    // Must stay the last use of self, since Finish may return and the object be destroyed once
    // this is set.
    KeSetEvent(&self->m_done, 0, FALSE);
}

}  // namespace kx::sim
