// The USB audio function's status-interrupt thread: it keeps one interrupt
// transfer pending on the AudioControl interface's status endpoint, and
// for every message names the unit that changed, asks it for the node that
// shows its state (terminals refresh their jacks first) and broadcasts an
// AudioHalNotification on the function's callback object.
//
// Status messages: class 1.0 {bStatusType, bOriginator} (AudioControl
// originator only); class 2.0 {bInfo, bAttribute, wValue, wIndex} with the
// entity id in the high byte of wIndex.
#pragma once

#include "KernelMutex.h"
#include "PoolNew.h"
#include "UsbDeviceIoInterface.h"

class CUSBAudioFunction;

class CStatusInterruptMonitor : public CPoolObject {
public:
    static constexpr ULONG kMessageBytes = 8;
    // Consecutive failed transfers after which the thread gives up.
    static constexpr ULONG kMaxFailures = 10;
    static constexpr LONGLONG kRetryMs = 100;

    explicit CStatusInterruptMonitor(CUSBAudioFunction* function) : m_Function(function) {}
    ~CStatusInterruptMonitor() { Stop(); }
    CStatusInterruptMonitor(const CStatusInterruptMonitor&) = delete;
    CStatusInterruptMonitor& operator=(const CStatusInterruptMonitor&) = delete;

    // Starts the thread when the AudioControl interface has an interrupt IN
    // endpoint; a device without one starts nothing and succeeds.
    NTSTATUS Start();
    // Signals the thread, cancels its transfer and waits for it to end.
    VOID Stop();

    // The entity id a status message names; FALSE when it names none (an
    // AudioStreaming originator, a memory change, a short message).
    static BOOLEAN EntityOf(const UCHAR* message, ULONG length, USHORT classVersion, ULONG* entity);

private:
    static KSTART_ROUTINE ThreadMain;
    static IO_COMPLETION_ROUTINE TransferDone;
    VOID Run(IUSBDeviceIo* io);
    NTSTATUS Receive(IUSBDeviceIo* io, ULONG* length);
    VOID Report(ULONG entity);

    CUSBAudioFunction* m_Function;
    USBD_PIPE_HANDLE m_Pipe = nullptr;
    USHORT m_MaxPacket = 0;
    PVOID m_Thread = nullptr;
    KEVENT m_StopEvent;
    KEVENT m_TransferEvent;
    PIRP m_Irp = nullptr;
    URB m_Urb;
    UCHAR m_Buffer[64];
};
