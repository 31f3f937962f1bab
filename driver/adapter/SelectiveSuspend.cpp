#include "SelectiveSuspend.h"

namespace {

LARGE_INTEGER RelativeMs(LONGLONG ms)
{
    LARGE_INTEGER due;
    due.QuadPart = -ms * 10000;
    return due;
}

}  // namespace

CSelectiveSuspend::CSelectiveSuspend()
{
    KeInitializeTimerEx(&m_Timer, NotificationTimer);
    KeInitializeDpc(&m_Dpc, TimerDpc, this);
    KeInitializeEvent(&m_CheckDone, NotificationEvent, TRUE);
    KeInitializeEvent(&m_IdleRequestGone, NotificationEvent, TRUE);
    KeInitializeEvent(&m_PoweredUp, NotificationEvent, TRUE);
}

NTSTATUS CSelectiveSuspend::Start(PDEVICE_OBJECT deviceObject, PDEVICE_OBJECT lowerDevice, BusyTest busy,
                                  PVOID busyContext)
{
    if (m_Started)
        return STATUS_SUCCESS;
    m_DeviceObject = deviceObject;
    m_LowerDevice = lowerDevice;
    m_Busy = busy;
    m_BusyContext = busyContext;
    m_WorkItem = IoAllocateWorkItem(deviceObject);
    if (!m_WorkItem)
        return STATUS_INSUFFICIENT_RESOURCES;
    m_Started = 1;
    KeSetTimerEx(&m_Timer, RelativeMs(kPeriodMs), static_cast<LONG>(kPeriodMs), &m_Dpc);
    return STATUS_SUCCESS;
}

VOID CSelectiveSuspend::Stop()
{
    if (!InterlockedExchange(&m_Started, 0))
        return;
    KeCancelTimer(&m_Timer);
    KeFlushQueuedDpcs();
    KeWaitForSingleObject(&m_CheckDone, Executive, KernelMode, FALSE, nullptr);
    Wake();
    IoFreeWorkItem(m_WorkItem);
    m_WorkItem = nullptr;
}

NTSTATUS CSelectiveSuspend::WaitMs(PKEVENT event, LONGLONG ms)
{
    LARGE_INTEGER timeout = RelativeMs(ms);
    return KeWaitForSingleObject(event, Executive, KernelMode, FALSE, &timeout);
}

VOID CSelectiveSuspend::TimerDpc(PKDPC, PVOID context, PVOID, PVOID)
{
    auto* self = static_cast<CSelectiveSuspend*>(context);
    if (self->m_Started && InterlockedCompareExchange(&self->m_CheckQueued, 1, 0) == 0) {
        KeClearEvent(&self->m_CheckDone);
        IoQueueWorkItem(self->m_WorkItem, CheckIdle, DelayedWorkQueue, self);
    }
}

VOID CSelectiveSuspend::CheckIdle(PDEVICE_OBJECT, PVOID context)
{
    auto* self = static_cast<CSelectiveSuspend*>(context);
    {
        CKernelMutexLock lock(self->m_Mutex);
        if (self->m_Started && self->m_OpenFiles == 0 && !self->m_Suspended &&
            !(self->m_Busy && self->m_Busy(self->m_BusyContext))) {
            self->RetireIdleRequest();
            if (!self->m_IdleIrp)
                self->SubmitIdleRequest();
        }
    }
    InterlockedExchange(&self->m_CheckQueued, 0);
    KeSetEvent(&self->m_CheckDone, IO_NO_INCREMENT, FALSE);
}

VOID CSelectiveSuspend::SubmitIdleRequest()
{
    PIRP irp = IoAllocateIrp(m_LowerDevice->StackSize, FALSE);
    if (!irp)
        return;  // the next tick tries again
    m_IdleInfo.IdleCallback = ReadyToSuspend;
    m_IdleInfo.IdleContext = this;
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
    next->Parameters.DeviceIoControl.IoControlCode = IOCTL_INTERNAL_USB_SUBMIT_IDLE_NOTIFICATION;
    next->Parameters.Others.Argument1 = &m_IdleInfo;
    IoSetCompletionRoutine(irp, IdleRequestDone, this, TRUE, TRUE, TRUE);
    KeClearEvent(&m_IdleRequestGone);
    m_IdleIrp = irp;
    IoCallDriver(m_LowerDevice, irp);
}

