/*
 * Surrounds the device access with a test application: language lookups answered from a map, a
 * main handler that logs requests and keeps two playing flags, and a fixture that prepares the
 * simulated desktop. SetUp makes the folders, publishes the services and installs both fakes
 * before a test calls Start; TearDown ends the device access before it takes them away. The
 * handler's log has no lock, while PostPropertyChanged, which may come from any thread, fills a
 * locked list of its own.
 */
#include "support/AppTestSupport.h"

#include "win32/sim.h"
#include "win32/windows.h"

namespace kx::apptest {

std::u16string FakeAppServices::TranslateText(const std::u16string& text)
{
    // Only a text that begins with ml_ is looked up; a key with no entry, or an empty one, comes
    // back unchanged.
    if (text.rfind(u"ml_", 0) != 0)
        return text;
    const std::u16string found = GetLanguageText(text);
    return found.empty() ? text : found;
}

std::u16string FakeAppServices::GetLanguageText(const std::u16string& key)
{
    auto found = language.find(key);
    return found != language.end() ? found->second : std::u16string();
}

std::u16string FakeAppServices::FindLanguageKey(const std::u16string& text)
{
    for (const auto& [key, value] : language) {
        // When several keys share a value, the lowest key wins, since the map is sorted.
        if (value == text)
            return key;
    }
    return {};
}

void CRecordingMainHandler::OnPropertyChanged(const std::u16string& name, int changed)
{
    log.push_back("OnPropertyChanged " + Narrow(name) + " " + std::to_string(changed));
}

void CRecordingMainHandler::PostPropertyChanged(const std::u16string& endpoint, const std::u16string& key)
{
    std::lock_guard<std::mutex> hold(m_postedLock);
    m_posted.push_back({GetCurrentThreadId(), Narrow(endpoint) + "." + Narrow(key)});
}

std::vector<CRecordingMainHandler::PostedReport> CRecordingMainHandler::TakePosted()
{
    std::lock_guard<std::mutex> hold(m_postedLock);
    std::vector<PostedReport> taken;
    // Swapping under the lock empties the list in the same step, so no report is lost or taken
    // twice.
    taken.swap(m_posted);
    return taken;
}

void CRecordingMainHandler::ShowEndpointPanel(const std::u16string& name, int flag)
{
    if (onShowPanel)
        onShowPanel(name);
    log.push_back("ShowEndpointPanel " + Narrow(name) + " " + std::to_string(flag));
}

void CRecordingMainHandler::MarkStopped()
{
    playing = FALSE;
    sequence = FALSE;
    markedOnThread = GetCurrentThreadId();
    log.push_back("MarkStopped");
}

int CRecordingMainHandler::SelectChannel(int code)
{
    log.push_back("SelectChannel " + std::to_string(code));
    playing = TRUE;
    sequence = FALSE;
    return 1;
}

int CRecordingMainHandler::PlaySequence(std::vector<int> codes)
{
    // A refused sequence leaves no log entry. A single tone from SelectChannel does not block one,
    // because it leaves sequence FALSE.
    if (sequence || codes.empty())
        return 0;
    std::string entry = "PlaySequence";
    for (int code : codes)
        entry += " " + std::to_string(code);
    log.push_back(entry);
    playing = TRUE;
    sequence = TRUE;
    return 1;
}

int CRecordingMainHandler::Stop(int wait)
{
    log.push_back("Stop " + std::to_string(wait));
    playing = FALSE;
    sequence = FALSE;
    return 0;
}

void DeviceAccessTest::SetUp()
{
    kx::win32::SetClockMode(kx::win32::ClockMode::Simulated);
    kx::win32::SetRegistryFile("");
    kx::win32::SetProgramPath(u"C:\\Program Files\\Mornvale\\Mornvale.exe");
    // CreateDirectoryW makes one level at a time, so each parent must come before its child.
    CreateDirectoryW(u"C:\\Program Files", nullptr);
    CreateDirectoryW(kExeFolder, nullptr);
    CreateDirectoryW(u"C:\\Users", nullptr);
    CreateDirectoryW(u"C:\\Users\\u", nullptr);
    CreateDirectoryW(u"C:\\Users\\u\\AppData", nullptr);
    CreateDirectoryW(u"C:\\Users\\u\\AppData\\Roaming", nullptr);
    CreateDirectoryW(kDataFolder, nullptr);
    SetAppServices(&services);
    config.Install();
    hid.Install();
}

void DeviceAccessTest::TearDown()
{
    // Ended first, while the library modules and the services are still in place.
    Stop();
    config.Uninstall();
    hid.Uninstall();
    SetAppServices(nullptr);
    kx::win32::SetClockMode(kx::win32::ClockMode::Real);
}

CDriverInstance& DeviceAccessTest::Start()
{
    Stop();
    driver = static_cast<CDriverInstance*>(CDriverInstance::Instance());
    return *driver;
}

CDriverInstance& DeviceAccessTest::StartWithDevices()
{
    Start();
    driver->RefreshDeviceList();
    config.ClearCalls();
    return *driver;
}

void DeviceAccessTest::Stop()
{
    if (driver != nullptr)
        driver->Release();
    driver = nullptr;
}

void ToggleButtonLikeTheApplication(HidButtonRecord* record, HidNotifyFunction notify)
{
    IDriverInstance* d = CDriverInstance::Instance();
    int type = 0, flow = 0, state = 0;
    std::u16string name;
    d->GetHidButtonAction(*record, &type, &flow, &name);
    // The new state goes into the record before notify is called, because FakeNotify reads it from
    // there.
    d->ToggleBooleanProperty(type, flow, name, &state, 1);
    record->state = state;
    if (notify != nullptr)
        notify(record, 0);
}

LONG ReadInteger(IDriverInstance& driver, const std::u16string& name, int* result)
{
    // Comes back unchanged if GetProperty writes nothing, so a failed read is not mistaken for 0.
    LONG value = -12345;
    const int r = driver.GetProperty(name, &value, kValueInteger1, 0, nullptr, 0, 0, 0, 0);
    if (result != nullptr)
        *result = r;
    return value;
}

}  // namespace kx::apptest
