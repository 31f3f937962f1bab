/*
 * Runs the service and the panel as child processes below one folder and reads back what they
 * leave there. The constructor empties the folder and sets the socket variable first, because the
 * children inherit this process's environment. LayOut must come before StartPanel, which is handed
 * the copied PC folder. Spawn sends a child's output to a log file, where StartServe looks for
 * readiness, Sim finds its answer and failure messages get their text.
 */
#include "SimulatedPc.h"

#include "PanelUser.h"
#include "base/wstring.h"
#include "nt/hive.h"
#include "simlink/ClientConnection.h"
#include "simlink/Payload.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace kx::acceptance {

namespace {

// Also the time limit for one command run by Sim.
constexpr int kServeStartMs = 60000;  // the test build runs under the sanitizers
constexpr int kServeStopMs = 60000;
// Starts and ends with a slash because it is put straight between m_folder and a relative name.
constexpr const char* kDataFolder = "/pc/C/Users/User/AppData/Roaming/Mornvale/";

std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

pid_t Spawn(const std::vector<std::string>& arguments, const std::string& log)
{
    // argv needs writable strings, so the arguments are copied; args must not change once its data
    // pointers are taken.
    std::vector<std::string> args = arguments;
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // Appending keeps the output of an earlier run, so a restarted serve adds to the same log.
    // Descriptor 2 then becomes a duplicate of 1, which puts both streams in one file.
    posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

// Waits for the process to end; its exit code, -1 after a signal, -2 when
// it is still running at the deadline.
int WaitExit(pid_t pid, int timeoutMs)
{
    int status = 0;
    int code = -2;
    WaitUntil(
        [&] {
            // WNOHANG makes waitpid answer 0 while the child runs, so the polling goes on. Once it
            // answers the pid, the child is reaped and that pid must not be signalled again.
            if (waitpid(pid, &status, WNOHANG) != pid)
                return false;
            code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        },
        timeoutMs);
    return code;
}

bool SocketAnswers(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The last byte is left out of the copy, so the zeroed address keeps the path terminated.
    std::memcpy(address.sun_path, path.c_str(), std::min(path.size() + 1, sizeof address.sun_path - 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// The name, or the name followed by a decimal index (the driver's
// settings carry their endpoint's and stream's index).
bool NamedAs(const std::u16string& valueName, const std::u16string& name)
{
    // For the name EqGain, both EqGain and EqGain12 match, while EqGainL fails at the L and EqGai
    // is too short.
    if (valueName.size() < name.size() || !kx::nt::Hive::NamesEqual(valueName.substr(0, name.size()), name))
        return false;
    for (size_t i = name.size(); i < valueName.size(); ++i)
        if (valueName[i] < u'0' || valueName[i] > u'9')
            return false;
    return true;
}

void Collect(const kx::nt::Hive::Key& key, const std::string& path, const std::u16string& name,
             std::vector<HiveValue>* found)
{
    // The root's path is empty, so a value V in the root's subkey K is reported as \K\V. A key's
    // own values come before those of its subkeys.
    for (const kx::nt::Hive::Value& value : key.values)
        if (NamedAs(value.name, name))
            found->push_back({path + "\\" + kx::WideToUtf8(value.name), value.type,
                              std::vector<uint8_t>(value.data.begin(), value.data.end())});
    for (const auto& sub : key.subkeys)
        Collect(*sub, path + "\\" + kx::WideToUtf8(sub->name), name, found);
}

}  // namespace

int32_t HiveValue::Integer() const
{
    int32_t v = 0;
    // Shorter data leaves the upper bytes zero: the two bytes 2C 01 give 300 on a little-endian
    // machine.
    std::memcpy(&v, data.data(), std::min(data.size(), sizeof v));
    return v;
}

int32_t HiveValue::Word(size_t index) const
{
    int32_t v = 0;
    // The whole word must fit: in 320 bytes index 79 reads bytes 316 to 319, while index 80 would
    // need 324 and gives 0.
    if (4 * index + 4 <= data.size())
        std::memcpy(&v, &data[4 * index], 4);
    return v;
}

CSimulatedPc::CSimulatedPc(Programs programs, std::string folder)
    : m_programs(std::move(programs)), m_folder(std::move(folder))
{
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
    fs::create_directories(m_folder, ignored);
    // The service, kelvanex-sim's commands and the panel's libraries meet here.
    setenv("KELVANEX_SIM_SOCKET", (m_folder + "/serve.sock").c_str(), 1);
}

CSimulatedPc::~CSimulatedPc()
{
    if (m_panel > 0) {
        kill(m_panel, SIGKILL);
        waitpid(m_panel, nullptr, 0);
    }
    StopServe();
}

bool CSimulatedPc::LayOut(std::string* error)
{
    std::error_code ec;
    fs::copy(m_programs.pc, m_folder + "/pc", fs::copy_options::recursive, ec);
    if (ec) {
        *error = "cannot copy " + m_programs.pc + ": " + ec.message();
        return false;
    }
    fs::create_directories(m_folder + kDataFolder, ec);
    std::ofstream settings(m_folder + kDataFolder + "setting.ini", std::ios::binary);
    settings << "[Setting]\r\nWelcomeMsg=0\r\n";
    return static_cast<bool>(settings);
}

bool CSimulatedPc::StartServe(std::string* error)
{
    const std::string log = m_folder + "/serve.log";
    const std::string socket = m_folder + "/serve.sock";
    // The state folder is not cleared between starts, so a restarted service gets the folder the
    // previous one wrote.
    m_serve = Spawn({m_programs.sim, "serve", "--state", m_folder + "/state", "--headset", "stereo_headset_uac1"}, log);
    if (m_serve < 0) {
        *error = "cannot start " + m_programs.sim;
        return false;
    }
    // After a restart the log still holds "serving" from the run before, so only the connection
    // shows that the new service listens.
    const bool up = WaitUntil(
        [&] { return ReadText(log).find("serving") != std::string::npos && SocketAnswers(socket); }, kServeStartMs);
    if (!up)
        *error = "serve did not answer on " + socket + ":\n" + ReadText(log);
    return up;
}

bool CSimulatedPc::StopServe()
{
    if (m_serve <= 0)
        return true;
    kill(m_serve, SIGTERM);
    int code = WaitExit(m_serve, kServeStopMs);
    // The forced end still reaps the child, but code stays -2 and the stop is reported as failed.
    if (code == -2) {
        kill(m_serve, SIGKILL);
        waitpid(m_serve, nullptr, 0);
    }
    // Forgetting the pid keeps a second stop, or the destructor, from signalling a number the
    // system may have reused.
    m_serve = -1;
    return code == 0;
}

bool CSimulatedPc::StartPanel(bool display, std::string* error)
{
    std::vector<std::string> args = {m_programs.mornvale, "--pc", m_folder + "/pc", "--test-socket", TestSocket()};
    if (display)
        args.push_back("--display");
    // Success means only that the process was started; the caller still has to wait for the test
    // socket, as CPanelUser::Connect does.
    m_panel = Spawn(args, m_folder + "/panel.log");
    if (m_panel < 0)
        *error = "cannot start " + m_programs.mornvale;
    return m_panel > 0;
}

bool CSimulatedPc::PanelRunning()
{
    // waitpid answers 0 only for a child that has not ended.
    return m_panel > 0 && waitpid(m_panel, nullptr, WNOHANG) == 0;
}

bool CSimulatedPc::WaitPanelExit(int timeoutMs, std::string* error)
{
    if (m_panel <= 0)
        return true;
    const int code = WaitExit(m_panel, timeoutMs);
    if (code == -2) {
        kill(m_panel, SIGKILL);
        waitpid(m_panel, nullptr, 0);
        *error = "the panel did not exit within " + std::to_string(timeoutMs) + " ms";
    } else if (code != 0) {
        *error = "the panel exited with " + std::to_string(code) + ":\n" + PanelLog();
    }
    m_panel = -1;
    return code == 0;
}

std::string CSimulatedPc::PanelLog() const { return ReadText(m_folder + "/panel.log"); }

CommandResult CSimulatedPc::Sim(const std::vector<std::string>& arguments) const
{
    std::vector<std::string> args = {m_programs.sim};
    args.insert(args.end(), arguments.begin(), arguments.end());
    const std::string log = m_folder + "/command.log";
    std::error_code ignored;
    // Spawn appends, so without this the result would also hold the previous command's output.
    fs::remove(log, ignored);
    CommandResult result;
    const pid_t pid = Spawn(args, log);
    if (pid > 0)
        result.exitCode = WaitExit(pid, kServeStartMs);
    result.out = ReadText(log);
    return result;
}

bool CSimulatedPc::RecordWire(const std::string& path)
{
    constexpr uint32_t kHeadphones = 1;  // the endpoint `kelvanex-sim endpoints` lists first
    kx::simlink::ClientConnection service(kx::simlink::ClientRole::Command, false);
    kx::simlink::PayloadWriter request;
    request.U32(kHeadphones).Path(path);
    return service.Request(kx::simlink::MessageKind::WireRecord, request.Data()) == 0;
}

std::vector<HiveValue> CSimulatedPc::HiveValues(const std::string& name) const
{
    kx::nt::Hive hive;
    std::vector<HiveValue> found;
    // Held across both the load and the walk through the keys; Collect copies the bytes, so the
    // result does not depend on the hive afterwards.
    std::lock_guard guard(hive.Lock());
    if (hive.Load(m_folder + "/state/hive") != kx::nt::Hive::LoadResult::Ok)
        return found;
    Collect(*hive.Root(), "", kx::Utf8ToWide(name), &found);
    return found;
}

std::string CSimulatedPc::DataFile(const std::string& relative) const
{
    return m_folder + kDataFolder + relative;
}

}  // namespace kx::acceptance
