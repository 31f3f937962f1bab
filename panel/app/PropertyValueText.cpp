/*
 * Converts between raw property bytes and their text form, with the type code choosing integer,
 * float or plain text.
 */
#include "app/PropertyValueText.h"

#include "app/DeviceRecord.h"
#include "base/wstring.h"
#include "markup/ValueParsers.h"
#include "skin/FormatString.h"

#include <algorithm>
#include <cstring>

// Accepts what ReadDecimal does, so integer parsing has a single set of rules.
LONG ReadIntegerValueText(const WCHAR* text) { return ReadDecimal(text); }

float ReadFloatValueText(const WCHAR* text)
{
    if (text == nullptr)
        return 0.0f;
    return static_cast<float>(kx::WideToDouble(text, nullptr));
}

std::u16string FormatValueText(const void* value, int size, int type, bool keepText, size_t maxChars)
{
    if (value == nullptr)
        return std::u16string();
    // Limits the copies below to the four bytes their destinations hold, and turns a negative size
    // into 0.
    const size_t bytes = static_cast<size_t>(std::clamp(size, 0, 4));
    if (IsIntegerValueType(type)) {
        int32_t number = 0;
        // Missing high bytes stay zero, so there is no sign extension: the single byte FF becomes
        // "255", not "-1".
        std::memcpy(&number, value, bytes);
        return FormatString(u"%d", number);
    }
    if (type == kValueFloat) {
        float number = 0.0f;
        std::memcpy(&number, value, bytes);
        // Six decimals bound the precision: 0.5 becomes "0.500000" and 0.0000001 becomes
        // "0.000000".
        return FormatString(u"%f", static_cast<double>(number));
    }
    if (!keepText)
        return std::u16string();
    const WCHAR* text = static_cast<const WCHAR*>(value);
    return std::u16string(text, kx::WideLengthBounded(text, maxChars));
}
