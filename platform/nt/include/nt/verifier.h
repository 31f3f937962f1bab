// Verifier: the checks the stand-in makes on every call, the pool
// accounting behind leak reports, and fault injection.
//
// A violation calls the handler with its kind, the call that made it and a
// message. The default handler prints "KERNEL VERIFIER: <call>: <message> [<kind>]"
// to stderr and aborts. A test may install its own handler to capture
// violations; when it returns, the offending call does nothing harmful
// (a bad free is ignored, a refused allocation returns null, a bad
// release leaves the lock as it was) and returns.
#pragma once

#include "nt/ntdef.h"

enum NT_VIOLATION : ULONG {
    NtViolationIrql = 1,           // call at the wrong IRQL (wait, paged pool, lowering/raising the wrong way)
    NtViolationSpinLock,           // released twice, not owned, at the wrong level, acquired recursively
    NtViolationPoolDoubleFree,     // free of a block already freed
    NtViolationPoolBadFree,        // free of a pointer the pool never returned
    NtViolationPoolTagMismatch,    // ExFreePoolWithTag with another tag
    NtViolationPoolZeroSize,       // allocation of size zero
    NtViolationPoolBadType,        // unknown pool type
    NtViolationPoolFreeActive,     // freed block holds a queued timer, a queued DPC or a queued work item
    NtViolationPoolLeak,           // blocks still held at unload
    NtViolationMutex,              // mutex released by a thread that does not own it
    NtViolationUninitialized,      // dispatcher object, DPC or lookaside used before its initialisation
    NtViolationObject,             // reference count misuse, unknown object or handle
    NtViolationThread,             // thread misuse (terminating a thread that is not a system thread ...)
    NtViolationDeadlock,           // simulated time: every thread waits and nothing is due
    NtViolationAssert,             // ASSERT failed
    NtViolationBugCheck,           // KeBugCheckEx
    NtViolationInvalidParameter,   // a parameter no caller may pass
};

typedef VOID (*NT_VIOLATION_HANDLER)(NT_VIOLATION kind, PCSTR call, PCSTR message, PVOID context);

// Installs a handler (null restores the default); returns the previous one.
NT_VIOLATION_HANDLER NtVerifierSetViolationHandler(NT_VIOLATION_HANDLER handler, PVOID context);
// Reports a violation (stand-ins use it for their own checks).
VOID NtVerifierReportViolation(NT_VIOLATION kind, PCSTR call, PCSTR format, ...);
ULONG NtVerifierViolationCount();
PCSTR NtVerifierViolationName(NT_VIOLATION kind);

// Verifier check for PAGED_CODE(): IRQL above APC_LEVEL is a violation.
VOID NtVerifierCheckPagedCode(PCSTR function);
#define PAGED_CODE() NtVerifierCheckPagedCode(__func__)

// --- pool accounting -------------------------------------------------------
// Every block is charged to an owner: the calling thread's owner when set,
// else the default owner. The PnP manager makes an owner per driver, sets it
// as default while the driver is loaded and checks it at unload.

typedef ULONG NT_POOL_OWNER;
inline constexpr NT_POOL_OWNER NT_POOL_OWNER_SYSTEM = 0;
inline constexpr NT_POOL_OWNER NT_POOL_OWNER_ANY = 0xFFFFFFFF;  // for queries: every owner

NT_POOL_OWNER NtPoolCreateOwner(PCSTR name);
PCSTR NtPoolOwnerName(NT_POOL_OWNER owner);
NT_POOL_OWNER NtPoolSetDefaultOwner(NT_POOL_OWNER owner);  // returns the previous default
// Per thread; NT_POOL_OWNER_ANY clears the thread's own owner. Returns the previous value.
NT_POOL_OWNER NtPoolSetThreadOwner(NT_POOL_OWNER owner);

// Charges the calling thread's allocations to `owner` for its lifetime; a
// stand-in allocating for itself while a driver runs uses the system owner.
class NtPoolOwnerScope {
public:
    explicit NtPoolOwnerScope(NT_POOL_OWNER owner) : m_previous(NtPoolSetThreadOwner(owner)) {}
    ~NtPoolOwnerScope() { NtPoolSetThreadOwner(m_previous); }
    NtPoolOwnerScope(const NtPoolOwnerScope&) = delete;
    NtPoolOwnerScope& operator=(const NtPoolOwnerScope&) = delete;

private:
    NT_POOL_OWNER m_previous;
};

ULONG NtPoolOutstandingBlocks(NT_POOL_OWNER owner);
SIZE_T NtPoolOutstandingBytes(NT_POOL_OWNER owner);
ULONG NtPoolOutstandingBlocksWithTag(NT_POOL_OWNER owner, ULONG tag);
// Total successful allocations since start.
ULONG64 NtPoolAllocationCount();
// TRUE when p is the start of a live pool block; size and tag when given.
BOOLEAN NtPoolQueryBlock(PVOID p, PSIZE_T size, PULONG tag);

// Reports every block the owner still holds, one line each with its tag
// and size ("leaked pool block: tag 'PcCr' size 96 ..."), then raises one
// NtViolationPoolLeak naming `call` (e.g. "DriverUnload"). Returns TRUE when
// nothing leaked. The reported blocks stay allocated.
BOOLEAN NtVerifierCheckNoLeaks(NT_POOL_OWNER owner, PCSTR call);
// Writes the same report into buffer (terminated, truncated to capacity);
// returns the number of leaked blocks.
ULONG NtVerifierFormatLeaks(NT_POOL_OWNER owner, PSTR buffer, SIZE_T capacity);
// Frees every block of the owner without reporting (test teardown after a report).
VOID NtPoolReleaseOwner(NT_POOL_OWNER owner);

// --- fault injection -------------------------------------------------------
// Counted over pool allocations from now on (lookaside and Rtl allocations
// included): n = 1 fails the next one. Failed allocations return null.

VOID NtVerifierFailNthAllocation(ULONG n);
VOID NtVerifierFailAllocationsWithTag(ULONG tag, BOOLEAN enable);
VOID NtVerifierClearFaultInjection();
ULONG NtVerifierInjectedFailureCount();
