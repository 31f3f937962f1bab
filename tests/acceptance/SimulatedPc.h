// The two programs of the walk-through and what they leave on disk: a
// `kelvanex-sim serve` on a fresh state folder and `mornvale` on a copy of
// the built PC folder, started and stopped as processes; kelvanex-sim's
// commands against the service; the hive read with the platform's reader;
// the panel's files in the user's data folder.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kx::acceptance {

struct Programs {
    std::string sim;       // kelvanex-sim
    std::string mornvale;  // the panel's launcher
    std::string pc;        // the built PC folder (its program folder laid out)
};

struct CommandResult {
    int exitCode = -1;
    std::string out;
};

// A value found in the hive: its key's path and its name, its bytes.
struct HiveValue {
    std::string key;
    uint32_t type = 0;
    std::vector<uint8_t> data;
    // The first (up to) four bytes, little-endian.
    int32_t Integer() const;
    // The 32-bit word at that index; 0 past the end.
    int32_t Word(size_t index) const;
};

class CSimulatedPc {
public:
    // Everything lives below `folder` (emptied first).
    CSimulatedPc(Programs programs, std::string folder);
    ~CSimulatedPc();
    CSimulatedPc(const CSimulatedPc&) = delete;
    CSimulatedPc& operator=(const CSimulatedPc&) = delete;

    // Copies the PC folder and writes the panel's settings (no welcome box).
    bool LayOut(std::string* error);
    // Starts serve with the stereo headset and waits until it answers.
    bool StartServe(std::string* error);
    bool StopServe();
    // Starts the panel on the PC folder with its test socket (on the X
    // display when `display`).
    bool StartPanel(bool display, std::string* error);
    // Waits (at most timeoutMs) for the panel to exit on its own; true when
    // it did with exit code 0. Kills it when it does not.
    bool WaitPanelExit(int timeoutMs, std::string* error);
    bool PanelRunning();

    // kelvanex-sim with these arguments against this service.
    CommandResult Sim(const std::vector<std::string>& arguments) const;

    // Starts recording the headphones' wire to a WAV file (the service
    // writes what the headset receives), or stops it with an empty path.
    bool RecordWire(const std::string& path);

    // Every value of that name, or that name followed by a decimal index, in
    // the state folder's hive (read from disk now); empty when none or the
    // hive does not load.
    std::vector<HiveValue> HiveValues(const std::string& name) const;

    // A file of the panel's data folder (C:\Users\User\AppData\Roaming\Mornvale\).
    std::string DataFile(const std::string& relative) const;
    std::string TestSocket() const { return m_folder + "/panel.sock"; }
    const std::string& Folder() const { return m_folder; }
    std::string PanelLog() const;

private:
    Programs m_programs;
    std::string m_folder;
    pid_t m_serve = -1;
    pid_t m_panel = -1;
};

}  // namespace kx::acceptance
