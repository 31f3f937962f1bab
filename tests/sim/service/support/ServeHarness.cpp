#include "ServeHarness.h"

#include "TempPath.h"
#include "base/wstring.h"
#include "ks/private_sets.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kx::test {

namespace {

constexpr int kStartWaitMs = 60000;  // the test build runs under the sanitizers
constexpr int kStopWaitMs = 60000;

void* Open(const char* path)
{
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        ADD_FAILURE() << "dlopen " << path << ": " << dlerror();
    return handle;
}

template <typename T>
void Resolve(void* handle, const char* name, T* slot)
{
    *slot = handle ? reinterpret_cast<T>(dlsym(handle, name)) : nullptr;
    if (!*slot)
        ADD_FAILURE() << "missing export " << name;
}

std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool Answers(const std::string& socketPath)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return ok;
}

void FillBuffer(std::vector<uint8_t>& buffer, const std::vector<int32_t>& words)
{
    buffer.assign(1024, 0);
    if (!words.empty())
        std::memcpy(buffer.data(), words.data(), std::min<size_t>(words.size() * 4, buffer.size()));
}

int Control(const OrvancfgDeviceKey& key, const char16_t* name, std::vector<uint8_t>& value,
            const std::vector<int32_t>& extra, bool set)
{
    std::vector<uint8_t> extraBuffer;
    FillBuffer(extraBuffer, extra);
    void* v = value.data();
    void* e = extraBuffer.data();
    return OrvancfgLibrary().PropertyControl(key, name, &v, &e, set ? 1 : 0);
}

}  // namespace

const Orvancfg& OrvancfgLibrary()
{
    static const Orvancfg library = [] {
        Orvancfg l{};
        void* h = Open(KX_ORVANCFG_LIBRARY);
        Resolve(h, "ConfLibInitWithGUID", &l.ConfLibInitWithGUID);
        Resolve(h, "ConfLibUnInit", &l.ConfLibUnInit);
        Resolve(h, "RegisterCallbackFunction", &l.RegisterCallbackFunction);
        Resolve(h, "CreateDeviceList", &l.CreateDeviceList);
        Resolve(h, "GetDeviceCount", &l.GetDeviceCount);
        Resolve(h, "GetDeviceById", &l.GetDeviceById);
        Resolve(h, "PropertyControl", &l.PropertyControl);
        Resolve(h, "PlayTestSound", &l.PlayTestSound);
        Resolve(h, "StopTestSound", &l.StopTestSound);
        Resolve(h, "CloseTestSound", &l.CloseTestSound);
        Resolve(h, "RunListen2Device", &l.RunListen2Device);
        Resolve(h, "StopListen2Device", &l.StopListen2Device);
        Resolve(h, "ShowAsioPanel", &l.ShowAsioPanel);
        return l;
    }();
    return library;
}

const Tdhid& TdhidLibrary()
{
    static const Tdhid library = [] {
        Tdhid l{};
        void* h = Open(KX_TDHID_LIBRARY);
        Resolve(h, "StartDevice", &l.StartDevice);
        Resolve(h, "CloseDevice", &l.CloseDevice);
        Resolve(h, "GetButtonDescription", &l.GetButtonDescription);
        Resolve(h, "GetCallBack", &l.GetCallBack);
        return l;
    }();
    return library;
}

void EventLog::Callback(void* context, const OrvancfgDeviceKey* key, ULONG type, ULONG kind)
{
    auto* log = static_cast<EventLog*>(context);
    std::lock_guard guard(log->m_lock);
    log->m_events.push_back({*key, type, kind});
    log->m_added.notify_all();
}

void EventLog::Clear()
{
    std::lock_guard guard(m_lock);
    m_events.clear();
}

bool EventLog::WaitFor(const std::function<bool(const Event&)>& match, int timeoutMs)
{
    std::unique_lock guard(m_lock);
    size_t seen = 0;
    return m_added.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
        for (; seen < m_events.size(); ++seen)
            if (match(m_events[seen]))
                return true;
        return false;
    });
}

std::vector<Event> EventLog::All()
{
    std::lock_guard guard(m_lock);
    return m_events;
}

