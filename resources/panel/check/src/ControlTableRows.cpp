#include "ControlTableRows.h"

#include "resources/ResourceCheck.h"

#include "app/EndpointNames.h"
#include "main/ControlTable.h"
#include "main/ProfileDocument.h"

#include "base/wstring.h"
#include "orvancfg/PropertyMap.h"

#include <cstdio>

namespace mornvale::resources {

int EndpointMaskBit(const std::u16string& endpointName)
{
    const int type = EndpointTypeFromText(endpointName);
    return type > 0 ? EndpointMaskFromType(type) : 0;
}

bool ProfileMayName(const std::u16string& key, const std::u16string& pageWord, int bit)
{
    for (const ::ControlRow& row : ControlTable) {
        if (row.key == key && row.pageWord == pageWord && (row.endpointMask & bit) != 0)
            return true;
    }
    return false;
}

std::string DriverValueProblem(const std::u16string& key, const std::u16string& value)
{
    const std::string shown = kx::WideToUtf8(key) + " = " + kx::WideToUtf8(value);
    const int slot = FindControlRow(key);
    double number = 0;
    if (slot >= 0 && ControlTable[slot].valueType == kControlFloat) {
        float parsed = 0;
        if (!ParseProfileFloat(value, &parsed))
            return shown + " is not a finite number";
        number = parsed;
    } else {
        int parsed = 0;
        if (!ParseProfileInteger(value, &parsed))
            return shown + " is not a whole number";
        number = parsed;
    }
    return DriverValueRangeProblem(key, number);
}

std::string DriverValueRangeProblem(const std::u16string& key, double value)
{
    const std::string name = kx::WideToUtf8(key);
    if (!kx::orvancfg::IsPropertyName(key.c_str()))
        return name + " is no property of the configuration library";
    double low = 0, high = 0;
    if (!kx::orvancfg::PropertyRangeOf(key.c_str(), &low, &high) || (value >= low && value <= high))
        return {};
    char text[96];
    std::snprintf(text, sizeof(text), " = %g is outside the range the library accepts, %g..%g", value, low, high);
    return name + text;
}

}  // namespace mornvale::resources
