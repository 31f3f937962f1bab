// IRP allocation, the call path down a device stack and completion back up.
#include "io_internal.h"

#include "nt/ke.h"
#include "nt/rtl.h"

#include <cstring>

namespace {

constexpr CSHORT kIrpType = 6;
constexpr ULONG kIrpTag = KX_POOL_TAG("Irp ");
constexpr ULONG kSystemBufferTag = KX_POOL_TAG("IoSb");

// Private IRP flags (high bits, unused by drivers).
constexpr ULONG kIrpFromBuild = 0x40000000;  // IoBuildDeviceIoControlRequest: finishes at the top

KSPIN_LOCK& CancelLock()
{
    static KSPIN_LOCK lock = [] {
        KSPIN_LOCK l;
        KeInitializeSpinLock(&l);
        return l;
    }();
    return lock;
}

bool CheckIrp(PIRP irp, PCSTR call)
{
    if (irp == nullptr || irp->Type != kIrpType) {
        NtVerifierReportViolation(NtViolationInvalidParameter, call, "%p is not an IRP", static_cast<PVOID>(irp));
        return false;
    }
    return true;
}

bool RoutineApplies(UCHAR control, NTSTATUS status, BOOLEAN cancelled)
{
    if (NT_SUCCESS(status) && (control & SL_INVOKE_ON_SUCCESS))
        return true;
    if (!NT_SUCCESS(status) && (control & SL_INVOKE_ON_ERROR))
        return true;
    return cancelled && (control & SL_INVOKE_ON_CANCEL);
}

// The end of an IRP that a caller waits for through its event and status block.
VOID FinishBuiltIrp(PIRP irp)
{
    if ((irp->Flags & IRP_BUFFERED_IO) && irp->AssociatedIrp.SystemBuffer) {
        if ((irp->Flags & IRP_INPUT_OPERATION) && !NT_ERROR(irp->IoStatus.Status) && irp->UserBuffer) {
            ULONG outputLength = irp->UserBufferLength;
            ULONG_PTR n = irp->IoStatus.Information;
            if (n > outputLength) {
                NtVerifierReportViolation(NtViolationInvalidParameter, "IoCompleteRequest",
                                          "IRP information %llu exceeds the output buffer of %lu bytes",
                                          static_cast<unsigned long long>(n), static_cast<unsigned long>(outputLength));
                n = outputLength;
            }
            std::memcpy(irp->UserBuffer, irp->AssociatedIrp.SystemBuffer, n);
        }
        if (irp->Flags & IRP_DEALLOCATE_BUFFER)
            ExFreePoolWithTag(irp->AssociatedIrp.SystemBuffer, kSystemBufferTag);
        irp->AssociatedIrp.SystemBuffer = nullptr;
    }
    if (irp->UserIosb)
        *irp->UserIosb = irp->IoStatus;
    PKEVENT event = irp->UserEvent;
    IoFreeIrp(irp);
    if (event)
        KeSetEvent(event, IO_NO_INCREMENT, FALSE);
}

}  // namespace

USHORT IoSizeOfIrp(CCHAR StackSize)
{
    return static_cast<USHORT>(sizeof(IRP) + static_cast<size_t>(StackSize) * sizeof(IO_STACK_LOCATION));
}

VOID IoInitializeIrp(PIRP Irp, USHORT PacketSize, CCHAR StackSize)
{
    std::memset(Irp, 0, PacketSize);
    Irp->Type = kIrpType;
    Irp->Size = PacketSize;
    Irp->StackCount = StackSize;
    Irp->CurrentLocation = static_cast<CHAR>(StackSize + 1);
    InitializeListHead(&Irp->Tail.Overlay.ListEntry);
    Irp->Tail.Overlay.CurrentStackLocation = reinterpret_cast<PIO_STACK_LOCATION>(Irp + 1) + StackSize;
}

PIRP IoAllocateIrp(CCHAR StackSize, BOOLEAN ChargeQuota)
{
    if (StackSize < 1) {
        NtVerifierReportViolation(NtViolationInvalidParameter, "IoAllocateIrp", "stack size %d", int(StackSize));
        return nullptr;
    }
    USHORT size = IoSizeOfIrp(StackSize);
    PIRP irp = static_cast<PIRP>(ExAllocatePoolWithTag(NonPagedPoolNx, size, kIrpTag));
    if (irp == nullptr)
        return nullptr;
    IoInitializeIrp(irp, size, StackSize);
    return irp;
}

