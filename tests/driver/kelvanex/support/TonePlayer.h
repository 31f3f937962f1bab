// A client that streams a sine tone into a render pin on a thread of its
// own, and the verifier's reports counted for the tests that expect none.
#pragma once

#include "ksclient/audio_client.h"
#include "nt/verifier.h"

#include <string>
#include <vector>

namespace kx::test {

// `ms` milliseconds in 100 ns ticks of simulated time.
inline ULONGLONG Ms(ULONGLONG ms) { return ms * 10000; }

// The verifier's reports, counted and printed.
struct Violations {
    ULONG count = 0;
    std::string last;
    static VOID Handler(NT_VIOLATION kind, PCSTR call, PCSTR message, PVOID context);
};

// One client: a 16-bit stereo pin at `rate` on `filterName` and the thread
// that streams a tone of `amplitude` into it.
struct Player {
    std::u16string filterName = u"HPOut00Wave";
    ULONG rate = 44100;
    double amplitude = 6000;
    kx::ksclient::KsFilter filter;
    kx::ksclient::KsPin pin;
    std::vector<SHORT> samples;
    double frequency = 0;
    KEVENT done;
    bool streaming = false;
    NTSTATUS result = STATUS_PENDING;
    ULONGLONG endedAt = 0;

    Player();
    NTSTATUS Open();
    // Streams `ms` of `tone` on a new thread: PAUSE, RUN and drain.
    bool Play(double tone, ULONG ms);
    // Waits at most `ms` of simulated time for the stream to end.
    bool Join(ULONGLONG ms);
    void Close();

private:
    static VOID Run(PVOID context);
};

}  // namespace kx::test
