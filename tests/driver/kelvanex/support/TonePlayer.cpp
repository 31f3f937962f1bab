#include "support/TonePlayer.h"

#include "nt/sim.h"
#include "support/BootedPc.h"

#include <cmath>
#include <cstdio>

namespace kx::test {

VOID Violations::Handler(NT_VIOLATION kind, PCSTR call, PCSTR message, PVOID context)
{
    auto* self = static_cast<Violations*>(context);
    ++self->count;
    self->last = std::string(call) + ": " + message + " [" + NtVerifierViolationName(kind) + "]";
    std::fprintf(stderr, "KERNEL VERIFIER: %s\n", self->last.c_str());
}

Player::Player() { KeInitializeEvent(&done, NotificationEvent, TRUE); }

NTSTATUS Player::Open()
{
    NTSTATUS status = filter.Open(filterName);
    if (!NT_SUCCESS(status))
        return status;
    KSDATAFORMAT_WAVEFORMATEX format = PlainStereoFormat(rate);
    return filter.CreatePin(0, &format.DataFormat, &pin);
}

VOID Player::Run(PVOID context)
{
    auto* self = static_cast<Player*>(context);
    self->result = self->pin.Render(reinterpret_cast<const BYTE*>(self->samples.data()), self->samples.size() * 2);
    self->endedAt = NtSimNow();
    KeSetEvent(&self->done, 0, FALSE);
}

bool Player::Play(double tone, ULONG ms)
{
    frequency = tone;
    const ULONG frames = rate * ms / 1000;
    samples.resize(2 * frames);
    for (ULONG i = 0; i < frames; ++i)
        samples[2 * i] = samples[2 * i + 1] =
            static_cast<SHORT>(std::lround(amplitude * std::sin(2 * M_PI * tone * i / rate)));
    result = STATUS_PENDING;
    KeClearEvent(&done);
    streaming = true;
    return NtSimStartThread("player", Run, this);
}

bool Player::Join(ULONGLONG ms)
{
    if (!streaming)
        return true;
    LARGE_INTEGER timeout;
    timeout.QuadPart = -static_cast<LONGLONG>(Ms(ms));
    if (KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, &timeout) != STATUS_SUCCESS)
        return false;
    streaming = false;
    return true;
}

void Player::Close()
{
    pin.Close();
    filter.Close();
}

}  // namespace kx::test
