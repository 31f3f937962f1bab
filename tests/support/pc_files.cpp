/*
 * Gives a test its own root folder for the simulated PC and moves whole files in and out through
 * Win32 calls. A TempPc sets the root, so it should exist before PutFile, GetFile or FileExists is
 * used.
 */
#include "support/pc_files.h"

#include "win32/sim.h"
#include "win32/windows.h"

#include <filesystem>
#include <unistd.h>

namespace kx::test {

TempPc::TempPc()
{
    // Together with the process id, this gives each TempPc of a process a different folder.
    static int counter = 0;
    m_Path = (std::filesystem::temp_directory_path() /
              ("kx-pc-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter)))
                 .string();
    std::filesystem::remove_all(m_Path);
    kx::win32::SetFileSystemRoot(m_Path);
}

TempPc::~TempPc()
{
    kx::win32::ClearFileFaults();
    std::error_code ec;
    // The error code overload reports failure without throwing, which matters in a destructor.
    std::filesystem::remove_all(m_Path, ec);
}

bool PutFile(const std::u16string& path, const std::string& bytes)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
    // A short write counts as failure.
    return ok && written == bytes.size();
}

std::string GetFile(const std::u16string& path)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string bytes(GetFileSize(h, nullptr), '\0');
    DWORD got = 0;
    ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(h);
    // Drops the unread tail, so a failed read gives an empty string, not zero bytes.
    bytes.resize(got);
    return bytes;
}

bool FileExists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace kx::test
