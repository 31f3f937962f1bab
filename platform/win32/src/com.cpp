// Per-thread component-library initialisation count, and the text form of UUIDs.
#include "win32/objbase.h"
#include "win32/rpc.h"
#include "win32/sim.h"

namespace {

struct ComThreadState {
    int count = 0;
    DWORD model = 0;
};
thread_local ComThreadState t_com;

int HexDigit(WCHAR c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The value of n hex digits at text; false when any is not one.
bool ReadHex(const WCHAR* text, int n, unsigned long long* value)
{
    unsigned long long v = 0;
    for (int i = 0; i < n; ++i) {
        int d = HexDigit(text[i]);
        if (d < 0)
            return false;
        v = (v << 4) | static_cast<unsigned>(d);
    }
    *value = v;
    return true;
}

}  // namespace

HRESULT CoInitializeEx(LPVOID, DWORD coInit)
{
    DWORD model = coInit & COINIT_APARTMENTTHREADED;
    if (t_com.count > 0 && t_com.model != model)
        return RPC_E_CHANGED_MODE;
    t_com.model = model;
    return t_com.count++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    if (t_com.count > 0)
        --t_com.count;
}

namespace kx::win32 {

int ComInitializationCount() { return t_com.count; }

}  // namespace kx::win32

RPC_STATUS UuidFromStringW(RPC_WSTR text, GUID* uuid)
{
    if (!uuid)
        return RPC_S_INVALID_STRING_UUID;
    if (!text) {
        *uuid = GUID{};
        return RPC_S_OK;
    }
    // Groups of 8, 4, 4, 4 and 12 digits joined by hyphens, 36 characters.
    static constexpr int kGroups[] = {8, 4, 4, 4, 12};
    unsigned long long values[5];
    const WCHAR* p = text;
    for (int g = 0; g < 5; ++g) {
        if (g > 0) {
            if (*p != u'-')
                return RPC_S_INVALID_STRING_UUID;
            ++p;
        }
        for (int i = 0; i < kGroups[g]; ++i) {
            if (p[i] == 0)
                return RPC_S_INVALID_STRING_UUID;
        }
        if (!ReadHex(p, kGroups[g], &values[g]))
            return RPC_S_INVALID_STRING_UUID;
        p += kGroups[g];
    }
    if (*p != 0)
        return RPC_S_INVALID_STRING_UUID;
    GUID g{};
    g.Data1 = static_cast<ULONG>(values[0]);
    g.Data2 = static_cast<USHORT>(values[1]);
    g.Data3 = static_cast<USHORT>(values[2]);
    g.Data4[0] = static_cast<UCHAR>(values[3] >> 8);
    g.Data4[1] = static_cast<UCHAR>(values[3]);
    for (int i = 0; i < 6; ++i)
        g.Data4[2 + i] = static_cast<UCHAR>(values[4] >> (8 * (5 - i)));
    *uuid = g;
    return RPC_S_OK;
}
