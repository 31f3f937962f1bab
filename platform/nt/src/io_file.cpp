// File objects on device stacks: create, device control and close as a
// user-mode client sends them.
#include "io_internal.h"

#include "nt/pnp.h"
#include "nt/rtl.h"

#include <cstring>

namespace {

constexpr CSHORT kFileType = 5;
constexpr ULONG kFileTag = KX_POOL_TAG("File");
constexpr ULONG kFileNameTag = KX_POOL_TAG("FilN");
constexpr ULONG kUserBufferTag = KX_POOL_TAG("IoUb");

VOID DeleteFileObject(PVOID object)
{
    auto* file = static_cast<PFILE_OBJECT>(object);
    if (file->FileName.Buffer)
        ExFreePoolWithTag(file->FileName.Buffer, kFileNameTag);
    file->Type = 0;
    ExFreePoolWithTag(file, kFileTag);
}

OBJECT_TYPE g_fileObjectType = {"File", DeleteFileObject};

PFILE_OBJECT NewFileObject(PDEVICE_OBJECT device, const UNICODE_STRING* name, PFILE_OBJECT related)
{
    kx::nt::detail::SystemPoolScope system;
    auto* file = static_cast<PFILE_OBJECT>(ExAllocatePoolWithTag(NonPagedPoolNx, sizeof(FILE_OBJECT), kFileTag));
    if (file == nullptr)
        return nullptr;
    std::memset(file, 0, sizeof(*file));
    file->Type = kFileType;
    file->Size = sizeof(FILE_OBJECT);
    file->DeviceObject = device;
    file->RelatedFileObject = related;
    USHORT length = name ? static_cast<USHORT>(name->Length & ~1u) : 0;
    auto* buffer = static_cast<PWSTR>(ExAllocatePoolWithTag(NonPagedPoolNx, length + sizeof(WCHAR), kFileNameTag));
    if (buffer == nullptr) {
        ExFreePoolWithTag(file, kFileTag);
        return nullptr;
    }
    if (length)
        std::memcpy(buffer, name->Buffer, length);
    buffer[length / sizeof(WCHAR)] = 0;
    file->FileName = {length, static_cast<USHORT>(length + sizeof(WCHAR)), buffer};
    if (!NT_SUCCESS(ObRegisterObject(file, &g_fileObjectType))) {
        DeleteFileObject(file);
        return nullptr;
    }
    return file;
}

NTSTATUS SendFileIrp(PFILE_OBJECT file, UCHAR major)
{
    PDEVICE_OBJECT top = IoGetAttachedDeviceReference(file->DeviceObject);
    PIRP irp = kx::nt::detail::AllocateStackIrp(top, major, 0, STATUS_SUCCESS);
    NTSTATUS status = STATUS_INSUFFICIENT_RESOURCES;
    if (irp != nullptr) {
        IoGetNextIrpStackLocation(irp)->FileObject = file;
        irp->Tail.Overlay.OriginalFileObject = file;
        irp->RequestorMode = UserMode;
        status = kx::nt::detail::SendAndWait(top, irp, nullptr);
    }
    ObDereferenceObject(top);
    return status;
}

}  // namespace

POBJECT_TYPE g_ioFileObjectTypePointer = &g_fileObjectType;
POBJECT_TYPE* IoFileObjectType = &g_ioFileObjectTypePointer;

