// Self-check of the kernel stand-in: runs system threads, a periodic timer
// with its DPC and the registry hive through a file on the simulated clock,
// and prints what it did. Exit code 0 when every step behaved.
#include "nt/ntddk.h"
#include "nt/sim.h"
#include "nt/verifier.h"
#include "nt/zw.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

int g_failures = 0;

void Report(bool ok, const char* what, const std::string& detail)
{
    std::printf("  [%s] %-34s %s\n", ok ? " ok " : "FAIL", what, detail.c_str());
    if (!ok)
        ++g_failures;
}

// --- a 2 ms periodic timer, as the render endpoint runs it ----------------

struct TimerCheck {
    KTIMER timer;
    KDPC dpc;
    LONG volatile expirations = 0;
    bool dpcAtDispatch = true;
};

VOID TimerDpc(PKDPC, PVOID context, PVOID, PVOID)
{
    auto* check = static_cast<TimerCheck*>(context);
    if (KeGetCurrentIrql() != DISPATCH_LEVEL)
        check->dpcAtDispatch = false;
    InterlockedIncrement(&check->expirations);
}

void CheckPeriodicTimer()
{
    TimerCheck check;
    KeInitializeTimerEx(&check.timer, NotificationTimer);
    KeInitializeDpc(&check.dpc, TimerDpc, &check);
    LARGE_INTEGER due;
    due.QuadPart = -20000;  // 2 ms, relative
    ULONGLONG start = NtSimNow();
    auto wallStart = std::chrono::steady_clock::now();
    KeSetTimerEx(&check.timer, due, 2, &check.dpc);
    NtSimAdvance(60ull * 10000000ull);  // one simulated minute
    KeCancelTimer(&check.timer);
    KeFlushQueuedDpcs();
    double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
    char detail[160];
    std::snprintf(detail, sizeof(detail), "%ld expirations in %.1f simulated s, %.1f ms of real time",
                  static_cast<long>(check.expirations), (NtSimNow() - start) / 1e7, wallMs);
    Report(check.expirations == 30000 && check.dpcAtDispatch, "2 ms periodic timer for 60 s", detail);
}

// --- system threads handing work back and forth ---------------------------

struct PingPong {
    KEVENT ping;
    KEVENT pong;
    KEVENT stop;
    LONG volatile rounds = 0;
};

VOID PongThread(PVOID context)
{
    auto* pp = static_cast<PingPong*>(context);
    PVOID objects[2] = {&pp->ping, &pp->stop};
    for (;;) {
        NTSTATUS status = KeWaitForMultipleObjects(2, objects, WaitAny, Executive, KernelMode, FALSE, nullptr, nullptr);
        if (status != STATUS_WAIT_0)
            break;
        InterlockedIncrement(&pp->rounds);
        LARGE_INTEGER delay;
        delay.QuadPart = -10000;  // 1 ms of work
        KeDelayExecutionThread(KernelMode, FALSE, &delay);
        KeSetEvent(&pp->pong, IO_NO_INCREMENT, FALSE);
    }
    PsTerminateSystemThread(STATUS_SUCCESS);
}

void CheckSystemThread()
{
    PingPong pp;
    KeInitializeEvent(&pp.ping, SynchronizationEvent, FALSE);
    KeInitializeEvent(&pp.pong, SynchronizationEvent, FALSE);
    KeInitializeEvent(&pp.stop, NotificationEvent, FALSE);
    HANDLE handle = nullptr;
    NTSTATUS status = PsCreateSystemThread(&handle, THREAD_ALL_ACCESS, nullptr, nullptr, nullptr, PongThread, &pp);
    if (!NT_SUCCESS(status)) {
        Report(false, "system thread", "PsCreateSystemThread failed");
        return;
    }
    PVOID thread = nullptr;
    ObReferenceObjectByHandle(handle, THREAD_ALL_ACCESS, nullptr, KernelMode, &thread, nullptr);
    ZwClose(handle);
    ULONGLONG start = NtSimNow();
    bool timedOut = false;
    for (int i = 0; i < 100 && !timedOut; ++i) {
        KeSetEvent(&pp.ping, IO_NO_INCREMENT, FALSE);
        LARGE_INTEGER timeout;
        timeout.QuadPart = -50000;  // 5 ms
        timedOut = KeWaitForSingleObject(&pp.pong, Executive, KernelMode, FALSE, &timeout) == STATUS_TIMEOUT;
    }
    KeSetEvent(&pp.stop, IO_NO_INCREMENT, FALSE);
    KeWaitForSingleObject(thread, Executive, KernelMode, FALSE, nullptr);
    ObDereferenceObject(thread);
    char detail[160];
    std::snprintf(detail, sizeof(detail), "%ld round trips, %.1f simulated ms", static_cast<long>(pp.rounds),
                  (NtSimNow() - start) / 1e4);
    Report(!timedOut && pp.rounds == 100 && NtSimNow() - start == 100 * 10000ull, "system thread ping-pong", detail);
}