ServeHarness::ServeHarness(const std::string& name)
{
    m_folder = ProcessTempPath(name).string();
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
    m_state = m_folder + "/state";
    m_socket = m_folder + "/sock";
    m_log = m_folder + "/serve.log";
    // The service, the commands and both libraries of this process use it.
    setenv("KELVANEX_SIM_SOCKET", m_socket.c_str(), 1);
}

ServeHarness::~ServeHarness()
{
    Stop();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

bool ServeHarness::Start(const std::vector<std::string>& headsets)
{
    m_headsets = headsets;
    std::vector<std::string> args = {KX_SIM_BINARY, "serve", "--state", m_state, "--headset"};
    args.insert(args.end(), headsets.begin(), headsets.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, m_log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    const int spawned = posix_spawn(&m_pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
        m_pid = -1;
        return false;
    }
    for (int waited = 0; waited < kStartWaitMs; waited += 50) {
        if (ReadText(m_log).find("serving") != std::string::npos && Answers(m_socket))
            return true;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            ADD_FAILURE() << "serve ended at start:\n" << ReadText(m_log);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "serve did not answer:\n" << ReadText(m_log);
    return false;
}

int ServeHarness::Stop()
{
    if (m_pid <= 0)
        return -1;
    kill(m_pid, SIGTERM);
    int status = 0;
    for (int waited = 0; waited < kStopWaitMs; waited += 50) {
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    ADD_FAILURE() << "serve did not stop:\n" << ReadText(m_log);
    return -1;
}

bool ServeHarness::Restart()
{
    const int code = Stop();
    EXPECT_EQ(code, 0) << "serve's exit:\n" << ReadText(m_log);
    return Start(m_headsets);
}

bool ServeHarness::KillAndRestart()
{
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    return Start(m_headsets);
}

CommandRun ServeHarness::Command(const std::string& arguments) const
{
    const std::string out = m_folder + "/cmd-out.txt";
    const std::string err = m_folder + "/cmd-err.txt";
    const std::string command = std::string(KX_SIM_BINARY) + " " + arguments + " >" + out + " 2>" + err;
    CommandRun run;
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadText(out);
    run.err = ReadText(err);
    return run;
}

bool ReadEndpoints(EndpointKeys* keys)
{
    const Orvancfg& lib = OrvancfgLibrary();
    if (lib.CreateDeviceList() != 0)
        return false;
    keys->render.clear();
    keys->capture.clear();
    for (int flow = 0; flow < 2; ++flow) {
        ULONG count = 0;
        if (lib.GetDeviceCount(flow, &count) != 0)
            return false;
        for (ULONG i = 0; i < count; ++i) {
            OrvancfgDeviceKey key{};
            if (lib.GetDeviceById(flow, i, &key) != 0)
                return false;
            (flow ? keys->capture : keys->render).push_back(key);
        }
    }
    return true;
}

int GetText(const OrvancfgDeviceKey& key, const char16_t* name, std::string* text, const std::vector<int32_t>& extra)
{
    std::vector<uint8_t> value(1024, 0);
    const int result = Control(key, name, value, extra, false);
    // The answer is terminated within the buffer.
    const auto* units = reinterpret_cast<const char16_t*>(value.data());
    size_t n = 0;
    while (n < 512 && units[n])
        ++n;
    EXPECT_LT(n, 512u) << "an unterminated answer";
    *text = kx::WideToUtf8(std::u16string(units, n));
    return result;
}

int SetInteger(const OrvancfgDeviceKey& key, const char16_t* name, int32_t value, const std::vector<int32_t>& extra)
{
    return SetBytes(key, name, &value, sizeof(value), extra);
}

int SetFloat(const OrvancfgDeviceKey& key, const char16_t* name, float value, const std::vector<int32_t>& extra)
{
    return SetBytes(key, name, &value, sizeof(value), extra);
}

int SetBytes(const OrvancfgDeviceKey& key, const char16_t* name, const void* bytes, size_t size,
             const std::vector<int32_t>& extra)
{
    std::vector<uint8_t> value(1024, 0);
    std::memcpy(value.data(), bytes, std::min<size_t>(size, value.size()));
    return Control(key, name, value, extra, true);
}

}  // namespace kx::test
