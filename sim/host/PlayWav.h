// Playing a WAV file through a render pin of the simulated PC, and every
// count of the way from the file to the headset's converter where a sample
// can be lost or invented.
//
//   file --client--> port (cyclic buffer) --engine--> render endpoint (ring)
//        --USB stream (transfers)--> bus --> headset (FIFO, converter)
#pragma once

#include "SimulatedPc.h"

#include "ksclient/audio_client.h"

#include <functional>
#include <string>

namespace kx::sim {

struct PlayCounters {
    ULONG portUnderruns = 0;    // the port played what the client had not written (late client, starved port)
    ULONG ringUnderruns = 0;    // transfers the render endpoint's ring could not fill
    ULONG transferErrors = 0;   // render transfers that failed
    ULONG recoveries = 0;       // restarts of the render stream after an error
    ULONG slotMisses = 0;       // render sends that found no free transfer slot
    ULONG latePackets = 0;      // packets the bus dropped: their frame had passed
    ULONG lostPackets = 0;      // packets damaged on the wire
    ULONG underruns = 0;        // (micro)frames the headset's FIFO could not supply
    ULONG overruns = 0;         // packets that did not fit in the headset's FIFO
    ULONG discontinuities = 0;  // packets after a (micro)frame without one
    ULONG malformed = 0;        // packets of no whole frames, or too long
};

// "port underruns 2, headset underruns 5": the counters that are not zero,
// by name; empty when every one is.
std::string GlitchText(const PlayCounters& counters);

struct PlayResult {
    WAVEFORMATEXTENSIBLE input = {};  // the file's format
    ULONGLONG framesStreamed = 0;     // of the input, written by the client
    ULONGLONG framesSent = 0;         // what the headset received on the wire
    ULONGLONG packets = 0;
    double feedbackRateHz = 0;        // the rate the driver sized packets for at the end
    ULONG droppedPackets = 0;         // packets left empty for a device running slow without feedback
    PlayCounters counters;
};

struct RenderOptions {
    double seconds = 0;     // > 0: at most this much of the file
    bool progress = false;  // a line on stderr, updated in place, with the played time
    // On the streaming thread before each packet's frames are read, with
    // the frames read so far (a scripted fault acts here; waiting here
    // makes the client late).
    std::function<void(const kx::ksclient::KsPin& pin, ULONGLONG framesRead)> beforeRead;
    // Once everything has played, before the pin closes.
    std::function<void(const kx::ksclient::KsPin& pin)> beforeClose;
    // When given: "IEEE float 44100 Hz, 2 channels, 32 bits played as PCM
    // 44100 Hz, 2 channels, 24 bits" where the pin did not take the file's
    // own samples, else left as it is.
    std::string* conversion = nullptr;
};

// Refuses a path a WAV file cannot be written to (a missing folder, a
// directory, no permission) before anything plays; false with a one-line
// reason. Nothing is left behind.
bool CheckWritable(const std::string& path, std::string* error);

// Streams a WAV file (PCM or IEEE float, plain or extensible, read a packet
// at a time) into the render pin of `filter` (a subdevice name or a
// symbolic link) as the audio stack does: a pin in the file's own format,
// or, where the pin's ranges do not take its samples, in the widest PCM
// they take, converted as it goes (rounded, clipped, no dither); RUN,
// paced writes; lets the engine's latency reach the wire, calls
// beforeClose and closes the pin. *frames: the input frames streamed.
bool RenderWavFile(const std::string& filter, const std::string& wavPath, const RenderOptions& options,
                   ULONGLONG* frames, std::string* error);

// RenderWavFile, then every counter of the path.
bool PlayWav(SimulatedPc& pc, const std::string& filter, const std::string& wavPath, const RenderOptions& options,
             PlayResult* result, std::string* error);

}  // namespace kx::sim
