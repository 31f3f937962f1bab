#include "markup/FileReplace.h"

#include "win32/windows.h"

#include <string>

namespace {

// Writes, flushes and closes; true only when every step succeeded.
bool WriteAndClose(HANDLE file, const void* bytes, size_t size)
{
    bool ok = size <= 0xFFFFFFFFu;
    DWORD written = 0;
    if (ok && size > 0)
        ok = WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr) && written == size;
    ok = ok && FlushFileBuffers(file);
    return CloseHandle(file) && ok;
}

}  // namespace

bool ReplaceFileContents(const WCHAR* path, const void* bytes, size_t size)
{
    if (!path || !*path)
        return false;
    std::u16string temporary = std::u16string(path) + u".saving";
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    if (!WriteAndClose(file, bytes, size) ||
        !MoveFileExW(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}
