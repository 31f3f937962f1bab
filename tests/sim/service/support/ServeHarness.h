// A kelvanex-sim serve of this test process (its own socket and state
// folder), the two libraries loaded as the panel loads them, the events
// the configuration library reports, and kelvanex-sim's commands.
#pragma once

#include "orvancfg/OrvancfgApi.h"
#include "tdhid/TdhidApi.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kx::test {

struct Orvancfg {
    decltype(&::ConfLibInitWithGUID) ConfLibInitWithGUID;
    decltype(&::ConfLibUnInit) ConfLibUnInit;
    decltype(&::RegisterCallbackFunction) RegisterCallbackFunction;
    decltype(&::CreateDeviceList) CreateDeviceList;
    decltype(&::GetDeviceCount) GetDeviceCount;
    decltype(&::GetDeviceById) GetDeviceById;
    decltype(&::PropertyControl) PropertyControl;
    decltype(&::PlayTestSound) PlayTestSound;
    decltype(&::StopTestSound) StopTestSound;
    decltype(&::CloseTestSound) CloseTestSound;
    decltype(&::RunListen2Device) RunListen2Device;
    decltype(&::StopListen2Device) StopListen2Device;
    decltype(&::ShowAsioPanel) ShowAsioPanel;
};

struct Tdhid {
    decltype(&::StartDevice) StartDevice;
    decltype(&::CloseDevice) CloseDevice;
    decltype(&::GetButtonDescription) GetButtonDescription;
    decltype(&::GetCallBack) GetCallBack;
};

// The libraries, loaded once per process with dlopen.
const Orvancfg& OrvancfgLibrary();
const Tdhid& TdhidLibrary();

struct Event {
    OrvancfgDeviceKey key;
    ULONG type;
    ULONG kind;
};

// The configuration library's events, as its callback delivers them.
class EventLog {
public:
    static void Callback(void* context, const OrvancfgDeviceKey* key, ULONG type, ULONG kind);
    void Clear();
    // Waits (at most timeoutMs) for an event that matches.
    bool WaitFor(const std::function<bool(const Event&)>& match, int timeoutMs = 20000);
    std::vector<Event> All();

private:
    std::mutex m_lock;
    std::condition_variable m_added;
    std::vector<Event> m_events;
};

struct CommandRun {
    int exitCode = -1;
    std::string out, err;
};

class ServeHarness {
public:
    // A fresh state folder and socket path for this process.
    explicit ServeHarness(const std::string& name);
    ~ServeHarness();

    // Starts serve with the headsets and waits until it answers.
    bool Start(const std::vector<std::string>& headsets);
    // Stops serve (SIGTERM) and waits for it; its exit code, -1 when it had to be killed.
    int Stop();
    // Stops and starts again on the same state folder.
    bool Restart();
    // Kills serve (SIGKILL: nothing is saved on the way out) and starts it again.
    bool KillAndRestart();
    // kelvanex-sim with these arguments, against this serve.
    CommandRun Command(const std::string& arguments) const;

    const std::string& StateFolder() const { return m_state; }
    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder, m_state, m_socket, m_log;
    std::vector<std::string> m_headsets;
    pid_t m_pid = -1;
};

// The configuration library's view of one endpoint.
struct EndpointKeys {
    std::vector<OrvancfgDeviceKey> render, capture;
};
bool ReadEndpoints(EndpointKeys* keys);

// PropertyControl with the panel's 1024-byte buffers: a GET's answer as
// UTF-8 text; a SET of a 32-bit integer, a float or raw bytes.
int GetText(const OrvancfgDeviceKey& key, const char16_t* name, std::string* text, const std::vector<int32_t>& extra = {});
int SetInteger(const OrvancfgDeviceKey& key, const char16_t* name, int32_t value, const std::vector<int32_t>& extra = {});
int SetFloat(const OrvancfgDeviceKey& key, const char16_t* name, float value, const std::vector<int32_t>& extra = {});
int SetBytes(const OrvancfgDeviceKey& key, const char16_t* name, const void* bytes, size_t size,
             const std::vector<int32_t>& extra = {});

}  // namespace kx::test
