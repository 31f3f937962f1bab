// Clock and scheduler control of the kernel stand-in.
//
// Simulated mode (the default, for tests): time stands still while any
// known thread runs. When every known thread waits (in a Ke wait, a delay,
// or idle in the DPC or worker threads) and no DPC is queued, the clock
// jumps to the earliest deadline. Deadlines falling on the same instant are
// served in this order: timers (in due order, ties in the order they were
// set; their DPCs run to completion), then wait time-outs and delays.
//
// Known threads: system threads, the DPC and worker threads, threads
// started with NtSimStartThread or registered with NtSimRegisterThread, and
// every thread that has waited, set a timer or created a system thread; a
// thread stays known until it ends or unregisters. A known thread that blocks outside the stand-in
// holds the clock still; block through KEVENT waits instead, or bracket the
// foreign wait with NtSimBeginExternalWait/NtSimEndExternalWait.
//
// A known thread that waits without a deadline while every known thread
// waits and nothing is due for 30 s of real time (NtSimSetDeadlockTimeout)
// is reported as an NtViolationDeadlock naming the waits; it goes on waiting.
//
// Real-time mode (the interactive host): time follows the monotonic clock
// and system time the host's wall clock from the moment of the switch.
#pragma once

#include "nt/ke.h"
#include "nt/ntdef.h"

enum NT_CLOCK_MODE { NtClockSimulated, NtClockRealTime };

// Selects the clock. Only while no timer is queued and no wait has a
// deadline; returns FALSE otherwise.
BOOLEAN NtSimSetClockMode(NT_CLOCK_MODE mode);
NT_CLOCK_MODE NtSimGetClockMode();

// Returns the stand-in to its initial state between tests: clears the DPC
// and work queues, unlinks any still-queued timer (without touching it),
// drops the callback namespace, clears the DbgPrint log, fault injection,
// the violation handler, the timer resolution, the OS version and the
// deadlock time-out, and makes
// the system the default pool owner again. Pool blocks stay as they are
// (check them first with NtVerifierCheckNoLeaks). The clock keeps running
// forward (it never goes back). System threads still running are reported
// as an NtViolationThread.
VOID NtSimReset();

// Interrupt time now, in 100 ns units.
ULONGLONG NtSimNow();
// Waits on the calling thread for `duration` (100 ns units) of clock time.
VOID NtSimAdvance(ULONGLONG duration);
// Waits until every other known thread waits and no DPC or work item is
// pending, without moving the clock.
VOID NtSimRunUntilIdle();

// Makes the calling thread known (name for diagnostics); idempotent.
VOID NtSimRegisterThread(PCSTR name);
VOID NtSimUnregisterThread();
BOOLEAN NtSimIsThreadKnown();
ULONG NtSimKnownThreadCount();
// System threads (PsCreateSystemThread) that have not ended yet.
ULONG NtSimLiveSystemThreadCount();
// Timers queued now (a driver that unloads leaves none).
ULONG NtSimQueuedTimerCount();

// Starts a detached host thread for a stand-in (a host controller, a
// port-class worker), known to the clock from before it runs, so time
// cannot move between its creation and its first wait. It runs at
// PASSIVE_LEVEL, is not a system thread (NtSimReset does not report it) and
// leaves the clock's count when the routine returns. FALSE when the host
// could not start it.
typedef VOID NT_SIM_THREAD_ROUTINE(PVOID context);
BOOLEAN NtSimStartThread(PCSTR name, NT_SIM_THREAD_ROUTINE* routine, PVOID context);

// A known thread about to block outside the stand-in (a socket, a foreign
// condition variable) counts as waiting without a deadline until it ends
// the bracket.
VOID NtSimBeginExternalWait();
VOID NtSimEndExternalWait();

// Real time, in milliseconds, after which a simulated deadlock is reported;
// 0 turns the report off. Returns the previous value.
ULONG NtSimSetDeadlockTimeout(ULONG milliseconds);

// KeSetTimerEx with a period in 100 ns units (for 125 us microframes and
// the like); the period is kept exactly, without drift.
BOOLEAN NtSimSetTimerPeriodic(PKTIMER timer, LARGE_INTEGER dueTime, ULONGLONG period, PKDPC dpc);

// The version RtlIsNtDdiVersionAvailable and RtlGetVersion report.
VOID NtSimSetOsVersion(ULONG major, ULONG minor, ULONG build);
// System time at interrupt time 0 (default 1 January 2026 00:00 UTC).
VOID NtSimSetBootSystemTime(LONGLONG systemTime);
// Timer resolution currently requested through ExSetTimerResolution.
ULONG NtSimTimerResolution();
// The number of timer expirations and DPCs run since start.
ULONG64 NtSimTimerExpirationCount();
ULONG64 NtSimDpcCount();
