// The violation handler and the checks that are not tied to one object.
#include "ke_internal.h"

#include "nt/dbg.h"

#include "base/wformat.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

struct HandlerState {
    std::mutex Lock;
    NT_VIOLATION_HANDLER Handler = nullptr;
    PVOID Context = nullptr;
};

HandlerState& H()
{
    static HandlerState* h = new HandlerState;
    return *h;
}

std::atomic<ULONG> g_violations{0};

[[noreturn]] void DefaultHandler(NT_VIOLATION kind, PCSTR call, PCSTR message)
{
    std::fprintf(stderr, "KERNEL VERIFIER: %s: %s [%s]\n", call, message, NtVerifierViolationName(kind));
    std::fflush(stderr);
    std::abort();
}

}  // namespace

NT_VIOLATION_HANDLER NtVerifierSetViolationHandler(NT_VIOLATION_HANDLER handler, PVOID context)
{
    HandlerState& h = H();
    std::lock_guard<std::mutex> lk(h.Lock);
    NT_VIOLATION_HANDLER previous = h.Handler;
    h.Handler = handler;
    h.Context = context;
    return previous;
}

VOID NtVerifierReportViolation(NT_VIOLATION kind, PCSTR call, PCSTR format, ...)
{
    char message[4096];
    va_list args;
    va_start(args, format);
    kx::FormatNarrowV(message, sizeof(message), format, args);
    va_end(args);
    ++g_violations;
    NT_VIOLATION_HANDLER handler;
    PVOID context;
    {
        HandlerState& h = H();
        std::lock_guard<std::mutex> lk(h.Lock);
        handler = h.Handler;
        context = h.Context;
    }
    if (!handler)
        DefaultHandler(kind, call ? call : "?", message);
    handler(kind, call ? call : "?", message, context);
}

ULONG NtVerifierViolationCount() { return g_violations.load(); }

PCSTR NtVerifierViolationName(NT_VIOLATION kind)
{
    switch (kind) {
    case NtViolationIrql: return "IRQL";
    case NtViolationSpinLock: return "spin lock";
    case NtViolationPoolDoubleFree: return "pool double free";
    case NtViolationPoolBadFree: return "pool bad free";
    case NtViolationPoolTagMismatch: return "pool tag mismatch";
    case NtViolationPoolZeroSize: return "pool zero size";
    case NtViolationPoolBadType: return "pool type";
    case NtViolationPoolFreeActive: return "pool freed while active";
    case NtViolationPoolLeak: return "pool leak";
    case NtViolationMutex: return "mutex";
    case NtViolationUninitialized: return "uninitialised object";
    case NtViolationObject: return "object";
    case NtViolationThread: return "thread";
    case NtViolationDeadlock: return "deadlock";
    case NtViolationAssert: return "assertion";
    case NtViolationBugCheck: return "bug check";
    case NtViolationInvalidParameter: return "invalid parameter";
    }
    return "unknown";
}

VOID NtVerifierCheckPagedCode(PCSTR function)
{
    KIRQL irql = KeGetCurrentIrql();
    if (irql > APC_LEVEL)
        NtVerifierReportViolation(NtViolationIrql, function, "paged code runs at IRQL %u", static_cast<unsigned>(irql));
}

VOID NtAssertFailed(PCSTR expression, PCSTR file, ULONG line)
{
    NtVerifierReportViolation(NtViolationAssert, "ASSERT", "%s (%s:%u)", expression, file, line);
}

VOID KeBugCheckEx(ULONG bugCheckCode, ULONG_PTR p1, ULONG_PTR p2, ULONG_PTR p3, ULONG_PTR p4)
{
    NtVerifierReportViolation(NtViolationBugCheck, "KeBugCheckEx", "bug check 0x%x (0x%llx, 0x%llx, 0x%llx, 0x%llx)",
                              bugCheckCode, static_cast<unsigned long long>(p1), static_cast<unsigned long long>(p2),
                              static_cast<unsigned long long>(p3), static_cast<unsigned long long>(p4));
    std::abort();
}

VOID KeBugCheck(ULONG bugCheckCode) { KeBugCheckEx(bugCheckCode, 0, 0, 0, 0); }

namespace kx::nt {
void ResetVerifierState() { NtVerifierSetViolationHandler(nullptr, nullptr); }
}  // namespace kx::nt
