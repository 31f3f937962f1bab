// The simulated PC's operating-system version.
#include "ke_internal.h"

#include "nt/rtl.h"

#include <atomic>

namespace {

std::atomic<ULONG> g_major{10};
std::atomic<ULONG> g_minor{0};
std::atomic<ULONG> g_build{19045};

}  // namespace

VOID NtSimSetOsVersion(ULONG major, ULONG minor, ULONG build)
{
    g_major = major;
    g_minor = minor;
    g_build = build;
}

BOOLEAN RtlIsNtDdiVersionAvailable(ULONG version)
{
    ULONG running = (g_major.load() << 24) | ((g_minor.load() & 0xFF) << 16);
    return (version & 0xFFFF0000u) <= running ? TRUE : FALSE;
}

NTSTATUS RtlGetVersion(PRTL_OSVERSIONINFOW versionInformation)
{
    if (!versionInformation || versionInformation->dwOSVersionInfoSize < sizeof(RTL_OSVERSIONINFOW))
        return STATUS_INVALID_PARAMETER;
    versionInformation->dwMajorVersion = g_major;
    versionInformation->dwMinorVersion = g_minor;
    versionInformation->dwBuildNumber = g_build;
    versionInformation->dwPlatformId = 2;
    versionInformation->szCSDVersion[0] = 0;
    return STATUS_SUCCESS;
}

namespace kx::nt {
void ResetOsVersion() { NtSimSetOsVersion(10, 0, 19045); }
}  // namespace kx::nt