// Any IRQL: the IRP stays allocated until the owner retires it.
NTSTATUS CSelectiveSuspend::IdleRequestDone(PDEVICE_OBJECT, PIRP, PVOID context)
{
    KeSetEvent(&static_cast<CSelectiveSuspend*>(context)->m_IdleRequestGone, IO_NO_INCREMENT, FALSE);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

VOID CSelectiveSuspend::RetireIdleRequest()
{
    if (!m_IdleIrp)
        return;
    if (WaitMs(&m_IdleRequestGone, 0) == STATUS_TIMEOUT) {
        IoCancelIrp(m_IdleIrp);
        if (WaitMs(&m_IdleRequestGone, kWakeWaitMs) == STATUS_TIMEOUT) {
            DbgPrint("CSelectiveSuspend::RetireIdleRequest idle request still pending\n");
            return;
        }
    }
    IoFreeIrp(m_IdleIrp);
    m_IdleIrp = nullptr;
}

// The bus found the device idle (PASSIVE_LEVEL): power it down.
VOID CSelectiveSuspend::ReadyToSuspend(PVOID context)
{
    auto* self = static_cast<CSelectiveSuspend*>(context);
    if (self->m_Started && self->m_OpenFiles == 0 && !(self->m_Busy && self->m_Busy(self->m_BusyContext)))
        self->RequestPower(PowerDeviceD2);
}

VOID CSelectiveSuspend::RequestPower(DEVICE_POWER_STATE state)
{
    POWER_STATE power;
    power.DeviceState = state;
    if (state != PowerDeviceD0) {
        KeClearEvent(&m_PoweredUp);
        InterlockedExchange(&m_PowerDownAsked, 1);
    }
    if (!NT_SUCCESS(PoRequestPowerIrp(m_DeviceObject, IRP_MN_SET_POWER, power, PowerRequestDone, this, nullptr)) &&
        state != PowerDeviceD0) {
        InterlockedExchange(&m_PowerDownAsked, 0);
        KeSetEvent(&m_PoweredUp, IO_NO_INCREMENT, FALSE);
    }
}

// The device took the new state (PowerStateChanged ran) or refused it: the
// ask is over either way, and a refused power-down leaves it in D0.
VOID CSelectiveSuspend::PowerRequestDone(PDEVICE_OBJECT, UCHAR, POWER_STATE, PVOID context, PIO_STATUS_BLOCK)
{
    auto* self = static_cast<CSelectiveSuspend*>(context);
    InterlockedExchange(&self->m_PowerDownAsked, 0);
    if (!self->m_Suspended)
        KeSetEvent(&self->m_PoweredUp, IO_NO_INCREMENT, FALSE);
}

VOID CSelectiveSuspend::PowerStateChanged(ULONG deviceState)
{
    if (deviceState == PowerDeviceD0) {
        InterlockedExchange(&m_Suspended, 0);
        InterlockedExchange(&m_OwnPowerDown, 0);
        InterlockedExchange(&m_PowerDownAsked, 0);
        KeSetEvent(&m_PoweredUp, IO_NO_INCREMENT, FALSE);
    } else {
        // Any later change (a system sleep over an idle device) is the system's.
        InterlockedExchange(&m_OwnPowerDown, InterlockedExchange(&m_PowerDownAsked, 0));
        InterlockedExchange(&m_Suspended, 1);
    }
}

VOID CSelectiveSuspend::Wake()
{
    if (!m_IdleIrp && !m_Suspended)
        return;
    CKernelMutexLock lock(m_Mutex);
    RetireIdleRequest();
    if (m_Suspended && m_OwnPowerDown) {
        RequestPower(PowerDeviceD0);
        if (WaitMs(&m_PoweredUp, kWakeWaitMs) == STATUS_TIMEOUT)
            DbgPrint("CSelectiveSuspend::Wake device not back in D0\n");
    }
}
