// Selective suspend of the headset, in its least form. Every 5 s (first
// after 5 s) a timer DPC queues a work item that looks at the files open on
// the device: with none open, the adapter hands the device to the bus's
// idle notification, and when the bus calls back it powers the device to
// D2. Before the next request proceeds, Wake cancels the idle request and
// powers the device back to D0, waiting at most 500 ms on each. Only a
// power-down of its own is undone so: while the system sleeps the device
// stays where the system put it and requests proceed without waking it.
#pragma once

#include "KernelMutex.h"
#include "PoolNew.h"
#include "usb/urb.h"

class CSelectiveSuspend : public CPoolObject {
public:
    static constexpr LONGLONG kPeriodMs = 5000;
    static constexpr LONGLONG kWakeWaitMs = 500;

    CSelectiveSuspend();
    ~CSelectiveSuspend() { Stop(); }
    CSelectiveSuspend(const CSelectiveSuspend&) = delete;
    CSelectiveSuspend& operator=(const CSelectiveSuspend&) = delete;

    // Whether something other than open files keeps the device busy.
    typedef BOOLEAN (*BusyTest)(PVOID context);

    // Arms the idle timer. deviceObject: the functional device (work item,
    // power requests); lowerDevice: where the idle notification goes.
    NTSTATUS Start(PDEVICE_OBJECT deviceObject, PDEVICE_OBJECT lowerDevice, BusyTest busy, PVOID busyContext);
    // Stops the timer, waits for a queued check, cancels an idle request and
    // wakes the device. PASSIVE_LEVEL.
    VOID Stop();

    // Called before every request the driver dispatches (PASSIVE_LEVEL).
    VOID Wake();
    // Files opened and closed on the device.
    VOID FileOpened() { InterlockedIncrement(&m_OpenFiles); }
    VOID FileClosed() { InterlockedDecrement(&m_OpenFiles); }
    // The device's power state as the framework set it (1 = D0 ... 4 = D3).
    VOID PowerStateChanged(ULONG deviceState);

    BOOLEAN Suspended() const { return m_Suspended ? TRUE : FALSE; }

private:
    static KDEFERRED_ROUTINE TimerDpc;
    static IO_WORKITEM_ROUTINE CheckIdle;
    static IO_COMPLETION_ROUTINE IdleRequestDone;
    static USB_IDLE_CALLBACK ReadyToSuspend;
    static REQUEST_POWER_COMPLETE PowerRequestDone;
    VOID SubmitIdleRequest();
    // Cancels an idle request with the bus and frees a finished one.
    VOID RetireIdleRequest();
    VOID RequestPower(DEVICE_POWER_STATE state);
    static NTSTATUS WaitMs(PKEVENT event, LONGLONG ms);

    PDEVICE_OBJECT m_DeviceObject = nullptr;
    PDEVICE_OBJECT m_LowerDevice = nullptr;
    PIO_WORKITEM m_WorkItem = nullptr;
    BusyTest m_Busy = nullptr;
    PVOID m_BusyContext = nullptr;
    KTIMER m_Timer;
    KDPC m_Dpc;
    KEVENT m_CheckDone;      // signalled while no check is queued or running
    KEVENT m_IdleRequestGone;  // signalled while no idle request is with the bus
    KEVENT m_PoweredUp;      // signalled while the device is in D0
    LONG volatile m_CheckQueued = 0;
    LONG volatile m_OpenFiles = 0;
    LONG volatile m_Suspended = 0;       // out of D0, for whatever reason
    LONG volatile m_OwnPowerDown = 0;    // ...because this object asked for it
    LONG volatile m_PowerDownAsked = 0;  // a D2 request of ours is on its way
    LONG volatile m_Started = 0;
    CKernelMutex m_Mutex;    // orders checks, wakes and stop (all passive)
    PIRP m_IdleIrp = nullptr;  // ours until freed, even after the bus completed it
    USB_IDLE_CALLBACK_INFO m_IdleInfo = {};
};
