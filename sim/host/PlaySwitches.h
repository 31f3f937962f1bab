// Effect values changed while a WAV plays: `kelvanex-sim play ... --switch
// T:NAME=VALUE[,T:NAME=VALUE...]` sets each NAME (any property `set` takes
// on the played filter, effect values by name among them) to VALUE T
// seconds after the stream starts, as a panel would mid-song. Each change
// is also stored, as `set` stores it.
#pragma once

#include "nt/ntddk.h"

#include <string>
#include <vector>

namespace kx::sim {

struct PlaySwitch {
    double seconds;
    std::string name;
    std::string value;
};

// The switches of `text`, their times ascending; false and a one-line
// reason otherwise.
bool ParsePlaySwitches(const std::string& text, std::vector<PlaySwitch>* switches, std::string* error);

// Makes the switches on a thread of its own, timed from its construction;
// the destructor stops it (switches not reached by then are not made).
class PlaySwitcher {
public:
    PlaySwitcher(const std::string& filter, const std::vector<PlaySwitch>& switches);
    ~PlaySwitcher();
    PlaySwitcher(const PlaySwitcher&) = delete;
    PlaySwitcher& operator=(const PlaySwitcher&) = delete;

    // Stops the thread; then one line per switch made: "at T s: NAME VALUE"
    // or the reason it was refused.
    std::vector<std::string> Finish();
    bool AllMade() const { return m_failed == 0 && m_made == m_switches.size(); }

private:
    static VOID Run(PVOID context);

    std::string m_filter;
    std::vector<PlaySwitch> m_switches;
    std::vector<std::string> m_report;
    size_t m_made = 0;
    size_t m_failed = 0;
    KEVENT m_stop;
    KEVENT m_done;
    bool m_running = false;
};

}  // namespace kx::sim
