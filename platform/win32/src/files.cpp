// Files and folders of the simulated PC on a folder tree of the host.
//
// Drive X: is the folder <root>/X. A Windows path is made absolute against
// the current folder, "." and ".." are resolved with ".." stopping at the
// drive's top, trailing dots and blanks of names are dropped as Windows
// does, and each name is then matched case-insensitively against what the
// host folder holds. So no path can leave the root. Attributes the host
// has no place for (hidden, system, read-only, archive) are kept in the file
// <root>/.attributes, outside every drive.
#include "desktop.h"

#include "base/wstring.h"
#include "win32/dbghelp.h"
#include "win32/shellapi.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace kx::win32::detail;

namespace {

struct FileSystem {
    std::string root;
    std::u16string current = u"C:\\Program Files\\Mornvale";
    std::u16string program = u"C:\\Program Files\\Mornvale\\Mornvale.exe";
    std::map<std::u16string, DWORD> attributes;  // by upper-case normalised path
    bool loaded = false;
    std::string prepared;  // the root whose standard folders exist
    std::string throwaway; // the per-process default root, removed at exit
    std::vector<std::u16string> writeDenied;  // upper-case normalised folders
    unsigned failReadIn = 0;   // calls until a ReadFile fails (0: none pending)
    unsigned failWriteIn = 0;  // the same for WriteFile
};

FileSystem& FS()
{
    static auto* fs = [] {
        auto* f = new FileSystem;
        const char* env = std::getenv("KX_PC_ROOT");
        f->root = env && *env ? env : "/tmp/kx-pc-" + std::to_string(getpid());
        f->throwaway = !(env && *env) ? f->root : std::string();
        return f;
    }();
    return *fs;
}

std::u16string Upper(std::u16string s)
{
    for (auto& c : s)
        c = kx::WideToUpper(c);
    return s;
}

bool IsDirectory(const std::string& p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

void MakeHostFolders(const std::string& p)
{
    std::string partial;
    std::stringstream ss(p);
    std::string part;
    if (!p.empty() && p[0] == '/')
        partial = "";
    while (std::getline(ss, part, '/')) {
        if (part.empty())
            continue;
        partial += "/" + part;
        mkdir(partial.c_str(), 0755);
    }
}

void LoadAttributesLocked()
{
    FileSystem& fs = FS();
    if (fs.loaded)
        return;
    fs.loaded = true;
    fs.attributes.clear();
    std::ifstream in(fs.root + "/.attributes");
    std::string line;
    while (std::getline(in, line)) {
        auto space = line.find(' ');
        if (space == std::string::npos)
            continue;
        DWORD attrs = static_cast<DWORD>(std::strtoul(line.substr(0, space).c_str(), nullptr, 16));
        fs.attributes[kx::Utf8ToWide(line.substr(space + 1))] = attrs;
    }
}

void SaveAttributesLocked()
{
    FileSystem& fs = FS();
    MakeHostFolders(fs.root);
    std::string tmp = fs.root + "/.attributes.tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        for (auto& [path, attrs] : fs.attributes) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%x", attrs);
            out << hex << ' ' << kx::WideToUtf8(path) << '\n';
        }
    }
    std::rename(tmp.c_str(), (fs.root + "/.attributes").c_str());
}

bool ValidNameChar(WCHAR c) { return c >= 32 && std::u16string_view(u"<>:\"|?*").find(c) == std::u16string_view::npos; }

// Splits a normalised path "X:\A\B" into its drive letter and names.
void SplitNormalized(const std::u16string& path, WCHAR* drive, std::vector<std::u16string>* names)
{
    *drive = path[0];
    names->clear();
    std::u16string cur;
    for (size_t i = 3; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\') {
            if (!cur.empty())
                names->push_back(cur);
            cur.clear();
        } else {
            cur += path[i];
        }
    }
}

