// Read-only file services over the simulated PC's system folder.
#include "io_internal.h"

#include "nt/ob.h"
#include "nt/zw.h"

#include "base/wstring.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct HostFile {
    int fd = -1;
    bool synchronous = false;
    bool directory = false;
    LONGLONG position = 0;
};

VOID DeleteHostFile(PVOID object)
{
    auto* file = static_cast<HostFile*>(object);
    if (file->fd >= 0)
        ::close(file->fd);
    delete file;
}

OBJECT_TYPE g_hostFileType = {"HostFile", DeleteHostFile};

std::mutex& RootLock()
{
    static std::mutex lock;
    return lock;
}

std::string& RootFolder()
{
    static std::string root;
    return root;
}

constexpr ACCESS_MASK kWriteAccess = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                     DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

bool ValidComponent(const std::u16string& part)
{
    if (part.empty() || part == u"." || part == u"..")
        return false;
    for (char16_t c : part) {
        if (c < 0x20 || c == u'/' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
            c == u'>' || c == u'|')
            return false;
    }
    return true;
}

// Finds `part` in `folder`, exactly or else ignoring case.
bool FindEntry(const std::string& folder, const std::u16string& part, std::string* found)
{
    std::string exact = kx::WideToUtf8(part);
    struct stat st;
    if (::lstat((folder + "/" + exact).c_str(), &st) == 0) {
        *found = exact;
        return true;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return false;
    bool ok = false;
    while (dirent* entry = ::readdir(dir)) {
        std::u16string name = kx::Utf8ToWide(entry->d_name);
        if (name.size() == part.size() && kx::WideCompareInsensitive(name.c_str(), part.c_str()) == 0) {
            *found = entry->d_name;
            ok = true;
            break;
        }
    }
    ::closedir(dir);
    return ok;
}

// Maps "\SystemRoot\a\b" onto the host folder; refuses any escape.
NTSTATUS MapPath(PCUNICODE_STRING objectName, std::string* hostPath)
{
    static const std::u16string prefix = u"\\SystemRoot\\";
    std::u16string name = kx::nt::detail::ToWide(objectName);
    if (name.size() < prefix.size() ||
        kx::WideCompareInsensitiveN(name.c_str(), prefix.c_str(), prefix.size()) != 0)
        return STATUS_OBJECT_PATH_NOT_FOUND;
    std::string root;
    {
        std::lock_guard<std::mutex> lock(RootLock());
        root = RootFolder();
    }
    if (root.empty())
        return STATUS_OBJECT_PATH_NOT_FOUND;

    std::vector<std::u16string> parts;
    size_t start = prefix.size();
    while (true) {
        size_t slash = name.find(u'\\', start);
        parts.push_back(name.substr(start, slash == std::u16string::npos ? std::u16string::npos : slash - start));
        if (slash == std::u16string::npos)
            break;
        start = slash + 1;
    }
    for (const std::u16string& part : parts)
        if (!ValidComponent(part))
            return STATUS_OBJECT_NAME_INVALID;

    std::string path = root;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string entry;
        if (!FindEntry(path, parts[i], &entry))
            return i + 1 < parts.size() ? STATUS_OBJECT_PATH_NOT_FOUND : STATUS_OBJECT_NAME_NOT_FOUND;
        path += "/" + entry;
    }

    // Links inside the folder may not lead out of it.
    char realRoot[PATH_MAX];
    char realPath[PATH_MAX];
    if (::realpath(root.c_str(), realRoot) == nullptr || ::realpath(path.c_str(), realPath) == nullptr)
        return STATUS_OBJECT_NAME_NOT_FOUND;
    std::string inside = std::string(realRoot) + "/";
    if (std::string(realPath).compare(0, inside.size(), inside) != 0)
        return STATUS_ACCESS_DENIED;
    *hostPath = realPath;
    return STATUS_SUCCESS;
}

NTSTATUS FileFromHandle(HANDLE handle, ACCESS_MASK needed, HostFile** file)
{
    PVOID object = nullptr;
    POBJECT_TYPE type = nullptr;
    ACCESS_MASK granted = 0;
    if (!NT_SUCCESS(ObQueryHandle(handle, &object, &type, &granted)))
        return STATUS_INVALID_HANDLE;
    if (type != &g_hostFileType)
        return STATUS_OBJECT_TYPE_MISMATCH;
    if ((granted & needed) != needed)
        return STATUS_ACCESS_DENIED;
    *file = static_cast<HostFile*>(object);
    return STATUS_SUCCESS;
}

bool AtPassive(PCSTR call)
{
    if (KeGetCurrentIrql() == PASSIVE_LEVEL)
        return true;
    NtVerifierReportViolation(NtViolationIrql, call, "file services need PASSIVE_LEVEL (IRQL %u)",
                              unsigned(KeGetCurrentIrql()));
    return false;
}

NTSTATUS Finish(PIO_STATUS_BLOCK iosb, NTSTATUS status, ULONG_PTR information)
{
    if (iosb) {
        iosb->Status = status;
        iosb->Information = information;
    }
    return status;
}

}  // namespace

