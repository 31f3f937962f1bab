// Device interfaces: registration, enabling, notices and opening.
#include "io_internal.h"

#include "nt/devif.h"
#include "nt/ke.h"
#include "nt/pnp.h"
#include "nt/rtl.h"

#include "base/wformat.h"
#include "base/wstring.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

namespace {

struct InterfaceRecord {
    PDEVICE_OBJECT physicalDevice = nullptr;
    GUID classGuid = {};
    std::u16string reference;
    std::u16string link;
    bool enabled = false;
    uint64_t enabledOrder = 0;
};

struct Interfaces {
    std::mutex lock;
    std::vector<InterfaceRecord> records;
    uint64_t nextOrder = 1;
    std::vector<std::weak_ptr<kx::nt::DeviceInterfaceWatch::State>> watches;
};

Interfaces& All()
{
    static Interfaces* all = new Interfaces();
    return *all;
}

std::u16string GuidText(const GUID& g)
{
    char text[40];
    kx::FormatNarrow(text, sizeof(text), "{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                 static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                 g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return kx::Utf8ToWide(text);
}

bool SameLink(const std::u16string& a, const std::u16string& b)
{
    return a.size() == b.size() && kx::WideCompareInsensitive(a.c_str(), b.c_str()) == 0;
}

}  // namespace

struct kx::nt::DeviceInterfaceWatch::State {
    GUID classGuid = {};
    std::mutex lock;
    std::deque<DeviceInterfaceNotice> notices;
    KEVENT ready;
};

namespace {

// Called with All().lock held.
void Post(Interfaces& all, const InterfaceRecord& record, bool arrival)
{
    for (auto it = all.watches.begin(); it != all.watches.end();) {
        auto watch = it->lock();
        if (!watch) {
            it = all.watches.erase(it);
            continue;
        }
        ++it;
        if (watch->classGuid != record.classGuid)
            continue;
        {
            std::lock_guard<std::mutex> lock(watch->lock);
            watch->notices.push_back({arrival, record.classGuid, record.link});
        }
        KeSetEvent(&watch->ready, IO_NO_INCREMENT, FALSE);
    }
}

}  // namespace

NTSTATUS IoRegisterDeviceInterface(PDEVICE_OBJECT PhysicalDeviceObject, const GUID* InterfaceClassGuid,
                                   PUNICODE_STRING ReferenceString, PUNICODE_STRING SymbolicLinkName)
{
    if (InterfaceClassGuid == nullptr || SymbolicLinkName == nullptr)
        return STATUS_INVALID_PARAMETER;
    if (KeGetCurrentIrql() != PASSIVE_LEVEL) {
        NtVerifierReportViolation(NtViolationIrql, "IoRegisterDeviceInterface", "needs PASSIVE_LEVEL");
        return STATUS_INVALID_DEVICE_STATE;
    }
    kx::nt::PnpDevice* device = kx::nt::PnpFindDevice(PhysicalDeviceObject);
    if (device == nullptr)
        return STATUS_INVALID_DEVICE_REQUEST;
    std::u16string reference = kx::nt::detail::ToWide(ReferenceString);
    if (reference.find(u'\\') != std::u16string::npos || reference.find(u'/') != std::u16string::npos)
        return STATUS_INVALID_DEVICE_REQUEST;

    std::u16string instance = kx::nt::PnpInstanceId(device);
    for (char16_t& c : instance)
        if (c == u'\\')
            c = u'#';
    std::u16string link = u"\\??\\" + instance + u"#" + GuidText(*InterfaceClassGuid);
    if (!reference.empty())
        link += u"\\" + reference;

    {
        Interfaces& all = All();
        std::lock_guard<std::mutex> lock(all.lock);
        bool known = false;
        for (const InterfaceRecord& r : all.records)
            known = known || SameLink(r.link, link);
        if (!known)
            all.records.push_back({PhysicalDeviceObject, *InterfaceClassGuid, reference, link, false, 0});
    }
    if (!RtlCreateUnicodeString(SymbolicLinkName, link.c_str()))
        return STATUS_INSUFFICIENT_RESOURCES;
    return STATUS_SUCCESS;
}

NTSTATUS IoSetDeviceInterfaceState(PUNICODE_STRING SymbolicLinkName, BOOLEAN Enable)
{
    if (SymbolicLinkName == nullptr)
        return STATUS_INVALID_PARAMETER;
    std::u16string link = kx::nt::detail::ToWide(SymbolicLinkName);
    Interfaces& all = All();
    std::lock_guard<std::mutex> lock(all.lock);
    for (InterfaceRecord& r : all.records) {
        if (!SameLink(r.link, link))
            continue;
        if (Enable) {
            if (r.enabled)
                return STATUS_SUCCESS;
            r.enabled = true;
            r.enabledOrder = all.nextOrder++;
            Post(all, r, true);
            return STATUS_SUCCESS;
        }
        if (!r.enabled)
            return STATUS_OBJECT_NAME_NOT_FOUND;
        r.enabled = false;
        Post(all, r, false);
        return STATUS_SUCCESS;
    }
    return STATUS_OBJECT_NAME_NOT_FOUND;
}

namespace kx::nt {

std::vector<std::u16string> DeviceInterfaceList(const GUID& classGuid)
{
    Interfaces& all = All();
    std::lock_guard<std::mutex> lock(all.lock);
    std::vector<const InterfaceRecord*> enabled;
    for (const InterfaceRecord& r : all.records)
        if (r.enabled && r.classGuid == classGuid)
            enabled.push_back(&r);
    std::sort(enabled.begin(), enabled.end(),
              [](const InterfaceRecord* a, const InterfaceRecord* b) { return a->enabledOrder < b->enabledOrder; });
    std::vector<std::u16string> links;
    for (const InterfaceRecord* r : enabled)
        links.push_back(r->link);
    return links;
}

DeviceInterfaceWatch::DeviceInterfaceWatch(const GUID& classGuid) : m_state(std::make_shared<State>())
{
    m_state->classGuid = classGuid;
    KeInitializeEvent(&m_state->ready, NotificationEvent, FALSE);
    Interfaces& all = All();
    std::lock_guard<std::mutex> lock(all.lock);
    all.watches.push_back(m_state);
}

DeviceInterfaceWatch::~DeviceInterfaceWatch()
{
    Interfaces& all = All();
    std::lock_guard<std::mutex> lock(all.lock);
    for (auto it = all.watches.begin(); it != all.watches.end(); ++it) {
        if (it->lock() == m_state) {
            all.watches.erase(it);
            break;
        }
    }
}

size_t DeviceInterfaceWatch::Pending() const
{
    std::lock_guard<std::mutex> lock(m_state->lock);
    return m_state->notices.size();
}

NTSTATUS DeviceInterfaceWatch::Wait(DeviceInterfaceNotice* notice, PLARGE_INTEGER timeout)
{
    // One absolute deadline, so wake-ups without a notice do not extend it.
    LARGE_INTEGER deadline;
    PLARGE_INTEGER until = nullptr;
    if (timeout) {
        deadline = *timeout;
        if (deadline.QuadPart < 0) {
            LARGE_INTEGER now;
            KeQuerySystemTime(&now);
            deadline.QuadPart = now.QuadPart - deadline.QuadPart;
        }
        until = &deadline;
    }
    while (true) {
        {
            // The event is cleared under the lock, so a notice posted after
            // this check sets it again before the wait.
            std::lock_guard<std::mutex> lock(m_state->lock);
            if (!m_state->notices.empty()) {
                *notice = m_state->notices.front();
                m_state->notices.pop_front();
                return STATUS_SUCCESS;
            }
            KeClearEvent(&m_state->ready);
        }
        if (KeWaitForSingleObject(&m_state->ready, Executive, KernelMode, FALSE, until) == STATUS_TIMEOUT)
            return STATUS_TIMEOUT;
    }
}

NTSTATUS DeviceInterfaceOpen(const std::u16string& symbolicLink, ACCESS_MASK access, IoFile* file)
{
    PDEVICE_OBJECT device = nullptr;
    std::u16string fileName;
    {
        Interfaces& all = All();
        std::lock_guard<std::mutex> lock(all.lock);
        for (const InterfaceRecord& r : all.records) {
            if (r.enabled && SameLink(r.link, symbolicLink)) {
                device = r.physicalDevice;
                if (!r.reference.empty())
                    fileName = u"\\" + r.reference;
                break;
            }
        }
        if (device != nullptr)
            ObReferenceObject(device);
    }
    if (device == nullptr)
        return STATUS_OBJECT_NAME_NOT_FOUND;
    UNICODE_STRING name;
    detail::FillUnicodeString(&name, fileName);
    NTSTATUS status = IoOpenFileOnDevice(device, &name, nullptr, access, file);
    ObDereferenceObject(device);
    return status;
}

VOID DeviceInterfaceReset()
{
    Interfaces& all = All();
    std::lock_guard<std::mutex> lock(all.lock);
    all.records.clear();
}

VOID DeviceInterfaceDisableAll(PDEVICE_OBJECT physicalDevice, bool forget)
{
    Interfaces& all = All();
    std::lock_guard<std::mutex> lock(all.lock);
    for (InterfaceRecord& r : all.records) {
        if (r.physicalDevice == physicalDevice && r.enabled) {
            r.enabled = false;
            Post(all, r, false);
        }
    }
    if (forget) {
        std::erase_if(all.records, [&](const InterfaceRecord& r) { return r.physicalDevice == physicalDevice; });
    }
}

}  // namespace kx::nt