bool NormalizeLocked(const WCHAR* in, std::u16string* out, bool allowWildcardLast)
{
    if (!in || !*in)
        return false;
    std::u16string p(in);
    std::replace(p.begin(), p.end(), u'/', u'\\');
    if (p.rfind(u"\\\\?\\", 0) == 0)
        p = p.substr(4);
    if (p.rfind(u"\\\\", 0) == 0)
        return false;  // network paths do not exist here
    std::u16string base = FS().current;
    std::u16string rest;
    WCHAR drive;
    if (p.size() >= 2 && p[1] == ':') {
        drive = kx::WideToUpper(p[0]);
        if (drive < 'A' || drive > 'Z')
            return false;
        rest = p.substr(2);
        if (rest.empty() || rest[0] != '\\')
            rest = (kx::WideToUpper(base[0]) == drive ? base.substr(2) + u"\\" : u"\\") + rest;
    } else if (!p.empty() && p[0] == '\\') {
        drive = base[0];
        rest = p;
    } else {
        drive = base[0];
        rest = base.substr(2) + u"\\" + p;
    }
    std::vector<std::u16string> names;
    std::u16string cur;
    auto flush = [&](bool last) {
        if (cur.empty() || cur == u".") {
            cur.clear();
            return true;
        }
        if (cur == u"..") {
            if (!names.empty())
                names.pop_back();
            cur.clear();
            return true;
        }
        bool wildcard = last && allowWildcardLast && cur.find_first_of(u"*?") != std::u16string::npos;
        while (!wildcard && !cur.empty() && (cur.back() == '.' || cur.back() == ' '))
            cur.pop_back();
        for (WCHAR c : cur)
            if (!ValidNameChar(c) && !(last && allowWildcardLast && (c == '*' || c == '?')))
                return false;
        if (!cur.empty())
            names.push_back(cur);
        cur.clear();
        return true;
    };
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '\\') {
            if (!flush(false))
                return false;
        } else {
            cur += rest[i];
        }
    }
    if (!flush(true))
        return false;
    std::u16string r;
    r += drive;
    r += u":\\";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i)
            r += u'\\';
        r += names[i];
    }
    *out = r;
    return true;
}

