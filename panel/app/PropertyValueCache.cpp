/*
 * Keeps a process-wide map from request text to value text, so values of different types are
 * stored and read in one form. Access turns a request into a key with MakeKey, then either formats
 * the value and hands it to Put, or copies what Lookup finds into the caller's buffer. A mutex
 * guards making and deleting the instance; the instance's own critical section guards the map.
 */
#include "app/PropertyValueCache.h"

#include "app/EndpointNames.h"
#include "app/PropertyValueText.h"
#include "skin/CriticalSection.h"
#include "skin/FormatString.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

std::mutex g_instanceLock;
PropertyValueCache* g_instance = nullptr;

constexpr std::u16string_view kPerFlowName = u"DefaultDeviceControl";

}  // namespace

PropertyValueCache::PropertyValueCache() { CriticalSectionInit(&m_lock); }

PropertyValueCache::~PropertyValueCache() { CriticalSectionDelete(&m_lock); }

PropertyValueCache& PropertyValueCache::Instance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (g_instance == nullptr)
        g_instance = new PropertyValueCache;
    return *g_instance;
}

void PropertyValueCache::Destroy()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

std::u16string PropertyValueCache::MakeKey(const DeviceKey& key, const std::u16string& name, const void* extra,
                                           int extraType, int extraSize)
{
    // Tested before the endpoint prefix is built; otherwise endpoints of the same data flow would
    // each get an entry of their own.
    if (name.find(kPerFlowName) != std::u16string::npos)
        return (IsRenderEndpointType(key.type) ? u"Render." : u"Capture.") + name;
    std::u16string text = EndpointTypeName(key.type) + u"." + name;
    if (extra == nullptr)
        return text;
    if (extraType == kValueRecord) {
        // Two hex digits per byte keep the key unambiguous: bytes 01 0A give ".010A".
        const int bytes = std::clamp(extraSize, 0, kPropertyBufferBytes);
        text += u".";
        for (int i = 0; i < bytes; ++i)
            text += FormatString(u"%02X", static_cast<const BYTE*>(extra)[i]);
        return text;
    }
    // Starts at zero because an extra shorter than four bytes fills only part of it.
    int32_t first = 0;
    std::memcpy(&first, extra, static_cast<size_t>(std::clamp(EffectiveValueSize(extraSize, extraType), 0, 4)));
    return text + FormatString(u".%d", first);
}

void PropertyValueCache::Put(const std::u16string& key, const std::u16string& text)
{
    CriticalSectionScope hold(&m_lock);
    m_values[key] = text;
}

std::u16string PropertyValueCache::Lookup(const std::u16string& key)
{
    // Returns a copy, so the text stays valid after the lock is released and another thread
    // replaces the entry.
    CriticalSectionScope hold(&m_lock);
    auto found = m_values.find(key);
    return found != m_values.end() ? found->second : std::u16string();
}

int PropertyValueCache::Access(const DeviceKey& key, const std::u16string& name, void* value, int valueType,
                               int valueSize, const void* extra, int extraType, int extraSize, int store)
{
    const std::u16string cacheKey = MakeKey(key, name, extra, extraType, extraSize);
    if (store) {
        // A type that FormatValueText keeps no text for stores an empty string, which a later
        // lookup reports as a miss.
        if (value != nullptr)
            Put(cacheKey, FormatValueText(value, EffectiveValueSize(valueSize, valueType), valueType));
        return 0;
    }
    const std::u16string text = Lookup(cacheKey);
    if (value == nullptr)
        return text.empty() ? 1 : 0;
    std::memset(value, 0, kPropertyBufferBytes);
    // The buffer keeps one terminating character.
    constexpr size_t kMaxChars = kPropertyBufferBytes / sizeof(WCHAR) - 1;
    if (!text.empty()) {
        // The buffer was zeroed above, so stopping one character short leaves a terminator even
        // after the longest text.
        std::memcpy(value, text.data(), std::min(text.size(), kMaxChars) * sizeof(WCHAR));
        return 0;
    }
    // A caller that parses the buffer without testing the result still reads the number 0.
    if (IsNumericValueType(valueType))
        std::memcpy(value, u"0", sizeof(WCHAR));
    return 1;
}