NTSTATUS ZwCreateFile(PHANDLE FileHandle, ACCESS_MASK DesiredAccess, POBJECT_ATTRIBUTES ObjectAttributes,
                      PIO_STATUS_BLOCK IoStatusBlock, PLARGE_INTEGER AllocationSize, ULONG FileAttributes,
                      ULONG ShareAccess, ULONG CreateDisposition, ULONG CreateOptions, PVOID EaBuffer,
                      ULONG EaLength)
{
    if (!AtPassive("ZwCreateFile"))
        return STATUS_INVALID_DEVICE_STATE;
    if (FileHandle == nullptr || IoStatusBlock == nullptr || ObjectAttributes == nullptr)
        return STATUS_INVALID_PARAMETER;
    *FileHandle = nullptr;
    if (ObjectAttributes->RootDirectory != nullptr)
        return Finish(IoStatusBlock, STATUS_OBJECT_PATH_SYNTAX_BAD, 0);
    if (DesiredAccess & kWriteAccess)
        return Finish(IoStatusBlock, STATUS_ACCESS_DENIED, 0);  // the system folder is read-only
    if (CreateDisposition != FILE_OPEN && CreateDisposition != FILE_OPEN_IF)
        return Finish(IoStatusBlock, STATUS_ACCESS_DENIED, 0);
    if ((CreateOptions & FILE_DIRECTORY_FILE) && (CreateOptions & FILE_NON_DIRECTORY_FILE))
        return Finish(IoStatusBlock, STATUS_INVALID_PARAMETER, 0);

    std::string path;
    NTSTATUS status = MapPath(ObjectAttributes->ObjectName, &path);
    if (!NT_SUCCESS(status))
        return Finish(IoStatusBlock, status, 0);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Finish(IoStatusBlock, errno == EACCES ? STATUS_ACCESS_DENIED : STATUS_OBJECT_NAME_NOT_FOUND, 0);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return Finish(IoStatusBlock, STATUS_UNEXPECTED_IO_ERROR, 0);
    }
    bool directory = S_ISDIR(st.st_mode);
    if (directory && (CreateOptions & FILE_NON_DIRECTORY_FILE)) {
        ::close(fd);
        return Finish(IoStatusBlock, STATUS_FILE_IS_A_DIRECTORY, 0);
    }
    if (!directory && (CreateOptions & FILE_DIRECTORY_FILE)) {
        ::close(fd);
        return Finish(IoStatusBlock, STATUS_NOT_A_DIRECTORY, 0);
    }

    auto* file = new HostFile();
    file->fd = fd;
    file->directory = directory;
    file->synchronous = (CreateOptions & (FILE_SYNCHRONOUS_IO_ALERT | FILE_SYNCHRONOUS_IO_NONALERT)) != 0;
    status = ObRegisterObject(file, &g_hostFileType);
    if (!NT_SUCCESS(status)) {
        DeleteHostFile(file);
        return Finish(IoStatusBlock, status, 0);
    }
    ACCESS_MASK granted = DesiredAccess & ~GENERIC_READ;
    if (DesiredAccess & GENERIC_READ)
        granted |= FILE_GENERIC_READ;
    status = ObCreateHandle(file, granted, FileHandle);
    ObDereferenceObject(file);
    return Finish(IoStatusBlock, status, NT_SUCCESS(status) ? FILE_OPENED : 0);
}

