#include "skin/TextConversion.h"

#include "win32/winbase.h"

char* WideToMultiByte(const WCHAR* text, UINT codePage)
{
    if (text == nullptr || text[0] == 0)
        return nullptr;
    const int bytes = ::WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return nullptr;
    char* out = new char[static_cast<size_t>(bytes)];
    if (::WideCharToMultiByte(codePage, 0, text, -1, out, bytes, nullptr, nullptr) != bytes) {
        delete[] out;
        return nullptr;
    }
    return out;
}

char* WideToAnsi(const WCHAR* text) { return WideToMultiByte(text, CP_ACP); }
