/*
 * Registers two library modules whose entry points are free functions working on one shared object
 * per library. Tests script the objects; the program's calls arrive through the Fake functions.
 * PropertyControl logs each call and answers from the first source that applies: a fixed result, a
 * property function, then the endpoint's text values. Install clears the earlier script, so
 * endpoints and answers are set after it, while LeaveOut comes before it. The configuration side
 * has a recursive lock, so a property function may call back into the object; the HID side has a
 * plain mutex, which must be free when the button function runs.
 */
#include "support/FakeLibraries.h"

#include "app/EndpointNames.h"
#include "base/wstring.h"
#include "win32/sim.h"

#include <algorithm>
#include <cstring>

namespace kx::apptest {

namespace {

// The HRESULT form of Win32 error 0x490 (1168, element not found). The cast makes it a negative
// int, so the usual check for a result below 0 sees a failure.
constexpr int kNotFound = static_cast<int>(0x80070490u);

// Copies the bytes because the buffer may not be aligned for a LONG. Null reads as 0, so a missing
// extra and an extra of 0 select the same stored value.
LONG FirstInteger(const void* extra)
{
    LONG v = 0;
    if (extra != nullptr)
        std::memcpy(&v, extra, sizeof(v));
    return v;
}

std::u16string Decimal(long long v) { return kx::Utf8ToWide(std::to_string(v)); }

// ---- The configuration library's exports ------------------------------------------------------

FakeConfigLibrary& L() { return FakeConfigLibrary::Get(); }

int FakeConfLibInit()
{
    L().Log("ConfLibInit");
    return 0;
}
int FakeConfLibInitWithGUID(const GUID* guid)
{
    // Only the first field of the GUID is logged, in decimal; a null GUID shows as 0.
    L().Log("ConfLibInitWithGUID " + std::to_string(guid != nullptr ? guid->Data1 : 0));
    return 0;
}
int FakeConfLibUnInit()
{
    L().Log("ConfLibUnInit");
    return 0;
}
// The event function is not kept, so this fake never raises an event; the log tells only whether a
// context was given.
int FakeRegisterCallbackFunction(ConfigEventFunction, void* context)
{
    L().Log(context == nullptr ? "RegisterCallbackFunction" : "RegisterCallbackFunction context");
    return 0;
}
int FakeCreateDeviceList() { return L().CreateDeviceList(); }
int FakeGetDeviceCount(int flow, ULONG* count) { return L().GetDeviceCount(flow, count); }
int FakeGetDeviceById(int flow, ULONG index, DeviceKey* key) { return L().GetDeviceById(flow, index, key); }
int FakePropertyControl(DeviceKey key, const WCHAR* name, void** value, void** extra, int set)
{
    return L().PropertyControl(key, name, value, extra, set);
}
int FakePlayTestSound(const WCHAR* path, ULONG mask, DeviceKey key, int) { return L().PlayTestSound(path, mask, key); }
int FakeStopTestSound(void*, int) { return L().StopTestSound(); }
int FakeCloseTestSound(void*, int)
{
    L().Log("CloseTestSound");
    return 0;
}
int FakeShowAsioPanel(const GUID* guid)
{
    L().Log("ShowAsioPanel " + std::to_string(guid->Data1));
    return 0;
}
int FakeRunListen2Device(DeviceKey key)
{
    L().Log("RunListen2Device " + std::to_string(key.id));
    return 0;
}
int FakeStopListen2Device(DeviceKey key)
{
    L().Log("StopListen2Device " + std::to_string(key.id));
    return 0;
}

// Drops the function's signature, so whoever looks the export up must cast it back to exactly the
// same type before calling.
template <typename Fn>
kx::win32::BuiltinExport Export(const char* name, Fn fn)
{
    return {name, reinterpret_cast<FARPROC>(fn)};
}

// ---- The HID library's exports ------------------------------------------------------------------

FakeHidLibrary& H() { return FakeHidLibrary::Get(); }

// Keeps code and state by value, so the entry stays valid after the caller's record is gone.
void FakeNotify(HidButtonRecord* record, int)
{
    std::lock_guard<std::mutex> guard(H().lock);
    H().notified.emplace_back(record->code, record->state);
}
// The function and names are kept even when startResult makes the start fail; only started tells
// the two cases apart. Both names must be non-null, since they are assigned to strings.
int FakeStartDevice(HidButtonFunction function, const WCHAR* vendor, const WCHAR* product)
{
    std::lock_guard<std::mutex> guard(H().lock);
    H().function = function;
    H().vendor = vendor;
    H().product = product;
    H().started = H().startResult == 0;
    return H().startResult;
}
int FakeCloseDevice()
{
    std::lock_guard<std::mutex> guard(H().lock);
    ++H().closes;
    H().started = false;
    return 0;
}
int FakeGetButtonDescription(HidButtonRecord* records, ULONG* bytes)
{
    std::lock_guard<std::mutex> guard(H().lock);
    const ULONG needed = static_cast<ULONG>(H().buttons.size() * sizeof(HidButtonRecord));
    // A null buffer asks for the size: the byte count is filled in although the result is an error
    // code, so a caller has to use the count despite the result.
    if (records == nullptr) {
        *bytes = needed;
        return static_cast<int>(E_INVALIDARG);
    }
    // Copies no more than the caller's byte count allows and leaves that count as it was.
    std::memcpy(records, H().buttons.data(), std::min(needed, *bytes));
    return 0;
}
int FakeGetCallBack(HidNotifyFunction* notify)
{
    *notify = FakeNotify;
    return 0;
}

}  // namespace

std::string Narrow(const std::u16string& text) { return kx::WideToUtf8(text); }

// ---- FakeConfigLibrary ----------------------------------------------------------------------------------

FakeConfigLibrary& FakeConfigLibrary::Get()
{
    // Created on first use and never deleted, so a call made late in the program's exit still
    // finds a live object.
    static FakeConfigLibrary* library = new FakeConfigLibrary;
    return *library;
}

void FakeConfigLibrary::Install()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const std::vector<kx::win32::BuiltinExport> all = {
        Export("ConfLibInit", FakeConfLibInit),
        Export("ConfLibInitWithGUID", FakeConfLibInitWithGUID),
        Export("GetDeviceById", FakeGetDeviceById),
        Export("PropertyControl", FakePropertyControl),
        Export("RegisterCallbackFunction", FakeRegisterCallbackFunction),
        Export("GetDeviceCount", FakeGetDeviceCount),
        Export("CreateDeviceList", FakeCreateDeviceList),
        Export("PlayTestSound", FakePlayTestSound),
        Export("StopTestSound", FakeStopTestSound),
        Export("CloseTestSound", FakeCloseTestSound),
        Export("ShowAsioPanel", FakeShowAsioPanel),
        Export("StopListen2Device", FakeStopListen2Device),
        Export("RunListen2Device", FakeRunListen2Device),
        Export("ConfLibUnInit", FakeConfLibUnInit),
    };
    std::vector<kx::win32::BuiltinExport> exports;
    // A name given to LeaveOut is missing from the module itself, so looking it up fails as with a
    // library that lacks it.
    for (const auto& e : all) {
        if (!m_leftOut.count(e.name))
            exports.push_back(e);
    }
    kx::win32::RegisterBuiltinModule(u"Orvancfg.dll", exports);
    m_endpoints.clear();
    m_kinds.clear();
    m_properties.clear();
    m_results.clear();
    m_calls.clear();
    m_createResult = 0;
    m_stopHang = nullptr;
    // Forgotten once used, so an omission holds for one Install only.
    m_leftOut.clear();
}

