// CDriverInstance's two workers: a write and a read of one named property
// on one record, through the 1024-byte buffers (or the app-local store, or
// the value cache).
#include "app/DriverInstance.h"

#include "app/PropertyValueCache.h"
#include "app/PropertyValueText.h"
#include "skin/CriticalSection.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsAppLocalName(const std::u16string& name) { return name.size() >= 2 && name[0] == u'_' && name[1] == u'_'; }

bool SizeFits(int size) { return size >= 0 && size <= kPropertyBufferBytes; }

// Into a zeroed buffer: size bytes of source.
void Fill(BYTE* buffer, const void* source, int size)
{
    std::memset(buffer, 0, kPropertyBufferBytes);
    if (source != nullptr && size > 0)
        std::memcpy(buffer, source, static_cast<size_t>(size));
}

}  // namespace

int CDriverInstance::CheckRequest(const DeviceRecord* record, int valueType, int valueSize, int extraType,
                                  int extraSize, int* size, int* extraBytes) const
{
    if (!HasPropertyControl() || record == nullptr)
        return -1;
    *size = EffectiveValueSize(valueSize, valueType);
    *extraBytes = EffectiveValueSize(extraSize, extraType);
    if (!SizeFits(*size) || !SizeFits(*extraBytes))
        return static_cast<int>(E_INVALIDARG);
    return 0;
}

int CDriverInstance::SetPropertyOnDevice(DeviceRecord* record, const std::u16string& name, const void* value,
                                         int valueType, int valueSize, const void* extra, int extraType,
                                         int extraSize)
{
    int size = 0, extraBytes = 0;
    if (const int refused = CheckRequest(record, valueType, valueSize, extraType, extraSize, &size, &extraBytes))
        return refused;

    CriticalSectionScope hold(&m_setLock);
    m_lastSetTime = GetTickCount();
    if (value != nullptr)
        Fill(m_setValue.get(), value, size);
    if (extra != nullptr)
        Fill(m_setExtra.get(), extra, extraBytes);
    BYTE* valueBuffer = value != nullptr ? m_setValue.get() : nullptr;
    BYTE* extraBuffer = extra != nullptr ? m_setExtra.get() : nullptr;

    if (IsAppLocalName(name))
        return m_deviceInfo.AccessProperty(record->key.type, name, valueBuffer, valueType, size, extraBuffer,
                                           extraType, extraBytes, 1);

    void* valuePointer = valueBuffer;
    void* extraPointer = extraBuffer;
    const int result = m_config.PropertyControl(record->key, name.c_str(), valueBuffer ? &valuePointer : nullptr,
                                                extraBuffer ? &extraPointer : nullptr, 1);
    if (result == 0)
        PropertyValueCache::Instance().Access(record->key, name, valueBuffer, valueType, size, extraBuffer, extraType,
                                              extraBytes, 1);
    return result;
}

int CDriverInstance::GetPropertyOnDevice(DeviceRecord* record, const std::u16string& name, void* value, int valueType,
                                         int valueSize, void* extra, int extraType, int extraSize, int store,
                                         int fromCache)
{
    int size = 0, extraBytes = 0;
    if (const int refused = CheckRequest(record, valueType, valueSize, extraType, extraSize, &size, &extraBytes))
        return refused;

    CriticalSectionScope hold(&m_getLock);
    BYTE* valueBuffer = m_getValue.get();
    BYTE* extraBuffer = m_getExtra.get();
    // The extra is an input of the request as well as an output.
    if (extra != nullptr)
        Fill(extraBuffer, extra, extraBytes);
    std::memset(valueBuffer, 0, kPropertyBufferBytes);

    int result;
    if (IsAppLocalName(name)) {
        result = m_deviceInfo.AccessProperty(record->key.type, name, valueBuffer, valueType, size,
                                             extra ? extraBuffer : nullptr, extraType, extraBytes, 0);
    } else if (fromCache) {
        result = PropertyValueCache::Instance().Access(record->key, name, valueBuffer, valueType, size,
                                                       extra ? extraBuffer : nullptr, extraType, extraBytes, 0);
    } else {
        // A library read always carries the extra buffer.
        if (extra == nullptr)
            std::memset(extraBuffer, 0, kPropertyBufferBytes);
        void* valuePointer = valueBuffer;
        void* extraPointer = extraBuffer;
        result = m_config.PropertyControl(record->key, name.c_str(), &valuePointer, &extraPointer, 0);
    }
    if (result != 0)
        return result;

    // Whatever the answer filled, the text ends inside the buffer.
    reinterpret_cast<WCHAR*>(valueBuffer)[kPropertyBufferBytes / sizeof(WCHAR) - 1] = 0;
    if (value != nullptr) {
        const WCHAR* text = reinterpret_cast<const WCHAR*>(valueBuffer);
        if (IsIntegerValueType(valueType)) {
            const int32_t number = ReadIntegerValueText(text);
            std::memcpy(value, &number, static_cast<size_t>(std::min(size, 4)));
        } else if (valueType == kValueFloat) {
            const float number = ReadFloatValueText(text);
            std::memcpy(value, &number, static_cast<size_t>(std::min(size, 4)));
        } else if (size > 0) {
            std::memcpy(value, valueBuffer, static_cast<size_t>(size));
            // A text read is always terminated within the caller's storage.
            if (size >= static_cast<int>(sizeof(WCHAR)))
                static_cast<WCHAR*>(value)[size / sizeof(WCHAR) - 1] = 0;
        }
    }
    if (extra != nullptr && extraBytes > 0)
        std::memcpy(extra, extraBuffer, static_cast<size_t>(extraBytes));
    if (store)
        PropertyValueCache::Instance().Access(record->key, name, value, valueType, size, extra, extraType, extraBytes,
                                              1);
    return 0;
}
