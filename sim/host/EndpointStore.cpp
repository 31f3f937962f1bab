/*
 * Keeps endpoint ids, per-endpoint values and default choices as registry values in the hive. The
 * EndpointStore methods take m_lock and go through ReadDword and WriteDword, which take the hive's
 * own lock for each access, so m_lock is what makes a sequence of several accesses one step. The
 * order is m_lock first, then the hive's lock. A write saves the hive before it returns. The two
 * text functions work on full paths and use the hive's lock alone.
 */
#include "EndpointStore.h"

#include "nt/hive.h"
#include "nt/zw.h"

#include <cstring>
#include <vector>

namespace kx::sim {

namespace {

using kx::nt::Hive;

// Opens (creating) a key below \Registry\Machine\Software\KELVANEX\Service.
// The caller holds the hive's lock.
std::shared_ptr<Hive::Key> ServiceKey(Hive& hive, const std::vector<std::u16string>& below)
{
    static const char16_t* const kBase[] = {u"Machine", u"Software", u"KELVANEX", u"Service"};
    std::shared_ptr<Hive::Key> key = hive.Root();
    for (const char16_t* part : kBase) {
        key = hive.CreateSubkey(*key, part, false, nullptr);
        if (!key)
            return nullptr;
    }
    for (const std::u16string& part : below) {
        key = hive.CreateSubkey(*key, part, false, nullptr);
        if (!key)
            return nullptr;
    }
    return key;
}

// False for a missing value, another type or a wrong size; *value is then left as it was, so a
// caller can preset a fallback, as EndpointId does with NextEndpointId.
bool ReadDword(Hive& hive, const std::vector<std::u16string>& path, const std::u16string& name, uint32_t* value)
{
    std::lock_guard guard(hive.Lock());
    std::shared_ptr<Hive::Key> key = ServiceKey(hive, path);
    Hive::Value* v = key ? Hive::FindValue(*key, name) : nullptr;
    if (!v || v->type != REG_DWORD || v->data.size() != 4)
        return false;
    std::memcpy(value, v->data.data(), 4);
    return true;
}

// The inner block drops the hive's lock before the save. False can also mean that only the save
// failed, and then the hive already has the new value.
bool WriteDword(Hive& hive, const std::vector<std::u16string>& path, const std::u16string& name, uint32_t value)
{
    {
        std::lock_guard guard(hive.Lock());
        std::shared_ptr<Hive::Key> key = ServiceKey(hive, path);
        if (!key || !Hive::ValidValueName(name))
            return false;
        hive.SetValue(*key, name, REG_DWORD, reinterpret_cast<const UCHAR*>(&value), sizeof(value));
    }
    return NT_SUCCESS(kx::nt::RegistrySave());
}

std::u16string Decimal(uint32_t value)
{
    std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

// Any flow other than 0 counts as capture: flow 1 with role 2 gives "Capture2", flow 0 with role 0
// gives "Render0".
std::u16string DefaultName(uint32_t flow, uint32_t role)
{
    return (flow ? u"Capture" : u"Render") + Decimal(role);
}

// The key of a full path below \Registry; created when `create` is set.
std::shared_ptr<Hive::Key> KeyOfPath(Hive& hive, const std::u16string& path, bool create)
{
    static const std::u16string kRoot = u"\\Registry\\";
    // The prefix is ten characters long, and something must follow it; a path that is just
    // "\Registry\" is refused.
    if (path.size() <= kRoot.size() || !Hive::NamesEqual(path.substr(0, kRoot.size()), kRoot))
        return nullptr;
    std::shared_ptr<Hive::Key> key = hive.Root();
    size_t start = kRoot.size();
    // For "\Registry\Machine\Software" start is 10 and end 17 for "Machine", then 18 and 26 for
    // "Software"; start becomes 27, past the size, and the loop ends. A part that cannot be found
    // or created makes key null, which ends it too.
    while (key && start < path.size()) {
        size_t end = path.find(u'\\', start);
        if (end == std::u16string::npos)
            end = path.size();
        const std::u16string part = path.substr(start, end - start);
        key = create ? hive.CreateSubkey(*key, part, false, nullptr) : Hive::FindSubkey(*key, part);
        start = end + 1;
    }
    return key;
}

}  // namespace

bool WriteRegistryText(const std::u16string& keyPath, const std::u16string& name, const std::u16string& text)
{
    Hive& hive = kx::nt::RegistryHive();
    {
        std::lock_guard guard(hive.Lock());
        std::shared_ptr<Hive::Key> key = KeyOfPath(hive, keyPath, true);
        if (!key || !Hive::ValidValueName(name))
            return false;
        // REG_SZ data is stored with its terminator and counted in bytes: "ab" becomes three
        // units, six bytes.
        std::u16string data = text;
        data.push_back(0);
        hive.SetValue(*key, name, REG_SZ, reinterpret_cast<const UCHAR*>(data.data()), data.size() * 2);
    }
    return NT_SUCCESS(kx::nt::RegistrySave());
}

bool ReadRegistryText(const std::u16string& keyPath, const std::u16string& name, std::u16string* text)
{
    Hive& hive = kx::nt::RegistryHive();
    std::lock_guard guard(hive.Lock());
    // Reading passes create as false, so a missing key stays missing and the result is false.
    std::shared_ptr<Hive::Key> key = KeyOfPath(hive, keyPath, false);
    Hive::Value* v = key ? Hive::FindValue(*key, name) : nullptr;
    // An odd byte count cannot be whole UTF-16 units, so it is refused before the cast.
    if (!v || v->type != REG_SZ || v->data.size() % 2)
        return false;
    text->assign(reinterpret_cast<const char16_t*>(v->data.data()), v->data.size() / 2);
    // Removes the stored terminator, and copes with data that has none or several.
    while (!text->empty() && text->back() == 0)
        text->pop_back();
    return true;
}

// m_lock is held from the lookup to the last write, so two callers cannot be given the same
// number. The first identity of a fresh hive gets 1 and leaves NextEndpointId at 2.
uint32_t EndpointStore::EndpointId(const std::u16string& identity)
{
    std::lock_guard guard(m_lock);
    Hive& hive = kx::nt::RegistryHive();
    uint32_t id = 0;
    if (ReadDword(hive, {u"EndpointIds"}, identity, &id))
        return id;
    uint32_t next = 1;
    ReadDword(hive, {}, u"NextEndpointId", &next);
    // 0 is not a usable id, since DefaultEndpoint returns it for "none chosen".
    if (next == 0)
        next = 1;
    // The counter is stored before the id: if things stop between the two writes, a number is
    // skipped instead of being given to a second endpoint.
    WriteDword(hive, {}, u"NextEndpointId", next + 1);
    WriteDword(hive, {u"EndpointIds"}, identity, next);
    return next;
}

bool EndpointStore::GetValue(uint32_t endpoint, const std::u16string& name, uint32_t* value)
{
    std::lock_guard guard(m_lock);
    return ReadDword(kx::nt::RegistryHive(), {u"Endpoints", Decimal(endpoint)}, name, value);
}

bool EndpointStore::SetValue(uint32_t endpoint, const std::u16string& name, uint32_t value)
{
    std::lock_guard guard(m_lock);
    return WriteDword(kx::nt::RegistryHive(), {u"Endpoints", Decimal(endpoint)}, name, value);
}

uint32_t EndpointStore::DefaultEndpoint(uint32_t flow, uint32_t role)
{
    std::lock_guard guard(m_lock);
    uint32_t id = 0;
    return ReadDword(kx::nt::RegistryHive(), {u"Defaults"}, DefaultName(flow, role), &id) ? id : 0;
}

bool EndpointStore::SetDefaultEndpoint(uint32_t flow, uint32_t role, uint32_t endpoint)
{
    std::lock_guard guard(m_lock);
    return WriteDword(kx::nt::RegistryHive(), {u"Defaults"}, DefaultName(flow, role), endpoint);
}

}  // namespace kx::sim