void FakeConfigLibrary::Uninstall()
{
    kx::win32::UnregisterBuiltinModule(u"Orvancfg.dll");
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Also drops omissions that no Install has used, so they cannot reach the next test.
    m_leftOut.clear();
}

void FakeConfigLibrary::LeaveOut(const char* entryPoint)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_leftOut.insert(entryPoint);
}

LONG FakeConfigLibrary::AddEndpoint(LONG type, LONG state, const std::u16string& deviceId,
                                    const std::u16string& features, LONG flow)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    FakeEndpoint endpoint;
    // Ids count up from 1 in the order of adding, so 0 never names an endpoint. They stay unique
    // because endpoints are only removed all together, by Install.
    endpoint.key.id = static_cast<LONG>(m_endpoints.size()) + 1;
    endpoint.key.type = type;
    // Any flow of 0 or more is taken as given; the default of -1 derives it, and every type that
    // is not a render type counts as capture.
    endpoint.key.flow = flow >= 0 ? flow : (IsRenderEndpointType(type) ? kRenderFlow : kCaptureFlow);
    endpoint.key.state = state;
    endpoint.values[u"GetDeviceID"] = deviceId;
    endpoint.values[u"GetSupportFeature"] = features;
    m_endpoints.push_back(endpoint);
    return endpoint.key.id;
}

// Takes no lock, so the caller must hold m_lock. The pointer is good only until the next
// AddEndpoint, which may move the elements.
FakeEndpoint* FakeConfigLibrary::Find(LONG id)
{
    for (FakeEndpoint& e : m_endpoints) {
        if (e.key.id == id)
            return &e;
    }
    return nullptr;
}

void FakeConfigLibrary::SetValue(LONG id, const std::u16string& name, const std::u16string& text)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // An unknown id is ignored without a sign, here and in the other setters, so a wrong id shows
    // only in later answers.
    if (FakeEndpoint* e = Find(id))
        e->values[name] = text;
}