NTSTATUS ZwReadFile(HANDLE FileHandle, HANDLE Event, PIO_APC_ROUTINE ApcRoutine, PVOID ApcContext,
                    PIO_STATUS_BLOCK IoStatusBlock, PVOID Buffer, ULONG Length, PLARGE_INTEGER ByteOffset,
                    PULONG Key)
{
    if (!AtPassive("ZwReadFile"))
        return STATUS_INVALID_DEVICE_STATE;
    if (IoStatusBlock == nullptr || (Buffer == nullptr && Length > 0))
        return STATUS_INVALID_PARAMETER;
    if (Event != nullptr || ApcRoutine != nullptr)
        return Finish(IoStatusBlock, STATUS_NOT_SUPPORTED, 0);  // all I/O here is synchronous
    HostFile* file = nullptr;
    NTSTATUS status = FileFromHandle(FileHandle, FILE_READ_DATA, &file);
    if (!NT_SUCCESS(status))
        return Finish(IoStatusBlock, status, 0);
    if (file->directory)
        return Finish(IoStatusBlock, STATUS_INVALID_DEVICE_REQUEST, 0);

    LONGLONG offset;
    bool usePosition = ByteOffset == nullptr || (ByteOffset->u.HighPart == FILE_USE_FILE_POINTER_POSITION_HIGH &&
                                                 ByteOffset->u.LowPart == FILE_USE_FILE_POINTER_POSITION_LOW);
    if (usePosition) {
        if (!file->synchronous)
            return Finish(IoStatusBlock, STATUS_INVALID_PARAMETER, 0);
        offset = file->position;
    } else {
        offset = ByteOffset->QuadPart;
    }
    if (offset < 0)
        return Finish(IoStatusBlock, STATUS_INVALID_PARAMETER, 0);

    struct stat st;
    if (::fstat(file->fd, &st) != 0)
        return Finish(IoStatusBlock, STATUS_UNEXPECTED_IO_ERROR, 0);
    if (Length > 0 && offset >= st.st_size)
        return Finish(IoStatusBlock, STATUS_END_OF_FILE, 0);

    size_t done = 0;
    while (done < Length) {
        ssize_t n = ::pread(file->fd, static_cast<char*>(Buffer) + done, Length - done, offset + LONGLONG(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Finish(IoStatusBlock, STATUS_UNEXPECTED_IO_ERROR, 0);
        if (n == 0)
            break;
        done += size_t(n);
    }
    if (file->synchronous)
        file->position = offset + LONGLONG(done);
    return Finish(IoStatusBlock, STATUS_SUCCESS, done);
}

NTSTATUS ZwQueryInformationFile(HANDLE FileHandle, PIO_STATUS_BLOCK IoStatusBlock, PVOID FileInformation,
                                ULONG Length, FILE_INFORMATION_CLASS FileInformationClass)
{
    if (!AtPassive("ZwQueryInformationFile"))
        return STATUS_INVALID_DEVICE_STATE;
    if (IoStatusBlock == nullptr || FileInformation == nullptr)
        return STATUS_INVALID_PARAMETER;
    HostFile* file = nullptr;
    NTSTATUS status = FileFromHandle(FileHandle, 0, &file);
    if (!NT_SUCCESS(status))
        return Finish(IoStatusBlock, status, 0);
    switch (FileInformationClass) {
    case FileStandardInformation: {
        if (Length < sizeof(FILE_STANDARD_INFORMATION))
            return Finish(IoStatusBlock, STATUS_INFO_LENGTH_MISMATCH, 0);
        struct stat st;
        if (::fstat(file->fd, &st) != 0)
            return Finish(IoStatusBlock, STATUS_UNEXPECTED_IO_ERROR, 0);
        auto* info = static_cast<PFILE_STANDARD_INFORMATION>(FileInformation);
        *info = {};
        info->EndOfFile.QuadPart = file->directory ? 0 : st.st_size;
        info->AllocationSize.QuadPart = LONGLONG(ALIGN_UP_BY(info->EndOfFile.QuadPart, 4096));
        info->NumberOfLinks = static_cast<ULONG>(st.st_nlink);
        info->Directory = file->directory ? TRUE : FALSE;
        return Finish(IoStatusBlock, STATUS_SUCCESS, sizeof(FILE_STANDARD_INFORMATION));
    }
    case FilePositionInformation: {
        if (Length < sizeof(FILE_POSITION_INFORMATION))
            return Finish(IoStatusBlock, STATUS_INFO_LENGTH_MISMATCH, 0);
        static_cast<PFILE_POSITION_INFORMATION>(FileInformation)->CurrentByteOffset.QuadPart = file->position;
        return Finish(IoStatusBlock, STATUS_SUCCESS, sizeof(FILE_POSITION_INFORMATION));
    }
    }
    return Finish(IoStatusBlock, STATUS_INVALID_INFO_CLASS, 0);
}

NTSTATUS ZwSetInformationFile(HANDLE FileHandle, PIO_STATUS_BLOCK IoStatusBlock, PVOID FileInformation,
                              ULONG Length, FILE_INFORMATION_CLASS FileInformationClass)
{
    if (!AtPassive("ZwSetInformationFile"))
        return STATUS_INVALID_DEVICE_STATE;
    if (IoStatusBlock == nullptr || FileInformation == nullptr)
        return STATUS_INVALID_PARAMETER;
    HostFile* file = nullptr;
    NTSTATUS status = FileFromHandle(FileHandle, 0, &file);
    if (!NT_SUCCESS(status))
        return Finish(IoStatusBlock, status, 0);
    if (FileInformationClass != FilePositionInformation)
        return Finish(IoStatusBlock, STATUS_INVALID_INFO_CLASS, 0);
    if (Length < sizeof(FILE_POSITION_INFORMATION))
        return Finish(IoStatusBlock, STATUS_INFO_LENGTH_MISMATCH, 0);
    LONGLONG position = static_cast<PFILE_POSITION_INFORMATION>(FileInformation)->CurrentByteOffset.QuadPart;
    if (position < 0)
        return Finish(IoStatusBlock, STATUS_INVALID_PARAMETER, 0);
    file->position = position;
    return Finish(IoStatusBlock, STATUS_SUCCESS, 0);
}

namespace kx::nt {

VOID SetSystemRoot(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(RootLock());
    RootFolder() = folder;
}

std::string SystemRoot()
{
    std::lock_guard<std::mutex> lock(RootLock());
    return RootFolder();
}

}  // namespace kx::nt
