#include "pages/PageValues.h"

#include "app/DeviceRecord.h"
#include "app/DriverInstanceInterface.h"
#include "skin/SkinValues.h"

namespace {

constexpr const WCHAR* kChannelCountKey = u"DevChannelNumControl";
constexpr int kChannelCountBytes = 2;

int ReadInto(IDriverInstance& driver, const WCHAR* key, LONG* value, int size, int store, int fromCache)
{
    return driver.GetProperty(key, value, kValueInteger1, size, nullptr, 0, 0, store, fromCache);
}

int ReadAt(IDriverInstance& driver, const WCHAR* key, LONG extra, LONG* value, int store, int fromCache)
{
    return driver.GetProperty(key, value, kValueInteger, sizeof *value, &extra, kValueInteger, sizeof extra, store,
                              fromCache);
}

}  // namespace

bool ReadPageInteger(IDriverInstance& driver, const WCHAR* key, LONG* value, PageRead how)
{
    LONG read = 0;
    if (ReadInto(driver, key, &read, 0, how == PageRead::Mirrored ? 1 : 0, 0) != 0)
        return false;
    *value = read;
    return true;
}

LONG ReadPageIntegerOrZero(IDriverInstance& driver, const WCHAR* key, PageRead how)
{
    LONG value = 0;
    return ReadPageInteger(driver, key, &value, how) ? value : 0;
}

LONG ReadChannelCount(IDriverInstance& driver)
{
    LONG count = 0;
    if (ReadInto(driver, kChannelCountKey, &count, kChannelCountBytes, 1, 0) != 0)
        return 0;
    return count;
}

bool WriteChannelCount(IDriverInstance& driver, LONG count)
{
    return driver.SetProperty(kChannelCountKey, &count, kValueInteger1, kChannelCountBytes, nullptr, 0, 0) == 0;
}

bool ReadPageIntegerAt(IDriverInstance& driver, const WCHAR* key, LONG extra, LONG* value, PageRead how)
{
    LONG read = 0;
    if (ReadAt(driver, key, extra, &read, how == PageRead::Mirrored ? 1 : 0, 0) != 0)
        return false;
    *value = read;
    return true;
}

bool WritePageIntegerAt(IDriverInstance& driver, const WCHAR* key, LONG extra, LONG value)
{
    return driver.SetProperty(key, &value, kValueInteger, sizeof value, &extra, kValueInteger, sizeof extra) == 0;
}

bool DriverDiffersFromCacheAt(IDriverInstance& driver, const WCHAR* key, LONG extra)
{
    LONG fromDriver = 0, fromCache = 0;
    ReadAt(driver, key, extra, &fromDriver, 0, 0);
    ReadAt(driver, key, extra, &fromCache, 0, 1);
    return fromDriver != fromCache;
}

bool WritePageInteger(IDriverInstance& driver, const WCHAR* key, LONG value)
{
    return driver.SetProperty(key, &value, kValueInteger1, 0, nullptr, 0, 0) == 0;
}

bool DriverDiffersFromCache(IDriverInstance& driver, const WCHAR* key, LONG* live)
{
    LONG fromDriver = 0, fromCache = 0;
    ReadInto(driver, key, &fromDriver, 0, 0, 0);
    ReadInto(driver, key, &fromCache, 0, 0, 1);
    if (live != nullptr)
        *live = fromDriver;
    return fromDriver != fromCache;
}

bool FloatDiffersFromCache(IDriverInstance& driver, const WCHAR* key, double tolerance, const LONG* extra)
{
    float values[2] = {0.0f, 0.0f};
    for (int fromCache = 0; fromCache < 2; ++fromCache) {
        LONG argument = extra != nullptr ? *extra : 0;
        if (driver.GetProperty(key, &values[fromCache], kValueFloat, sizeof(float), extra != nullptr ? &argument : nullptr,
                               kValueInteger, extra != nullptr ? sizeof argument : 0, 0, fromCache) != 0)
            values[fromCache] = 0.0f;
    }
    return !IsNearlyEqual(values[0], values[1], tolerance);
}

bool AnyDriverDiffersFromCache(IDriverInstance& driver, std::initializer_list<const WCHAR*> keys)
{
    for (const WCHAR* key : keys)
        if (DriverDiffersFromCache(driver, key))
            return true;
    return false;
}

bool SwitchOrSettingsDiffer(IDriverInstance& driver, const WCHAR* switchKey,
                            std::initializer_list<const WCHAR*> settings)
{
    LONG on = 0;
    if (DriverDiffersFromCache(driver, switchKey, &on))
        return true;
    return on != 0 && AnyDriverDiffersFromCache(driver, settings);
}

std::u16string DecimalText(LONG value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}