void FakeConfigLibrary::SetValue(LONG id, const std::u16string& name, LONG extra, const std::u16string& text)
{
    // For name Vol and extra 3 the key becomes Vol#3, the form PropertyControl looks for before
    // plain Vol.
    SetValue(id, name + u"#" + Decimal(extra), text);
}

void FakeConfigLibrary::SetEndpointState(LONG id, LONG state)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (FakeEndpoint* e = Find(id))
        e->key.state = state;
}

void FakeConfigLibrary::RemoveValue(LONG id, const std::u16string& name)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (FakeEndpoint* e = Find(id))
        e->values.erase(name);
}

std::u16string FakeConfigLibrary::ValueOf(LONG id, const std::u16string& name)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    FakeEndpoint* e = Find(id);
    if (e == nullptr)
        return {};
    // Looks for the exact key only; unlike a read through PropertyControl, Vol#3 does not fall
    // back to Vol here.
    auto found = e->values.find(name);
    return found != e->values.end() ? found->second : std::u16string();
}

void FakeConfigLibrary::SetKind(const std::u16string& name, FakeKind kind)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_kinds[name] = kind;
}

void FakeConfigLibrary::SetProperty(const std::u16string& name, FakeProperty property)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // An empty function is erased, not stored, because PropertyControl would throw when calling
    // it.
    if (!property)
        m_properties.erase(name);
    else
        m_properties[name] = std::move(property);
}

void FakeConfigLibrary::SetResult(const std::u16string& name, int result)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_results[name] = result;
}

void FakeConfigLibrary::SetCreateDeviceListResult(int result)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_createResult = result;
}

void FakeConfigLibrary::HangStopTestSound(HANDLE release)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_stopHang = release;
}

std::vector<std::string> FakeConfigLibrary::Calls()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_calls;
}

std::vector<std::string> FakeConfigLibrary::Calls(const std::string& prefix)
{
    std::vector<std::string> matching;
    // Searches the copy that Calls returns, so other threads can go on logging meanwhile.
    for (const std::string& call : Calls()) {
        if (call.rfind(prefix, 0) == 0)
            matching.push_back(call);
    }
    return matching;
}

void FakeConfigLibrary::ClearCalls()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_calls.clear();
}

void FakeConfigLibrary::Log(const std::string& call)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_calls.push_back(call);
}

int FakeConfigLibrary::CreateDeviceList()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_calls.push_back("CreateDeviceList");
    return m_createResult;
}

// Counts endpoints whatever their state, so an unplugged one stays in the total and in the
// numbering of GetDeviceById.
int FakeConfigLibrary::GetDeviceCount(int flow, ULONG* count)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    *count = static_cast<ULONG>(
        std::count_if(m_endpoints.begin(), m_endpoints.end(), [flow](const FakeEndpoint& e) { return e.key.flow == flow; }));
    return 0;
}

int FakeConfigLibrary::GetDeviceById(int flow, ULONG index, DeviceKey* key)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    ULONG seen = 0;
    for (const FakeEndpoint& e : m_endpoints) {
        if (e.key.flow != flow)
            continue;
        // The index runs over endpoints of this flow only: with render, capture, render added in
        // that order, render index 1 gives the third endpoint.
        if (seen++ == index) {
            *key = e.key;
            return 0;
        }
    }
    return kNotFound;
}

