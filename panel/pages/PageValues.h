// The integer reads and writes every page makes on the current device, and
// the poll's comparison of the driver's value with the value cache.
#pragma once

#include "base/wintypes.h"

#include <initializer_list>
#include <string>

class IDriverInstance;

// How a read treats the value cache.
enum class PageRead {
    Mirrored,  // live, and the value is kept in the value cache
    Live,      // live, the cache is left alone
};

// The integer (value type 1) of key; false when the read fails, leaving
// *value untouched.
bool ReadPageInteger(IDriverInstance& driver, const WCHAR* key, LONG* value, PageRead how = PageRead::Mirrored);
// The integer, or 0 when it cannot be read.
LONG ReadPageIntegerOrZero(IDriverInstance& driver, const WCHAR* key, PageRead how = PageRead::Mirrored);
// The configured channel count (a 2-byte value, mirrored); 0 when unreadable.
LONG ReadChannelCount(IDriverInstance& driver);
// Writes the configured channel count as a 2-byte value; true on success.
bool WriteChannelCount(IDriverInstance& driver, LONG count);
// The plain integer (value type 0) of key with an integer extra argument
// (a device level's 0 current, 1 maximum, 2 minimum, 3 step, say); false
// when the read fails, leaving *value untouched.
bool ReadPageIntegerAt(IDriverInstance& driver, const WCHAR* key, LONG extra, LONG* value,
                       PageRead how = PageRead::Mirrored);
bool WritePageIntegerAt(IDriverInstance& driver, const WCHAR* key, LONG extra, LONG value);
// DriverDiffersFromCache of that value.
bool DriverDiffersFromCacheAt(IDriverInstance& driver, const WCHAR* key, LONG extra);
// Writes the integer; true when the write succeeded.
bool WritePageInteger(IDriverInstance& driver, const WCHAR* key, LONG value);
// True when the driver's value of key differs from the value cache's
// (neither read updates the cache; a failed read reads as 0).
bool DriverDiffersFromCache(IDriverInstance& driver, const WCHAR* key, LONG* live = nullptr);
// The float (value type 2) of key, with an integer extra argument when
// extra is given (a channel, say), read from the driver and from the value
// cache (neither read updates the cache; a failed read reads as 0): true
// when the two are more than tolerance apart.
bool FloatDiffersFromCache(IDriverInstance& driver, const WCHAR* key, double tolerance, const LONG* extra = nullptr);
// True at the first key of keys whose driver value differs from the cache.
bool AnyDriverDiffersFromCache(IDriverInstance& driver, std::initializer_list<const WCHAR*> keys);
// The poll of a page with a master switch: true when the switch differs;
// false when the driver holds it off; else whether any setting differs.
bool SwitchOrSettingsDiffer(IDriverInstance& driver, const WCHAR* switchKey,
                            std::initializer_list<const WCHAR*> settings);
// "%d" of value.
std::u16string DecimalText(LONG value);
