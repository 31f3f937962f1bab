// A line on stderr with how far a pin has streamed, rewritten in place
// every quarter second of stream time by a thread of its own while the
// caller streams. Off: nothing is started or printed.
#pragma once

#include "ksclient/audio_client.h"

namespace kx::sim {

class ProgressLine {
public:
    // `bytes` of the pin's format are to stream at `bytesPerSecond`.
    ProgressLine(bool on, const char* verb, const kx::ksclient::KsPin& pin, ULONGLONG bytes, ULONG bytesPerSecond);
    ~ProgressLine() { Finish(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Prints the last state and ends the line.
    void Finish();

private:
    static VOID Run(PVOID context);
    void Print();

    const char* m_verb;
    const kx::ksclient::KsPin& m_pin;
    double m_seconds;
    ULONG m_bytesPerSecond;
    KEVENT m_stop;
    KEVENT m_done;
    bool m_running = false;
};

// Waits `ms` of the PC's clock.
VOID SleepMs(ULONG ms);

}  // namespace kx::sim