VOID IoReuseIrp(PIRP Irp, NTSTATUS Status)
{
    if (!CheckIrp(Irp, "IoReuseIrp"))
        return;
    USHORT size = Irp->Size;
    CCHAR stackSize = Irp->StackCount;
    ULONG keep = Irp->Flags & kIrpFromBuild;
    IoInitializeIrp(Irp, size, stackSize);
    Irp->Flags |= keep;
    Irp->IoStatus.Status = Status;
}

VOID IoFreeIrp(PIRP Irp)
{
    if (!CheckIrp(Irp, "IoFreeIrp"))
        return;
    if (Irp->CancelRoutine != nullptr)
        NtVerifierReportViolation(NtViolationInvalidParameter, "IoFreeIrp", "IRP %p freed with a cancel routine set",
                                  static_cast<PVOID>(Irp));
    Irp->Type = 0;
    ExFreePoolWithTag(Irp, kIrpTag);
}

VOID IoCopyCurrentIrpStackLocationToNext(PIRP Irp)
{
    PIO_STACK_LOCATION current = IoGetCurrentIrpStackLocation(Irp);
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(Irp);
    std::memcpy(next, current, offsetof(IO_STACK_LOCATION, CompletionRoutine));
    next->Control = 0;
    next->CompletionRoutine = nullptr;
    next->Context = nullptr;
}

VOID IoSetCompletionRoutine(PIRP Irp, PIO_COMPLETION_ROUTINE CompletionRoutine, PVOID Context,
                            BOOLEAN InvokeOnSuccess, BOOLEAN InvokeOnError, BOOLEAN InvokeOnCancel)
{
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(Irp);
    next->CompletionRoutine = CompletionRoutine;
    next->Context = Context;
    next->Control = 0;
    if (InvokeOnSuccess)
        next->Control |= SL_INVOKE_ON_SUCCESS;
    if (InvokeOnError)
        next->Control |= SL_INVOKE_ON_ERROR;
    if (InvokeOnCancel)
        next->Control |= SL_INVOKE_ON_CANCEL;
}

PIRP IoBuildDeviceIoControlRequest(ULONG IoControlCode, PDEVICE_OBJECT DeviceObject, PVOID InputBuffer,
                                   ULONG InputBufferLength, PVOID OutputBuffer, ULONG OutputBufferLength,
                                   BOOLEAN InternalDeviceIoControl, PKEVENT Event, PIO_STATUS_BLOCK IoStatusBlock)
{
    if (DeviceObject == nullptr)
        return nullptr;
    ULONG method = METHOD_FROM_CTL_CODE(IoControlCode);
    if (method == METHOD_IN_DIRECT || method == METHOD_OUT_DIRECT)
        return nullptr;  // no MDLs in this system
    PIRP irp = IoAllocateIrp(DeviceObject->StackSize, FALSE);
    if (irp == nullptr)
        return nullptr;
    PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
    stack->MajorFunction = InternalDeviceIoControl ? IRP_MJ_INTERNAL_DEVICE_CONTROL : IRP_MJ_DEVICE_CONTROL;
    stack->Parameters.DeviceIoControl.IoControlCode = IoControlCode;
    stack->Parameters.DeviceIoControl.InputBufferLength = InputBufferLength;
    stack->Parameters.DeviceIoControl.OutputBufferLength = OutputBufferLength;
    if (method == METHOD_BUFFERED) {
        ULONG length = InputBufferLength > OutputBufferLength ? InputBufferLength : OutputBufferLength;
        if (length > 0) {
            PVOID buffer = ExAllocatePoolWithTag(NonPagedPoolNx, length, kSystemBufferTag);
            if (buffer == nullptr) {
                IoFreeIrp(irp);
                return nullptr;
            }
            std::memset(buffer, 0, length);
            if (InputBuffer && InputBufferLength)
                std::memcpy(buffer, InputBuffer, InputBufferLength);
            irp->AssociatedIrp.SystemBuffer = buffer;
            irp->Flags |= IRP_BUFFERED_IO | IRP_DEALLOCATE_BUFFER;
            if (OutputBuffer && OutputBufferLength)
                irp->Flags |= IRP_INPUT_OPERATION;
        }
        irp->UserBuffer = OutputBuffer;
        irp->UserBufferLength = OutputBufferLength;
    } else {
        stack->Parameters.DeviceIoControl.Type3InputBuffer = InputBuffer;
        irp->UserBuffer = OutputBuffer;
    }
    irp->Flags |= kIrpFromBuild;
    irp->UserIosb = IoStatusBlock;
    irp->UserEvent = Event;
    irp->RequestorMode = KernelMode;
    irp->IoStatus.Status = STATUS_NOT_SUPPORTED;
    return irp;
}

