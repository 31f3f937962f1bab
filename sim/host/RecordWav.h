// Recording from the headset's microphone through a capture pin of the
// simulated PC.
#pragma once

#include "SimulatedPc.h"
#include "headset/StreamLevel.h"

#include <string>

namespace kx::sim {

struct RecordResult {
    WAVEFORMATEXTENSIBLE format = {};  // the capture pin's, and the file's
    ULONGLONG frames = 0;              // written to the file
    ULONGLONG sourcePackets = 0;       // the microphone's packets to the host
    ULONGLONG sourceFramesLost = 0;    // produced and never asked for (before the first transfer too)
    ULONG emptyPackets = 0;            // capture packets the device left empty (silence in their place)
    ULONG transferErrors = 0;          // capture transfers that failed
    headset::StreamLevel level;        // the microphone feature unit's, applied before the wire
};

// Records from the headset's microphone, fed from `micPath`, through a
// capture pin of `filter` as the audio stack does (intersection at the
// source's rate in the device's channels and width, RUN, paced reads) into
// `outPath` in the pin's format. seconds > 0 records that long, else as
// long as the source lasts.
bool RecordWav(SimulatedPc& pc, const std::string& filter, const std::string& micPath, const std::string& outPath,
               double seconds, RecordResult* result, std::string* error, bool progress = false);

}  // namespace kx::sim
