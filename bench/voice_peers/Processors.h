// One processor of the comparison: 16 kHz 16-bit frames in, the cleaned
// microphone out, the far end given to echo cancellers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kx::bench {

class VoiceProcessor {
public:
    virtual ~VoiceProcessor() = default;
    virtual std::string Name() const = 0;
    // Processes a whole signal (mic, and far end for echo cancellers) in the
    // processor's own frames; returns the output, as long as the input.
    virtual std::vector<int16_t> Run(const std::vector<int16_t>& mic, const std::vector<int16_t>* far) = 0;
};

constexpr int kRate = 16000;
// The echo path's delay the applications tell their cancellers.
constexpr int kEchoDelayMs = 20;

// Ours: the voice engine's stages, at 16 kHz as the engine runs them.
std::unique_ptr<VoiceProcessor> MakeOurEchoCanceller();
std::unique_ptr<VoiceProcessor> MakeOurNoiseReducer();
// Peers.
std::unique_ptr<VoiceProcessor> MakeWebRtcEchoCanceller();
std::unique_ptr<VoiceProcessor> MakeWebRtcNoiseSuppressor();
std::unique_ptr<VoiceProcessor> MakeSpeexEchoCanceller();
std::unique_ptr<VoiceProcessor> MakeSpeexNoiseSuppressor();

}  // namespace kx::bench