namespace {

// IoCallDriver; *dispatched tells whether a dispatch routine got the IRP.
NTSTATUS CallDriver(PDEVICE_OBJECT DeviceObject, PIRP Irp, bool* dispatched)
{
    *dispatched = false;
    if (!CheckIrp(Irp, "IoCallDriver"))
        return STATUS_INVALID_PARAMETER;
    if (DeviceObject == nullptr || DeviceObject->DriverObject == nullptr) {
        NtVerifierReportViolation(NtViolationInvalidParameter, "IoCallDriver", "no device object");
        return STATUS_INVALID_PARAMETER;
    }
    if (Irp->CurrentLocation <= 1) {
        NtVerifierReportViolation(NtViolationInvalidParameter, "IoCallDriver",
                                  "no IRP stack location left for device %p (IRP %p, %d locations)",
                                  static_cast<PVOID>(DeviceObject), static_cast<PVOID>(Irp), int(Irp->StackCount));
        return STATUS_INVALID_DEVICE_STATE;
    }
    if (KeGetCurrentIrql() > DISPATCH_LEVEL) {
        NtVerifierReportViolation(NtViolationIrql, "IoCallDriver", "called above DISPATCH_LEVEL");
        return STATUS_INVALID_DEVICE_STATE;
    }
    UCHAR major = IoGetNextIrpStackLocation(Irp)->MajorFunction;
    if (major > IRP_MJ_MAXIMUM_FUNCTION) {
        NtVerifierReportViolation(NtViolationInvalidParameter, "IoCallDriver", "major function %u", unsigned(major));
        return STATUS_INVALID_PARAMETER;
    }
    Irp->CurrentLocation--;
    PIO_STACK_LOCATION stack = --Irp->Tail.Overlay.CurrentStackLocation;
    stack->DeviceObject = DeviceObject;
    *dispatched = true;
    return DeviceObject->DriverObject->MajorFunction[major](DeviceObject, Irp);
}

}  // namespace

NTSTATUS IoCallDriver(PDEVICE_OBJECT DeviceObject, PIRP Irp)
{
    bool dispatched;
    return CallDriver(DeviceObject, Irp, &dispatched);
}

VOID IoCompleteRequest(PIRP Irp, CCHAR PriorityBoost)
{
    if (!CheckIrp(Irp, "IoCompleteRequest"))
        return;
    if (Irp->IoStatus.Status == STATUS_PENDING) {
        NtVerifierReportViolation(NtViolationInvalidParameter, "IoCompleteRequest",
                                  "IRP %p completed with STATUS_PENDING", static_cast<PVOID>(Irp));
        return;
    }
    if (Irp->CurrentLocation > Irp->StackCount) {
        NtVerifierReportViolation(NtViolationInvalidParameter, "IoCompleteRequest",
                                  "IRP %p completed twice (no stack location is in use)", static_cast<PVOID>(Irp));
        return;
    }
    if (Irp->CancelRoutine != nullptr) {
        NtVerifierReportViolation(NtViolationInvalidParameter, "IoCompleteRequest",
                                  "IRP %p completed with its cancel routine still set", static_cast<PVOID>(Irp));
        return;
    }

    while (Irp->CurrentLocation <= Irp->StackCount) {
        PIO_STACK_LOCATION done = Irp->Tail.Overlay.CurrentStackLocation;
        Irp->PendingReturned = (done->Control & SL_PENDING_RETURNED) ? TRUE : FALSE;
        PIO_COMPLETION_ROUTINE routine = done->CompletionRoutine;
        PVOID context = done->Context;
        bool call = routine && RoutineApplies(done->Control, Irp->IoStatus.Status, Irp->Cancel);
        std::memset(done, 0, sizeof(*done));

        Irp->CurrentLocation++;
        Irp->Tail.Overlay.CurrentStackLocation++;
        bool atTop = Irp->CurrentLocation > Irp->StackCount;
        PDEVICE_OBJECT above = atTop ? nullptr : Irp->Tail.Overlay.CurrentStackLocation->DeviceObject;

        if (call) {
            if (routine(above, Irp, context) == STATUS_MORE_PROCESSING_REQUIRED)
                return;
        } else if (Irp->PendingReturned && !atTop) {
            IoMarkIrpPending(Irp);
        }
    }

    if (Irp->Flags & kIrpFromBuild) {
        FinishBuiltIrp(Irp);
        return;
    }
    NtVerifierReportViolation(NtViolationInvalidParameter, "IoCompleteRequest",
                              "IRP %p from IoAllocateIrp completed past its top: no completion routine returned "
                              "STATUS_MORE_PROCESSING_REQUIRED to take it back",
                              static_cast<PVOID>(Irp));
}