// --- the registry hive through a file --------------------------------------

HANDLE CreateKeyPath(const WCHAR* path)
{
    UNICODE_STRING name;
    RtlInitUnicodeString(&name, path);
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
    HANDLE key = nullptr;
    ULONG disposition = 0;
    if (!NT_SUCCESS(ZwCreateKey(&key, KEY_ALL_ACCESS, &attributes, 0, nullptr, 0, &disposition)))
        return nullptr;
    return key;
}

void CheckRegistry(const std::string& folder)
{
    const std::string hivePath = folder + "/registry.hive";
    std::filesystem::remove(hivePath);
    kx::nt::RegistryReset();
    NTSTATUS attached = kx::nt::RegistryAttachFile(hivePath);
    HANDLE software = CreateKeyPath(u"\\Registry\\Machine\\Software\\KelvanexSelfCheck");
    ULONG written = 0x12345678;
    UNICODE_STRING valueName;
    RtlInitUnicodeString(&valueName, u"Check");
    NTSTATUS set = software ? ZwSetValueKey(software, &valueName, 0, REG_DWORD, &written, sizeof(written))
                            : STATUS_UNSUCCESSFUL;
    if (software)
        ZwClose(software);

    // A fresh registry, then the hive again from its file.
    kx::nt::RegistryReset();
    NTSTATUS reloaded = kx::nt::RegistryAttachFile(hivePath);
    HANDLE again = CreateKeyPath(u"\\Registry\\Machine\\Software\\KelvanexSelfCheck");
    UCHAR buffer[sizeof(KEY_VALUE_PARTIAL_INFORMATION) + 8] = {};
    ULONG resultLength = 0;
    NTSTATUS query = again ? ZwQueryValueKey(again, &valueName, KeyValuePartialInformation, buffer, sizeof(buffer),
                                             &resultLength)
                           : STATUS_UNSUCCESSFUL;
    if (again)
        ZwClose(again);
    kx::nt::RegistryDetachFile();
    auto* info = reinterpret_cast<KEY_VALUE_PARTIAL_INFORMATION*>(buffer);
    ULONG read = 0;
    if (NT_SUCCESS(query) && info->DataLength == sizeof(read))
        __builtin_memcpy(&read, info->Data, sizeof(read));
    char detail[200];
    std::snprintf(detail, sizeof(detail), "wrote 0x%08x, read back 0x%08x after reload (%s)", written, read,
                  hivePath.c_str());
    Report(NT_SUCCESS(attached) && NT_SUCCESS(set) && NT_SUCCESS(reloaded) && read == written,
           "registry hive save and reload", detail);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string folder = argc > 1 ? argv[1] : "out/selfcheck";
    std::filesystem::create_directories(folder);
    std::printf("KELVANEX kernel stand-in self-check (simulated clock)\n");
    NtSimRegisterThread("selfcheck");

    CheckPeriodicTimer();
    CheckSystemThread();
    CheckRegistry(folder);

    ULONG leaked = NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY);
    Report(leaked == 0, "pool blocks still held", std::to_string(leaked));
    std::printf("%s: %d check(s) failed\n", g_failures ? "FAILED" : "passed", g_failures);
    return g_failures ? 1 : 0;
}
