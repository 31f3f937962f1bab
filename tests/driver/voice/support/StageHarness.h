// Running one voice stage on its own at 16 kHz, as the engine would: a
// workspace, the engine's construction parameters, and whole signals run
// through the stage's frame processor in engine-sized chunks.
#pragma once

#include "VoiceEngine.h"
#include "VoiceStage.h"
#include "VoiceWorkspace.h"
#include "scene/MicArrayScene.h"

#include <memory>
#include <vector>

namespace kx::test {

inline VOICE_STAGE_PARAMETERS StageParameters(CVoiceWorkspace* workspace, float filterMs, float spacingMm = 40.0f,
                                              LONG halfRate = 0, LONG arrayArgument = 1, LONG aecMode = 0)
{
    return VOICE_STAGE_PARAMETERS{workspace, kVoiceInternalRate, kVoiceScale, 32.0f, 16.0f, filterMs,
                                  halfRate, arrayArgument, aecMode, spacingMm};
}

// Runs the stage over its inputs (each `n` samples, null: silence) in
// chunks of 341 samples (a 1024-frame engine chunk); returns the output.
inline std::vector<float> RunStage(CVoiceStage* stage, const std::vector<const std::vector<float>*>& inputs, size_t n)
{
    std::vector<float> out(n, 0.0f);
    constexpr size_t kChunk = 341;
    for (size_t at = 0; at < n; at += kChunk) {
        const size_t m = n - at < kChunk ? n - at : kChunk;
        const float* in[3] = {};
        for (size_t c = 0; c < inputs.size() && c < 3; ++c)
            in[c] = inputs[c] ? inputs[c]->data() + at : nullptr;
        stage->Run(ULONG(m), out.data() + at, in[0], in[1], in[2]);
    }
    return out;
}

// The two microphones of a scene at 16 kHz, as floats.
inline std::array<std::vector<float>, 2> SceneMics(const kx::scene::ArrayGeometry& geometry,
                                                   const std::vector<kx::scene::SceneSource>& sources, size_t n,
                                                   const kx::scene::EchoCoupling* echo = nullptr)
{
    const auto mics = kx::scene::RenderScene(kVoiceInternalRate, geometry, sources, n, echo);
    return {std::vector<float>(mics[0].begin(), mics[0].end()), std::vector<float>(mics[1].begin(), mics[1].end())};
}

}  // namespace kx::test