PDRIVER_CANCEL IoSetCancelRoutine(PIRP Irp, PDRIVER_CANCEL CancelRoutine)
{
    return reinterpret_cast<PDRIVER_CANCEL>(InterlockedExchangePointer(
        reinterpret_cast<PVOID volatile*>(&Irp->CancelRoutine), reinterpret_cast<PVOID>(CancelRoutine)));
}

VOID IoAcquireCancelSpinLock(PKIRQL Irql)
{
    KeAcquireSpinLock(&CancelLock(), Irql);
}

VOID IoReleaseCancelSpinLock(KIRQL Irql)
{
    KeReleaseSpinLock(&CancelLock(), Irql);
}

BOOLEAN IoCancelIrp(PIRP Irp)
{
    if (!CheckIrp(Irp, "IoCancelIrp"))
        return FALSE;
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    Irp->Cancel = TRUE;
    PDRIVER_CANCEL routine = IoSetCancelRoutine(Irp, nullptr);
    if (routine == nullptr) {
        IoReleaseCancelSpinLock(irql);
        return FALSE;
    }
    Irp->CancelIrql = irql;
    PDEVICE_OBJECT device =
        Irp->CurrentLocation <= Irp->StackCount ? Irp->Tail.Overlay.CurrentStackLocation->DeviceObject : nullptr;
    routine(device, Irp);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Power IRPs

NTSTATUS PoCallDriver(PDEVICE_OBJECT DeviceObject, PIRP Irp)
{
    return IoCallDriver(DeviceObject, Irp);
}

VOID PoStartNextPowerIrp(PIRP Irp)
{
    // Power IRPs are not serialised per device here, as on current Windows.
    CheckIrp(Irp, "PoStartNextPowerIrp");
}

namespace kx::nt::detail {

NTSTATUS CallDriverChecked(PDEVICE_OBJECT device, PIRP irp, bool* dispatched)
{
    return CallDriver(device, irp, dispatched);
}

PIRP AllocateStackIrp(PDEVICE_OBJECT top, UCHAR major, UCHAR minor, NTSTATUS initialStatus)
{
    SystemPoolScope system;
    PIRP irp = IoAllocateIrp(top->StackSize, FALSE);
    if (irp == nullptr)
        return nullptr;
    PIO_STACK_LOCATION stack = IoGetNextIrpStackLocation(irp);
    stack->MajorFunction = major;
    stack->MinorFunction = minor;
    irp->IoStatus.Status = initialStatus;
    return irp;
}

namespace {

NTSTATUS SignalDone(PDEVICE_OBJECT, PIRP, PVOID context)
{
    KeSetEvent(static_cast<PKEVENT>(context), IO_NO_INCREMENT, FALSE);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

}  // namespace

NTSTATUS SendAndWait(PDEVICE_OBJECT top, PIRP irp, ULONG_PTR* information)
{
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    IoSetCompletionRoutine(irp, SignalDone, &done, TRUE, TRUE, TRUE);
    bool dispatched;
    NTSTATUS status = CallDriver(top, irp, &dispatched);
    if (dispatched) {
        KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
        status = irp->IoStatus.Status;
    }
    if (information)
        *information = irp->IoStatus.Information;
    {
        SystemPoolScope system;
        IoFreeIrp(irp);
    }
    return status;
}

}  // namespace kx::nt::detail
