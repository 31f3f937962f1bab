#include "DriverNotices.h"

#include "DriverNotice.h"
#include "nt/dbg.h"

#include <cstring>

namespace kx::sim {

std::vector<std::string> DriverNotices()
{
    std::vector<std::string> notices;
    const size_t prefix = std::strlen(KX_DRIVER_NOTICE_PREFIX);
    char line[1024];
    for (ULONG i = 0; i < DbgLogLineCount(); ++i) {
        if (!DbgLogGetLine(i, line, sizeof(line)) || std::strncmp(line, KX_DRIVER_NOTICE_PREFIX, prefix) != 0)
            continue;
        notices.emplace_back(line + prefix);
    }
    return notices;
}

std::string StatusWithReason(const std::string& status)
{
    const std::vector<std::string> notices = DriverNotices();
    return "(" + status + ")" + (notices.empty() ? "" : ": " + notices.back());
}

}  // namespace kx::sim
