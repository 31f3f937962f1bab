#include "ProgressLine.h"

#include "nt/sim.h"

#include <cstdio>

namespace kx::sim {

VOID SleepMs(ULONG ms)
{
    LARGE_INTEGER interval;
    interval.QuadPart = -static_cast<LONGLONG>(ms) * 10000;
    KeDelayExecutionThread(KernelMode, FALSE, &interval);
}

ProgressLine::ProgressLine(bool on, const char* verb, const kx::ksclient::KsPin& pin, ULONGLONG bytes,
                           ULONG bytesPerSecond)
    : m_verb(verb), m_pin(pin), m_seconds(bytesPerSecond ? double(bytes) / bytesPerSecond : 0),
      m_bytesPerSecond(bytesPerSecond)
{
    KeInitializeEvent(&m_stop, NotificationEvent, FALSE);
    KeInitializeEvent(&m_done, NotificationEvent, FALSE);
    m_running = on && bytesPerSecond && NtSimStartThread("progress", Run, this);
}

void ProgressLine::Finish()
{
    if (!m_running)
        return;
    KeSetEvent(&m_stop, 0, FALSE);
    KeWaitForSingleObject(&m_done, Executive, KernelMode, FALSE, nullptr);
    m_running = false;
    std::fprintf(stderr, "\n");
}

VOID ProgressLine::Run(PVOID context)
{
    auto* self = static_cast<ProgressLine*>(context);
    LARGE_INTEGER period;
    period.QuadPart = -2500000;  // 250 ms
    while (KeWaitForSingleObject(&self->m_stop, Executive, KernelMode, FALSE, &period) == STATUS_TIMEOUT)
        self->Print();
    self->Print();
    KeSetEvent(&self->m_done, 0, FALSE);
}

void ProgressLine::Print()
{
    KSAUDIO_POSITION position = {};
    if (!NT_SUCCESS(m_pin.GetPosition(&position)))
        return;
    double done = double(position.PlayOffset) / m_bytesPerSecond;
    if (done > m_seconds)
        done = m_seconds;
    std::fprintf(stderr, "\r%s %7.1f / %.1f s (%3.0f%%)", m_verb, done, m_seconds,
                 m_seconds > 0 ? 100.0 * done / m_seconds : 100.0);
    std::fflush(stderr);
}

}  // namespace kx::sim
