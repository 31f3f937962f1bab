// PropertyValueCache: the last value the panel wrote to or read from the
// driver for each endpoint and property, kept as text. The property workers
// of the device access store into it; a read can be answered from it so a
// page compares a fresh driver value with the one it last saw.
//
// Keys: endpoint name "." property name ("Speaker.Enable_EQ_GFX"); a name
// holding "DefaultDeviceControl" is kept once per data flow ("Render." or
// "Capture." then the name, whatever the extra). A request with an extra
// appends "." and the extra's first 32-bit integer in decimal, or for a
// record extra (type 4) "." and its bytes in hex, so requests that differ
// only by their extra (a channel, a terminal selector, a format) never
// share an entry.
//
// The cache is reached from the user-interface, HID and DirectX-version
// threads under the device access's get and set locks, which differ: it
// has a lock of its own.
#pragma once

#include "app/DeviceRecord.h"
#include "win32/winbase.h"

#include <map>
#include <string>

class PropertyValueCache {
public:
    // The process's cache, made on first use.
    static PropertyValueCache& Instance();
    // Deletes it (the device access ends); the next Instance makes a new one.
    static void Destroy();

    // Store (store 1): keeps the value as text (FormatValueText) under the
    // request's key; 0. Lookup (store 0): value is a 1024-byte buffer that
    // is zeroed and receives the key's text (no terminator); 0 when the key
    // holds a non-empty text, else 1 (a miss) with "0" in the buffer for any
    // type but text. Either way value may be null (nothing is stored or
    // copied). Extra is the request's extra bytes or null.
    int Access(const DeviceKey& key, const std::u16string& name, void* value, int valueType, int valueSize,
               const void* extra, int extraType, int extraSize, int store);

    void Put(const std::u16string& key, const std::u16string& text);
    // Empty when absent.
    std::u16string Lookup(const std::u16string& key);

    static std::u16string MakeKey(const DeviceKey& key, const std::u16string& name, const void* extra, int extraType,
                                  int extraSize);

private:
    PropertyValueCache();
    ~PropertyValueCache();
    PropertyValueCache(const PropertyValueCache&) = delete;
    PropertyValueCache& operator=(const PropertyValueCache&) = delete;

    CRITICAL_SECTION m_lock;
    std::map<std::u16string, std::u16string> m_values;
};