// Reads and writes share this entry. The lock is held to the end, also while a property function
// runs, so such a function must not wait for another thread that calls this library.
int FakeConfigLibrary::PropertyControl(DeviceKey key, const WCHAR* name, void** value, void** extra, int set)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const std::u16string property(name);
    // Both arguments point to the caller's buffer pointer, so null is possible at either level and
    // is treated alike.
    WCHAR* valueBuffer = value != nullptr ? static_cast<WCHAR*>(*value) : nullptr;
    BYTE* extraBuffer = extra != nullptr ? static_cast<BYTE*>(*extra) : nullptr;
    const LONG extraValue = FirstInteger(extraBuffer);
    // A name without a kind is an Integer, so a text or float property needs SetKind before it is
    // written. Reads ignore the kind and always give the stored text.
    const FakeKind kind = m_kinds.count(property) ? m_kinds[property] : FakeKind::Integer;

    std::u16string written;
    if (set && valueBuffer != nullptr) {
        if (kind == FakeKind::Integer)
            written = Decimal(FirstInteger(valueBuffer));
        else if (kind == FakeKind::Float) {
            // The text has six decimals, as std::to_string makes them: 0.5 is kept and logged as
            // 0.500000.
            float f = 0;
            std::memcpy(&f, valueBuffer, sizeof(f));
            written = kx::Utf8ToWide(std::to_string(f));
        } else {
            // A 1024-byte buffer holds 512 characters, so at most 511 are read, leaving one for
            // the terminator.
            written = std::u16string(valueBuffer, kx::WideLengthBounded(valueBuffer, 511));
        }
    }
    std::string call = (set ? "set " : "get ") + std::to_string(key.id) + " " + Narrow(property);
    if (set)
        call += " " + Narrow(written);
    // A read with extra 0 is logged like one without an extra, while a write shows any extra
    // buffer it got: "get 1 Vol", but "set 1 Vol 5 x0".
    if (extraBuffer != nullptr && (set || extraValue != 0))
        call += " x" + std::to_string(extraValue);
    // Logged before any answer is chosen, so calls that fail appear too.
    m_calls.push_back(call);

    // Comes before the property function and the stored values, so a write that gets a nonzero
    // result changes nothing. Zero falls through to them.
    if (m_results.count(property) && m_results[property] != 0)
        return m_results[property];
    // The function replaces the stored values: what is written is not kept unless the function
    // does so, and the endpoint need not exist.
    if (m_properties.count(property))
        return m_properties[property](key, valueBuffer, extraBuffer, set != 0);
    FakeEndpoint* endpoint = Find(key.id);
    if (endpoint == nullptr)
        return kNotFound;
    const std::u16string byExtra = property + u"#" + Decimal(extraValue);
    if (set) {
        if (valueBuffer == nullptr)
            return static_cast<int>(E_INVALIDARG);
        // A write reaches the entry for its extra only if that entry exists. With Vol#2 stored, a
        // write with extra 2 changes Vol#2, while one with extra 3 changes or creates Vol.
        endpoint->values[endpoint->values.count(byExtra) ? byExtra : property] = written;
        return 0;
    }
    auto found = endpoint->values.find(byExtra);
    // No entry for this extra, so the answer shared by all extras is tried.
    if (found == endpoint->values.end())
        found = endpoint->values.find(property);
    if (found == endpoint->values.end())
        return kNotFound;
    // Without a buffer the result alone still tells whether the value exists.
    if (valueBuffer != nullptr) {
        const size_t n = std::min<size_t>(found->second.size(), 511);
        std::memcpy(valueBuffer, found->second.data(), n * sizeof(WCHAR));
        valueBuffer[n] = 0;
    }
    return 0;
}

int FakeConfigLibrary::PlayTestSound(const WCHAR* path, ULONG mask, DeviceKey key)
{
    Log("PlayTestSound " + kx::WideToUtf8(path) + " " + std::to_string(mask) + " " + std::to_string(key.id));
    return 0;
}

int FakeConfigLibrary::StopTestSound()
{
    HANDLE hang;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // Logged before the wait, so a test can see that the call arrived while it still hangs.
        m_calls.push_back("StopTestSound");
        // The handle is copied out so that the wait happens without the lock; holding it would
        // block every other call into this fake until the event is set.
        hang = m_stopHang;
    }
    // Waits in the desktop, so the simulated clock moves on meanwhile.
    if (hang != nullptr)
        WaitForSingleObject(hang, INFINITE);
    return 0;
}

// ---- FakeHidLibrary --------------------------------------------------------------------------------------

FakeHidLibrary& FakeHidLibrary::Get()
{
    static FakeHidLibrary* library = new FakeHidLibrary;
    return *library;
}

// Clears buttons and startResult as well, so a test fills them in after this call.
void FakeHidLibrary::Install()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        buttons.clear();
        startResult = 0;
        function = nullptr;
        vendor.clear();
        product.clear();
        started = false;
        closes = 0;
        notified.clear();
    }
    kx::win32::RegisterBuiltinModule(u"TDHID_X64.dll", {
                                                            Export("StartDevice", FakeStartDevice),
                                                            Export("CloseDevice", FakeCloseDevice),
                                                            Export("GetButtonDescription", FakeGetButtonDescription),
                                                            Export("GetCallBack", FakeGetCallBack),
                                                        });
}

void FakeHidLibrary::Uninstall() { kx::win32::UnregisterBuiltinModule(u"TDHID_X64.dll"); }

// Calls the function with the lock released, because it may report back through FakeNotify, which
// takes the same mutex and would deadlock. Before StartDevice has supplied a function, a press
// does nothing.
void FakeHidLibrary::Press(const HidButtonRecord& record)
{
    HidButtonFunction fn;
    {
        std::lock_guard<std::mutex> guard(lock);
        fn = function;
    }
    // The button function may write the new state into its record, so it gets a copy and the
    // caller's record stays as it was.
    HidButtonRecord copy = record;
    if (fn != nullptr)
        fn(&copy);
}

}  // namespace kx::apptest