// Host name in folder dir matching name case-insensitively; the name itself
// when nothing matches.
std::string MatchInFolder(const std::string& dir, const std::u16string& name)
{
    std::string exact = kx::WideToUtf8(name);
    if (Exists(dir + "/" + exact))
        return exact;
    DIR* d = opendir(dir.c_str());
    if (!d)
        return exact;
    std::string found = exact;
    while (dirent* e = readdir(d)) {
        std::u16string candidate = kx::Utf8ToWide(e->d_name);
        if (kx::WideCompareInsensitive(candidate.c_str(), name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

void RemoveThrowawayRoot()
{
    const std::string& root = FS().throwaway;
    if (!root.empty())
        std::filesystem::remove_all(root);
}

// The folders every Windows 7 PC has, made when a tree is first used.
void EnsureStandardFoldersLocked()
{
    FileSystem& fs = FS();
    if (fs.prepared == fs.root)
        return;
    fs.prepared = fs.root;
    if (fs.root == fs.throwaway) {
        static bool registered = std::atexit(RemoveThrowawayRoot) == 0;
        (void)registered;
    }
    static const char* const kFolders[] = {
        "C/Windows/system32", "C/Program Files", "C/Program Files (x86)", "C/ProgramData",
        "C/Users/Public/Documents", "C/Users/User/AppData/Roaming", "C/Users/User/AppData/Local/Temp",
        "C/Users/User/Desktop", "C/Users/User/Documents",
    };
    for (const char* f : kFolders)
        MakeHostFolders(fs.root + "/" + f);
}

bool HostPathLocked(const std::u16string& normalized, std::string* host)
{
    EnsureStandardFoldersLocked();
    WCHAR drive;
    std::vector<std::u16string> names;
    SplitNormalized(normalized, &drive, &names);
    std::string p = FS().root + "/" + static_cast<char>(drive);
    if (drive == 'C' || drive == kx::WideToUpper(FS().program[0]))
        MakeHostFolders(p);
    for (auto& n : names)
        p += "/" + MatchInFolder(p, n);
    // A link inside the tree must not lead out of it: the deepest part of
    // the path that exists has to resolve below the root.
    std::string existing = p;
    while (!Exists(existing) && existing.size() > FS().root.size())
        existing = existing.substr(0, existing.rfind('/'));
    char real[PATH_MAX], realRoot[PATH_MAX];
    if (realpath(existing.c_str(), real) && realpath(FS().root.c_str(), realRoot)) {
        std::string r(real), base(realRoot);
        if (r != base && r.rfind(base + "/", 0) != 0)
            return false;
    }
    *host = p;
    return true;
}

std::string ParentOf(const std::string& host)
{
    auto slash = host.rfind('/');
    return slash == std::string::npos ? host : host.substr(0, slash);
}

// Resolves a Windows path for a call; sets the last error on failure.
bool Resolve(const WCHAR* path, std::u16string* normalized, std::string* host)
{
    Guard g(DesktopLock());
    if (!NormalizeLocked(path, normalized, false)) {
        Self().lastError = path && *path ? ERROR_INVALID_NAME : ERROR_PATH_NOT_FOUND;
        return false;
    }
    LoadAttributesLocked();
    if (!HostPathLocked(*normalized, host)) {
        Self().lastError = ERROR_ACCESS_DENIED;
        return false;
    }
    return true;
}

DWORD StoredAttributes(const std::u16string& normalized, bool directory)
{
    Guard g(DesktopLock());
    LoadAttributesLocked();
    auto it = FS().attributes.find(Upper(normalized));
    DWORD a = it == FS().attributes.end() ? (directory ? 0 : FILE_ATTRIBUTE_ARCHIVE) : it->second;
    if (directory)
        a |= FILE_ATTRIBUTE_DIRECTORY;
    return a ? a : FILE_ATTRIBUTE_NORMAL;
}

void StoreAttributes(const std::u16string& normalized, DWORD attrs)
{
    Guard g(DesktopLock());
    LoadAttributesLocked();
    attrs &= FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
             FILE_ATTRIBUTE_TEMPORARY;
    FS().attributes[Upper(normalized)] = attrs;
    SaveAttributesLocked();
}

void ForgetAttributes(const std::u16string& normalized)
{
    Guard g(DesktopLock());
    LoadAttributesLocked();
    if (FS().attributes.erase(Upper(normalized)))
        SaveAttributesLocked();
}

DWORD ErrorFromErrno(int e)
{
    switch (e) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
        return ERROR_DISK_FULL;
    case EMFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

// Whether a path lies inside a folder whose changes are refused; sets
// ERROR_ACCESS_DENIED when it does.
bool WriteDenied(const std::u16string& normalized)
{
    std::u16string upper = Upper(normalized);
    Guard g(DesktopLock());
    for (const auto& folder : FS().writeDenied) {
        if (upper.size() > folder.size() && upper.compare(0, folder.size(), folder) == 0 &&
            upper[folder.size()] == u'\\') {
            Self().lastError = ERROR_ACCESS_DENIED;
            return true;
        }
    }
    return false;
}

// Counts down a pending failure; true for the call that is to fail.
bool FaultDue(unsigned FileSystem::*counter)
{
    Guard g(DesktopLock());
    unsigned& left = FS().*counter;
    return left != 0 && --left == 0;
}

// Missing file or missing folder on its way, as Windows tells them apart.
DWORD MissingError(const std::string& host) { return IsDirectory(ParentOf(host)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND; }

struct FileObject final : Object {
    int fd = -1;
    bool canRead = false;
    bool canWrite = false;
    ~FileObject() override
    {
        if (fd >= 0)
            close(fd);
    }
};

std::shared_ptr<FileObject> FileOf(HANDLE h)
{
    Guard g(DesktopLock());
    auto f = LookupLocked<FileObject>(h);
    if (!f)
        Self().lastError = ERROR_INVALID_HANDLE;
    return f;
}

FILETIME ToFileTime(const struct timespec& ts)
{
    uint64_t v = static_cast<uint64_t>(ts.tv_sec) * 10000000ull + static_cast<uint64_t>(ts.tv_nsec) / 100 +
                 116444736000000000ull;
    return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

}  // namespace

// ---- Simulation controls -------------------------------------------------------------------

namespace kx::win32 {

void SetFileSystemRoot(const std::string& hostFolder)
{
    Guard g(DesktopLock());
    FS().root = hostFolder;
    while (FS().root.size() > 1 && FS().root.back() == '/')
        FS().root.pop_back();
    FS().loaded = false;
    MakeHostFolders(FS().root + "/C");
}

std::string FileSystemRoot()
{
    Guard g(DesktopLock());
    return FS().root;
}

bool NormalizeWindowsPath(const WCHAR* windowsPath, std::u16string* normalized)
{
    Guard g(DesktopLock());
    return NormalizeLocked(windowsPath, normalized, false);
}

bool HostPathFor(const WCHAR* windowsPath, std::string* hostPath)
{
    std::u16string n;
    Guard g(DesktopLock());
    return NormalizeLocked(windowsPath, &n, false) && HostPathLocked(n, hostPath);
}

void SetFolderWriteDenied(const WCHAR* folder, bool denied)
{
    Guard g(DesktopLock());
    std::u16string n;
    if (!NormalizeLocked(folder, &n, false))
        return;
    n = Upper(n);
    while (n.size() > 3 && n.back() == u'\\')
        n.pop_back();
    auto& list = FS().writeDenied;
    list.erase(std::remove(list.begin(), list.end(), n), list.end());
    if (denied)
        list.push_back(n);
}

void FailNthFileRead(unsigned nth)
{
    Guard g(DesktopLock());
    FS().failReadIn = nth;
}

void FailNthFileWrite(unsigned nth)
{
    Guard g(DesktopLock());
    FS().failWriteIn = nth;
}

void ClearFileFaults()
{
    Guard g(DesktopLock());
    FS().writeDenied.clear();
    FS().failReadIn = 0;
    FS().failWriteIn = 0;
}

void SetProgramPath(const WCHAR* windowsPath)
{
    Guard g(DesktopLock());
    std::u16string n;
    if (!NormalizeLocked(windowsPath, &n, false))
        return;
    FS().program = n;
    auto slash = n.rfind('\\');
    FS().current = slash <= 2 ? n.substr(0, 3) : n.substr(0, slash);
}

}  // namespace kx::win32

// ---- Files --------------------------------------------------------------------------------

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE)
{
    std::u16string normalized;
    std::string host;
    if (!Resolve(path, &normalized, &host))
        return INVALID_HANDLE_VALUE;
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    bool write = (access & (GENERIC_WRITE | GENERIC_ALL)) != 0;
    bool read = (access & (GENERIC_READ | GENERIC_ALL)) != 0 || !write;
    if (IsDirectory(host)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (!IsDirectory(ParentOf(host))) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    bool existed = Exists(host);
    bool creates = !existed && disposition != OPEN_EXISTING && disposition != TRUNCATE_EXISTING;
    if ((write || creates) && WriteDenied(normalized))
        return INVALID_HANDLE_VALUE;
    if (existed && write && (StoredAttributes(normalized, false) & FILE_ATTRIBUTE_READONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
    switch (disposition) {
    case CREATE_NEW:
        if (existed) {
            SetLastError(ERROR_FILE_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_EXISTING:
        if (!existed) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        if (!write) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        if (!existed) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        flags |= O_TRUNC;
        break;
    }
    if ((flags & O_CREAT) && !write && !(flags & O_RDWR))
        flags = (flags & ~O_RDONLY) | O_RDWR;  // creating needs a writable descriptor on the host
    int fd = open(host.c_str(), flags, 0644);
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    if (!existed)
        StoreAttributes(normalized, (flagsAndAttributes & 0xFFFF) == FILE_ATTRIBUTE_NORMAL
                                        ? FILE_ATTRIBUTE_ARCHIVE
                                        : (flagsAndAttributes & 0xFFFF) | FILE_ATTRIBUTE_ARCHIVE);
    auto f = std::make_shared<FileObject>();
    f->fd = fd;
    f->canRead = read;
    f->canWrite = write;
    Guard g(DesktopLock());
    HANDLE h = InsertHandleLocked(f);
    Self().lastError =
        existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS;
    return h;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped)
{
    if (read)
        *read = 0;
    auto f = FileOf(file);
    if (!f)
        return FALSE;
    if (overlapped || (!buffer && toRead)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!f->canRead) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    bool fail = FaultDue(&FileSystem::failReadIn);
    if (fail)
        toRead /= 2;
    DWORD total = 0;
    while (total < toRead) {
        ssize_t n = ::read(f->fd, static_cast<BYTE*>(buffer) + total, toRead - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetLastError(ErrorFromErrno(errno));
            return FALSE;
        }
        if (n == 0)
            break;
        total += static_cast<DWORD>(n);
    }
    if (read)
        *read = total;
    if (fail) {
        SetLastError(ERROR_READ_FAULT);
        return FALSE;
    }
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped)
{
    if (written)
        *written = 0;
    auto f = FileOf(file);
    if (!f)
        return FALSE;
    if (overlapped || (!buffer && toWrite)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!f->canWrite) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    bool fail = FaultDue(&FileSystem::failWriteIn);
    if (fail)
        toWrite /= 2;
    DWORD total = 0;
    while (total < toWrite) {
        ssize_t n = ::write(f->fd, static_cast<const BYTE*>(buffer) + total, toWrite - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetLastError(ErrorFromErrno(errno));
            if (written)
                *written = total;
            return FALSE;
        }
        total += static_cast<DWORD>(n);
    }
    if (written)
        *written = total;
    if (fail) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file)
{
    auto f = FileOf(file);
    return f && fsync(f->fd) == 0 ? TRUE : FALSE;
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size)
{
    auto f = FileOf(file);
    struct stat st;
    if (!f || !size || fstat(f->fd, &st) != 0)
        return FALSE;
    size->QuadPart = st.st_size;
    return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh)
{
    LARGE_INTEGER s;
    if (!GetFileSizeEx(file, &s))
        return INVALID_FILE_SIZE;
    if (sizeHigh)
        *sizeHigh = static_cast<DWORD>(static_cast<ULONGLONG>(s.QuadPart) >> 32);
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(s.QuadPart);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD method)
{
    auto f = FileOf(file);
    if (!f)
        return FALSE;
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    off_t cur = lseek(f->fd, 0, SEEK_CUR);
    off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? cur : lseek(f->fd, 0, SEEK_END);
    if (base + distance.QuadPart < 0) {
        lseek(f->fd, cur, SEEK_SET);
        SetLastError(131);  // negative seek
        return FALSE;
    }
    off_t at = lseek(f->fd, static_cast<off_t>(base + distance.QuadPart), SEEK_SET);
    if (newPosition)
        newPosition->QuadPart = at;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method)
{
    LARGE_INTEGER d;
    d.QuadPart = distanceHigh ? (static_cast<LONGLONG>(*distanceHigh) << 32) | static_cast<ULONG>(distance) : distance;
    LARGE_INTEGER at;
    if (!SetFilePointerEx(file, d, &at, method))
        return INVALID_SET_FILE_POINTER;
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(at.QuadPart >> 32);
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(at.QuadPart);
}

BOOL SetEndOfFile(HANDLE file)
{
    auto f = FileOf(file);
    if (!f)
        return FALSE;
    if (!f->canWrite) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    off_t at = lseek(f->fd, 0, SEEK_CUR);
    return ftruncate(f->fd, at) == 0 ? TRUE : FALSE;
}

// ---- Folder operations -------------------------------------------------------------------------

BOOL DeleteFileW(LPCWSTR path)
{
    std::u16string n;
    std::string host;
    if (!Resolve(path, &n, &host) || WriteDenied(n))
        return FALSE;
    if (!Exists(host)) {
        SetLastError(MissingError(host));
        return FALSE;
    }
    if (IsDirectory(host) || (StoredAttributes(n, false) & FILE_ATTRIBUTE_READONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlink(host.c_str()) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    ForgetAttributes(n);
    return TRUE;
}

BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists)
{
    std::u16string nf, nt;
    std::string hf, ht;
    if (!Resolve(from, &nf, &hf) || !Resolve(to, &nt, &ht) || WriteDenied(nt))
        return FALSE;
    if (!Exists(hf) || IsDirectory(hf)) {
        SetLastError(Exists(hf) ? ERROR_ACCESS_DENIED : MissingError(hf));
        return FALSE;
    }
    if (Exists(ht) && failIfExists) {
        SetLastError(ERROR_FILE_EXISTS);
        return FALSE;
    }
    if (Exists(ht) && (IsDirectory(ht) || (StoredAttributes(nt, false) & FILE_ATTRIBUTE_READONLY))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::ifstream in(hf, std::ios::binary);
    std::ofstream out(ht, std::ios::binary | std::ios::trunc);
    if (!in || !out) {
        SetLastError(out ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    out << in.rdbuf();
    StoreAttributes(nt, StoredAttributes(nf, false) & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    return TRUE;
}

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    std::u16string nf, nt;
    std::string hf, ht;
    if (!Resolve(from, &nf, &hf) || !to || !Resolve(to, &nt, &ht) || WriteDenied(nf) || WriteDenied(nt))
        return FALSE;
    if (!Exists(hf)) {
        SetLastError(MissingError(hf));
        return FALSE;
    }
    if (Exists(ht) && Upper(nf) != Upper(nt)) {
        if (!(flags & MOVEFILE_REPLACE_EXISTING) || IsDirectory(ht) || IsDirectory(hf)) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
    }
    if (!IsDirectory(ParentOf(ht))) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    bool dir = IsDirectory(hf);
    DWORD attrs = StoredAttributes(nf, dir) & ~static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NORMAL);
    if (std::rename(hf.c_str(), ht.c_str()) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    ForgetAttributes(nf);
    StoreAttributes(nt, attrs);
    return TRUE;
}

BOOL MoveFileW(LPCWSTR from, LPCWSTR to) { return MoveFileExW(from, to, 0); }

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES)
{
    std::u16string n;
    std::string host;
    if (!Resolve(path, &n, &host) || WriteDenied(n))
        return FALSE;
    if (Exists(host)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (!IsDirectory(ParentOf(host))) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (mkdir(host.c_str(), 0755) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path)
{
    std::u16string n;
    std::string host;
    if (!Resolve(path, &n, &host) || WriteDenied(n))
        return FALSE;
    if (!IsDirectory(host)) {
        SetLastError(Exists(host) ? ERROR_DIRECTORY : MissingError(host));
        return FALSE;
    }
    if (n.size() <= 3 || rmdir(host.c_str()) != 0) {
        SetLastError(n.size() <= 3 ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
        return FALSE;
    }
    ForgetAttributes(n);
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR path)
{
    std::u16string n;
    std::string host;
    if (!Resolve(path, &n, &host))
        return INVALID_FILE_ATTRIBUTES;
    if (!Exists(host)) {
        SetLastError(MissingError(host));
        return INVALID_FILE_ATTRIBUTES;
    }
    return StoredAttributes(n, IsDirectory(host));
}

BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes)
{
    std::u16string n;
    std::string host;
    if (!Resolve(path, &n, &host))
        return FALSE;
    if (!Exists(host)) {
        SetLastError(MissingError(host));
        return FALSE;
    }
    StoreAttributes(n, attributes == FILE_ATTRIBUTE_NORMAL ? 0 : attributes);
    return TRUE;
}

DWORD GetCurrentDirectoryW(DWORD capacity, LPWSTR buffer)
{
    Guard g(DesktopLock());
    const std::u16string& cur = FS().current;
    if (!buffer || capacity <= cur.size())
        return static_cast<DWORD>(cur.size() + 1);
    return static_cast<DWORD>(CopyOut(cur, buffer, capacity));
}

BOOL SetCurrentDirectoryW(LPCWSTR path)
{
    std::u16string n;
    std::string host;
    if (!Resolve(path, &n, &host))
        return FALSE;
    if (!IsDirectory(host)) {
        SetLastError(Exists(host) ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    Guard g(DesktopLock());
    FS().current = n;
    return TRUE;
}

DWORD GetFullPathNameW(LPCWSTR path, DWORD capacity, LPWSTR buffer, LPWSTR* filePart)
{
    std::u16string n;
    {
        Guard g(DesktopLock());
        if (!NormalizeLocked(path, &n, true)) {
            Self().lastError = ERROR_INVALID_NAME;
            return 0;
        }
    }
    if (!buffer || capacity <= n.size())
        return static_cast<DWORD>(n.size() + 1);
    CopyOut(n, buffer, capacity);
    if (filePart) {
        size_t slash = n.rfind('\\');
        *filePart = slash + 1 < n.size() ? buffer + slash + 1 : nullptr;
    }
    return static_cast<DWORD>(n.size());
}

namespace {

DWORD FixedFolder(const std::u16string& folder, DWORD capacity, LPWSTR buffer)
{
    std::string host;
    kx::win32::HostPathFor(folder.c_str(), &host);
    MakeHostFolders(host);
    if (!buffer || capacity <= folder.size())
        return static_cast<DWORD>(folder.size() + 1);
    return static_cast<DWORD>(CopyOut(folder, buffer, capacity));
}

}  // namespace

DWORD GetTempPathW(DWORD capacity, LPWSTR buffer)
{
    return FixedFolder(u"C:\\Users\\User\\AppData\\Local\\Temp\\", capacity, buffer);
}

UINT GetWindowsDirectoryW(LPWSTR buffer, UINT capacity) { return FixedFolder(u"C:\\Windows", capacity, buffer); }

UINT GetSystemDirectoryW(LPWSTR buffer, UINT capacity)
{
    return FixedFolder(u"C:\\Windows\\system32", capacity, buffer);
}

namespace {

// Creates every missing folder of a path, level by level (each level is
// resolved on its own so that existing names keep their case). 0, or the
// error that stopped it.
DWORD CreateFolderChain(const std::u16string& folders)
{
    std::u16string n;
    std::string host;
    if (!Resolve(folders.c_str(), &n, &host))
        return GetLastError();
    if (Exists(host) && !IsDirectory(host))
        return ERROR_ALREADY_EXISTS;
    WCHAR drive;
    std::vector<std::u16string> names;
    SplitNormalized(n, &drive, &names);
    std::u16string partial = std::u16string(1, drive) + u":";
    for (auto& name : names) {
        partial += u"\\" + name;
        std::u16string pn;
        std::string ph;
        if (!Resolve(partial.c_str(), &pn, &ph))
            return GetLastError();
        if (IsDirectory(ph))
            continue;
        if (WriteDenied(pn))
            return GetLastError();
        if (mkdir(ph.c_str(), 0755) != 0)
            return ErrorFromErrno(errno);
    }
    return ERROR_SUCCESS;
}

}  // namespace

BOOL MakeSureDirectoryPathExists(LPCSTR path)
{
    if (!path)
        return FALSE;
    std::u16string p = kx::Utf8ToWide(path);
    std::replace(p.begin(), p.end(), u'/', u'\\');
    size_t last = p.rfind('\\');
    if (last == std::u16string::npos)
        return TRUE;
    const DWORD error = CreateFolderChain(p.substr(0, last));
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

int SHCreateDirectoryExW(HWND, LPCWSTR path, const SECURITY_ATTRIBUTES*)
{
    if (!path || !*path)
        return ERROR_BAD_PATHNAME;
    std::u16string n;
    std::string host;
    if (!Resolve(path, &n, &host))
        return static_cast<int>(GetLastError());
    if (IsDirectory(host))
        return ERROR_ALREADY_EXISTS;
    return static_cast<int>(CreateFolderChain(n));
}

// ---- Finding files -----------------------------------------------------------------------------

namespace {

// Windows wildcard match, case-insensitive: '*' any run, '?' one character;
// "*.*" matches every name and a trailing "." matches names without one.
bool WildcardMatch(const std::u16string& pattern, const std::u16string& name)
{
    if (pattern == u"*" || pattern == u"*.*")
        return true;
    std::u16string p = pattern, n = name;
    if (!p.empty() && p.back() == '.') {
        if (n != u"." && n != u".." && n.find('.') != std::u16string::npos)
            return false;
        p.pop_back();
    }
    size_t pi = 0, ni = 0, star = std::u16string::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || kx::WideToUpper(p[pi]) == kx::WideToUpper(n[ni]))) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ni;
        } else if (star != std::u16string::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

struct FindObject final : Object {
    std::vector<WIN32_FIND_DATAW> entries;
    size_t next = 0;
};

bool FillEntry(const std::string& hostDir, const std::u16string& folder, const std::string& name,
               WIN32_FIND_DATAW* data)
{
    std::u16string wide = kx::Utf8ToWide(name);
    if (wide.size() >= MAX_PATH)
        return false;
    struct stat st;
    if (stat((hostDir + "/" + name).c_str(), &st) != 0)
        return false;
    *data = WIN32_FIND_DATAW{};
    bool dir = S_ISDIR(st.st_mode);
    if (name == "." || name == "..")
        data->dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    else
        data->dwFileAttributes = StoredAttributes(folder + (folder.size() > 3 ? u"\\" : u"") + wide, dir);
    data->ftCreationTime = ToFileTime(st.st_ctim);
    data->ftLastAccessTime = ToFileTime(st.st_atim);
    data->ftLastWriteTime = ToFileTime(st.st_mtim);
    uint64_t size = dir ? 0 : static_cast<uint64_t>(st.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size);
    kx::WideCopy(data->cFileName, MAX_PATH, wide.c_str());
    return true;
}

}  // namespace

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data)
{
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::u16string n;
    {
        Guard g(DesktopLock());
        if (!NormalizeLocked(pattern, &n, true)) {
            Self().lastError = ERROR_INVALID_NAME;
            return INVALID_HANDLE_VALUE;
        }
    }
    size_t slash = n.rfind('\\');
    std::u16string folder = slash <= 2 ? n.substr(0, 3) : n.substr(0, slash);
    std::u16string wildcard = n.substr(slash + 1);
    if (wildcard.empty())
        wildcard = u"*";
    std::u16string nf;
    std::string hostDir;
    if (!Resolve(folder.c_str(), &nf, &hostDir))
        return INVALID_HANDLE_VALUE;
    DIR* d = opendir(hostDir.c_str());
    if (!d) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if ((name == "." || name == "..") && nf.size() <= 3)
            continue;  // a drive's top has neither
        if (WildcardMatch(wildcard, kx::Utf8ToWide(name)))
            names.push_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return kx::WideCompareInsensitive(kx::Utf8ToWide(a).c_str(), kx::Utf8ToWide(b).c_str()) < 0;
    });
    auto find = std::make_shared<FindObject>();
    for (auto& name : names) {
        WIN32_FIND_DATAW entry;
        if (FillEntry(hostDir, nf, name, &entry))
            find->entries.push_back(entry);
    }
    if (find->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *data = find->entries[0];
    find->next = 1;
    Guard g(DesktopLock());
    Self().lastError = ERROR_SUCCESS;
    return InsertHandleLocked(find);
}

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data)
{
    Guard g(DesktopLock());
    auto f = LookupLocked<FindObject>(find);
    if (!f || !data) {
        Self().lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    if (f->next >= f->entries.size()) {
        Self().lastError = ERROR_NO_MORE_FILES;
        return FALSE;
    }
    *data = f->entries[f->next++];
    return TRUE;
}

BOOL FindClose(HANDLE find)
{
    {
        Guard g(DesktopLock());
        if (!LookupLocked<FindObject>(find)) {
            Self().lastError = ERROR_INVALID_HANDLE;
            return FALSE;
        }
    }
    return CloseHandle(find);
}

// ---- The program's own module ------------------------------------------------------------------

namespace kx::win32::detail {
std::u16string ProgramPath()
{
    Guard g(DesktopLock());
    return FS().program;
}
}  // namespace kx::win32::detail
