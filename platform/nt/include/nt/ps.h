// System threads.
#pragma once

#include "nt/ke.h"
#include "nt/ntdef.h"

typedef VOID KSTART_ROUTINE(PVOID startContext);
typedef KSTART_ROUTINE* PKSTART_ROUTINE;

struct CLIENT_ID {
    HANDLE UniqueProcess;
    HANDLE UniqueThread;
};
typedef CLIENT_ID* PCLIENT_ID;

// Starts a thread at PASSIVE_LEVEL, priority 8, that the simulated clock
// waits for. The handle (close it with ZwClose/ObCloseHandle) refers to the
// thread object (type *PsThreadType), which is signalled when the thread
// ends; ObReferenceObjectByHandle gives the PKTHREAD to wait on.
NTSTATUS PsCreateSystemThread(PHANDLE threadHandle, ULONG desiredAccess, POBJECT_ATTRIBUTES objectAttributes,
                              HANDLE processHandle, PCLIENT_ID clientId, PKSTART_ROUTINE startRoutine,
                              PVOID startContext);
// Ends the calling system thread; returning from the start routine does the same.
NTSTATUS PsTerminateSystemThread(NTSTATUS exitStatus);

PETHREAD PsGetCurrentThread();
HANDLE PsGetCurrentThreadId();
HANDLE PsGetCurrentProcessId();
BOOLEAN PsIsSystemThread(PETHREAD thread);