namespace kx::nt {

NTSTATUS IoOpenFileOnDevice(PDEVICE_OBJECT device, const UNICODE_STRING* fileName, PFILE_OBJECT related,
                            ACCESS_MASK access, IoFile* file)
{
    if (device == nullptr || file == nullptr)
        return STATUS_INVALID_PARAMETER;
    file->fileObject = nullptr;
    PFILE_OBJECT object = NewFileObject(device, fileName, related);
    if (object == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;

    PDEVICE_OBJECT top = IoGetAttachedDeviceReference(device);
    IO_SECURITY_CONTEXT security = {};
    security.DesiredAccess = access;
    NTSTATUS status = STATUS_INSUFFICIENT_RESOURCES;
    PIRP irp = detail::AllocateStackIrp(top, IRP_MJ_CREATE, 0, STATUS_SUCCESS);
    if (irp != nullptr) {
        PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
        stack->FileObject = object;
        stack->Parameters.Create.SecurityContext = &security;
        irp->Tail.Overlay.OriginalFileObject = object;
        irp->RequestorMode = UserMode;
        status = detail::SendAndWait(top, irp, nullptr);
    }
    ObDereferenceObject(top);
    if (!NT_SUCCESS(status)) {
        ObDereferenceObject(object);
        return status;
    }
    ObReferenceObject(device);
    InterlockedIncrement(&detail::BottomOfStack(device)->ReferenceCount);
    file->fileObject = object;
    return status;
}

namespace {

// One device-control request from a client, from submission to its end.
struct ControlRequest {
    PDEVICE_OBJECT top = nullptr;  // referenced
    ULONG code = 0;
    ULONG method = 0;
    PVOID system = nullptr;
    VOID* output = nullptr;
    ULONG outputLength = 0;
    PKEVENT done = nullptr;
    PIO_STATUS_BLOCK ioStatus = nullptr;
};

VOID FinishControl(ControlRequest* request, PIRP irp)
{
    IO_STATUS_BLOCK result = irp->IoStatus;
    if (request->method == METHOD_BUFFERED) {
        if (!NT_ERROR(result.Status) && request->outputLength) {
            if (result.Information > request->outputLength) {
                NtVerifierReportViolation(NtViolationInvalidParameter, "IoCompleteRequest",
                                          "device control 0x%08lx returned %llu bytes into a %lu-byte buffer",
                                          static_cast<unsigned long>(request->code),
                                          static_cast<unsigned long long>(result.Information),
                                          static_cast<unsigned long>(request->outputLength));
                result.Information = request->outputLength;
            }
            std::memcpy(request->output, request->system, result.Information);
        }
        if (request->system)
            ExFreePoolWithTag(request->system, kUserBufferTag);
    }
    {
        kx::nt::detail::SystemPoolScope system;
        IoFreeIrp(irp);
    }
    ObDereferenceObject(request->top);
    if (request->ioStatus)
        *request->ioStatus = result;
    PKEVENT done = request->done;
    delete request;
    if (done)
        KeSetEvent(done, IO_NO_INCREMENT, FALSE);
}

NTSTATUS ControlDone(PDEVICE_OBJECT, PIRP irp, PVOID context)
{
    FinishControl(static_cast<ControlRequest*>(context), irp);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

// Builds and sends the request; *sent is false when it never reached a
// driver (nothing will complete it then).
NTSTATUS SubmitControl(const IoFile& file, ULONG code, const VOID* input, ULONG inputLength, VOID* output,
                       ULONG outputLength, PKEVENT done, PIO_STATUS_BLOCK ioStatus, bool* sent)
{
    *sent = false;
    PFILE_OBJECT object = file.fileObject;
    if (object == nullptr)
        return STATUS_INVALID_HANDLE;
    if ((input == nullptr && inputLength) || (output == nullptr && outputLength))
        return STATUS_INVALID_PARAMETER;
    ULONG method = METHOD_FROM_CTL_CODE(code);
    if (method == METHOD_IN_DIRECT || method == METHOD_OUT_DIRECT)
        return STATUS_NOT_SUPPORTED;

    auto* request = new ControlRequest();
    request->top = IoGetAttachedDeviceReference(object->DeviceObject);
    request->code = code;
    request->method = method;
    request->output = output;
    request->outputLength = outputLength;
    request->done = done;
    request->ioStatus = ioStatus;
    PIRP irp = detail::AllocateStackIrp(request->top, IRP_MJ_DEVICE_CONTROL, 0, STATUS_SUCCESS);
    if (irp == nullptr) {
        ObDereferenceObject(request->top);
        delete request;
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
    stack->FileObject = object;
    stack->Parameters.DeviceIoControl.IoControlCode = code;
    stack->Parameters.DeviceIoControl.InputBufferLength = inputLength;
    stack->Parameters.DeviceIoControl.OutputBufferLength = outputLength;
    irp->Tail.Overlay.OriginalFileObject = object;
    irp->RequestorMode = UserMode;
    if (method == METHOD_BUFFERED) {
        ULONG length = inputLength > outputLength ? inputLength : outputLength;
        if (length) {
            detail::SystemPoolScope charge;
            request->system = ExAllocatePoolWithTag(NonPagedPoolNx, length, kUserBufferTag);
            if (request->system == nullptr) {
                IoFreeIrp(irp);
                ObDereferenceObject(request->top);
                delete request;
                return STATUS_INSUFFICIENT_RESOURCES;
            }
            std::memset(request->system, 0, length);
            if (inputLength)
                std::memcpy(request->system, input, inputLength);
        }
        irp->AssociatedIrp.SystemBuffer = request->system;
    } else {
        stack->Parameters.DeviceIoControl.Type3InputBuffer = const_cast<PVOID>(input);
        irp->UserBuffer = output;
    }
    IoSetCompletionRoutine(irp, ControlDone, request, TRUE, TRUE, TRUE);
    PDEVICE_OBJECT top = request->top;
    NTSTATUS status = detail::CallDriverChecked(top, irp, sent);
    if (!*sent) {
        if (request->system)
            ExFreePoolWithTag(request->system, kUserBufferTag);
        IoFreeIrp(irp);
        ObDereferenceObject(top);
        delete request;
    }
    return status;
}

}  // namespace

NTSTATUS IoDeviceControlFileAsync(const IoFile& file, ULONG code, const VOID* input, ULONG inputLength, VOID* output,
                                  ULONG outputLength, PKEVENT done, PIO_STATUS_BLOCK ioStatus)
{
    bool sent;
    return SubmitControl(file, code, input, inputLength, output, outputLength, done, ioStatus, &sent);
}

NTSTATUS IoDeviceControlFile(const IoFile& file, ULONG code, const VOID* input, ULONG inputLength, VOID* output,
                             ULONG outputLength, ULONG_PTR* bytesReturned)
{
    if (bytesReturned)
        *bytesReturned = 0;
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    IO_STATUS_BLOCK result = {};
    bool sent;
    NTSTATUS status =
        SubmitControl(file, code, input, inputLength, output, outputLength, &done, &result, &sent);
    if (!sent)
        return status;
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    if (bytesReturned)
        *bytesReturned = result.Information;
    return result.Status;
}

NTSTATUS IoCloseFile(IoFile* file)
{
    if (file == nullptr || file->fileObject == nullptr)
        return STATUS_INVALID_HANDLE;
    PFILE_OBJECT object = file->fileObject;
    file->fileObject = nullptr;
    SendFileIrp(object, IRP_MJ_CLEANUP);
    NTSTATUS status = SendFileIrp(object, IRP_MJ_CLOSE);
    PDEVICE_OBJECT device = object->DeviceObject;
    ObDereferenceObject(object);
    InterlockedDecrement(&detail::BottomOfStack(device)->ReferenceCount);
    PnpFileClosed(device);
    ObDereferenceObject(device);
    return status;
}

}  // namespace kx::nt
