#include "skin/FormatString.h"

#include "base/wformat.h"

#include <cstdarg>
#include <vector>

std::u16string FormatString(const WCHAR* format, ...)
{
    if (format == nullptr)
        return std::u16string();
    // Grows the buffer until the text fits (the formatter answers -1 when
    // it was cut).
    std::vector<WCHAR> buffer(256);
    for (;;) {
        va_list args;
        va_start(args, format);
        const int written = kx::FormatWideV(buffer.data(), buffer.size(), format, args);
        va_end(args);
        if (written >= 0)
            return std::u16string(buffer.data(), static_cast<size_t>(written));
        if (buffer.size() >= (size_t{1} << 20))
            return std::u16string(buffer.data());
        buffer.resize(buffer.size() * 2);
    }
}
