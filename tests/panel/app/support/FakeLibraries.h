// Built-in stand-ins of the two run-time libraries the device access loads
// ("Orvancfg.dll" and "TDHID_X64.dll"), registered with the desktop's
// module table: endpoints with scripted property answers, a log of every
// call, entry points that can be left out, and a test sound that can hang.
// Every entry point is safe to call from any thread.
#pragma once

#include "app/ConfigLibrary.h"
#include "app/DeviceRecord.h"
#include "win32/winbase.h"

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace kx::apptest {

// How a written value is kept (and answered as text).
enum class FakeKind { Integer, Float, Text };

// A property answered by code: value and extra are the library's 1024-byte
// buffers (either may be null); the result is what PropertyControl returns.
using FakeProperty = std::function<int(const DeviceKey& key, WCHAR* value, BYTE* extra, bool set)>;

struct FakeEndpoint {
    DeviceKey key{};
    // Answers by name, or by name "#" first extra integer (tried first).
    std::map<std::u16string, std::u16string> values;
};

class FakeConfigLibrary {
public:
    static FakeConfigLibrary& Get();

    // Registers the built-in module (with every entry point not left out)
    // and forgets the previous endpoints, answers and log.
    void Install();
    void Uninstall();
    // Leaves an entry point out of the next Install.
    void LeaveOut(const char* entryPoint);

    // Adds an endpoint (flow from the type) with an identifier and feature
    // list, so the device access accepts it; its id is returned.
    LONG AddEndpoint(LONG type, LONG state, const std::u16string& deviceId = u"usb\\vid_3a11&pid_0001\\s1",
                     const std::u16string& features = u"0,0,0,0,0,0,0,0", LONG flow = -1);
    void SetValue(LONG id, const std::u16string& name, const std::u16string& text);
    void SetValue(LONG id, const std::u16string& name, LONG extra, const std::u16string& text);
    void RemoveValue(LONG id, const std::u16string& name);
    // Unplugs (kStateUnplugged ...) or replugs (kStateActive) an endpoint.
    void SetEndpointState(LONG id, LONG state);
    // The text kept for a name (empty when none).
    std::u16string ValueOf(LONG id, const std::u16string& name);
    void SetKind(const std::u16string& name, FakeKind kind);
    // An empty property gives the name its normal answers back.
    void SetProperty(const std::u16string& name, FakeProperty property);
    // A name that answers this result (0 keeps the normal answer).
    void SetResult(const std::u16string& name, int result);
    void SetCreateDeviceListResult(int result);
    // While set, StopTestSound waits for this event before it answers.
    void HangStopTestSound(HANDLE release);

    // "get <id> <name>[ x<extra>]", "set <id> <name> <value>[ x<extra>]",
    // and the other entry points by name with their arguments.
    std::vector<std::string> Calls();
    // Only the calls that begin with prefix.
    std::vector<std::string> Calls(const std::string& prefix);
    void ClearCalls();

    // ---- The entry points ----------------------------------------------------------------------
    int PropertyControl(DeviceKey key, const WCHAR* name, void** value, void** extra, int set);
    int GetDeviceCount(int flow, ULONG* count);
    int GetDeviceById(int flow, ULONG index, DeviceKey* key);
    int CreateDeviceList();
    void Log(const std::string& call);
    int PlayTestSound(const WCHAR* path, ULONG mask, DeviceKey key);
    int StopTestSound();

private:
    FakeConfigLibrary() = default;
    FakeEndpoint* Find(LONG id);

    std::recursive_mutex m_lock;
    std::vector<FakeEndpoint> m_endpoints;
    std::map<std::u16string, FakeKind> m_kinds;
    std::map<std::u16string, FakeProperty> m_properties;
    std::map<std::u16string, int> m_results;
    std::set<std::string> m_leftOut;
    std::vector<std::string> m_calls;
    int m_createResult = 0;
    HANDLE m_stopHang = nullptr;
};

class FakeHidLibrary {
public:
    static FakeHidLibrary& Get();
    void Install();
    void Uninstall();

    // The buttons GetButtonDescription describes.
    std::vector<HidButtonRecord> buttons;
    int startResult = 0;

    // What StartDevice received, and whether the device runs.
    HidButtonFunction function = nullptr;
    std::u16string vendor, product;
    bool started = false;
    int closes = 0;
    // Every notification the notify function received: {code, state}.
    std::vector<std::pair<LONG, LONG>> notified;

    // A button press from the library's thread: the button function with the record.
    void Press(const HidButtonRecord& record);

    std::mutex lock;

private:
    FakeHidLibrary() = default;
};

// Readable forms for assertions.
std::string Narrow(const std::u16string& text);

}  // namespace kx::apptest
