// Test fixture for the kernel core: a reset stand-in per test, a pool owner
// of the test's own whose leaks fail the test, the calling thread known to
// the simulated clock, and a record of verifier violations.
#pragma once

#include "nt/ntddk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kx::nt::test {

struct Violation {
    NT_VIOLATION kind;
    std::string call;
    std::string message;
};

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NtSimReset();
        m_owner = NtPoolCreateOwner(::testing::UnitTest::GetInstance()->current_test_info()->name());
        NtPoolSetDefaultOwner(m_owner);
        NtVerifierSetViolationHandler(&CoreTest::RecordViolation, this);
        NtSimRegisterThread("test");
    }

    void TearDown() override
    {
        // Let the stand-in's threads finish what the test started.
        NtSimRunUntilIdle();
        if (ULONG live = NtSimLiveSystemThreadCount())
            ADD_FAILURE() << live << " system thread(s) still running at the end of the test";
        if (ULONG timers = NtSimQueuedTimerCount())
            ADD_FAILURE() << timers << " timer(s) still queued at the end of the test";
        for (const Violation& v : m_violations)
            ADD_FAILURE() << "unexpected verifier violation: " << v.call << ": " << v.message;
        char report[4096];
        if (NtVerifierFormatLeaks(m_owner, report, sizeof(report)) != 0)
            ADD_FAILURE() << report;
        NtPoolReleaseOwner(m_owner);
        NtSimReset();
    }

    // Returns and forgets the violations recorded so far.
    std::vector<Violation> TakeViolations()
    {
        std::lock_guard<std::mutex> lk(m_lock);
        std::vector<Violation> out;
        out.swap(m_violations);
        return out;
    }

    NT_POOL_OWNER Owner() const { return m_owner; }

    // Relative time-out in 100 ns units.
    static LARGE_INTEGER RelativeMs(LONGLONG ms)
    {
        LARGE_INTEGER t;
        t.QuadPart = -ms * 10000;
        return t;
    }

private:
    static VOID RecordViolation(NT_VIOLATION kind, PCSTR call, PCSTR message, PVOID context)
    {
        auto* self = static_cast<CoreTest*>(context);
        std::lock_guard<std::mutex> lk(self->m_lock);
        self->m_violations.push_back({kind, call ? call : "", message ? message : ""});
    }

    NT_POOL_OWNER m_owner = NT_POOL_OWNER_SYSTEM;
    std::mutex m_lock;
    std::vector<Violation> m_violations;
};

inline constexpr ULONGLONG kMs = 10000;  // 100 ns units per millisecond

// Keeps the DPC thread busy in a DPC that spins until released, so DPCs
// queued meanwhile stay queued. Hold and release from a PASSIVE_LEVEL thread.
class DpcThreadHold {
public:
    DpcThreadHold()
    {
        KeInitializeDpc(&m_dpc, &DpcThreadHold::Spin, this);
        KeInsertQueueDpc(&m_dpc, nullptr, nullptr);
        while (!__atomic_load_n(&m_running, __ATOMIC_ACQUIRE)) {
        }
    }
    ~DpcThreadHold() { Release(); }
    void Release()
    {
        __atomic_store_n(&m_release, 1, __ATOMIC_RELEASE);
        KeFlushQueuedDpcs();
    }

private:
    static VOID Spin(PKDPC, PVOID context, PVOID, PVOID)
    {
        auto* self = static_cast<DpcThreadHold*>(context);
        __atomic_store_n(&self->m_running, 1, __ATOMIC_RELEASE);
        while (!__atomic_load_n(&self->m_release, __ATOMIC_ACQUIRE)) {
        }
    }
    KDPC m_dpc;
    LONG m_running = 0;
    LONG m_release = 0;
};

}  // namespace kx::nt::test
