// The voice engine's one-microphone echo canceller (AEC mode 0, its delay
// estimation on, as the engine builds it) and noise reducer, each a stage
// run through its frame processor at 16 kHz. The pre-filter (the engine's
// 3rd-order high-pass) is off, as the peers run without one: its phase
// turn would count as distortion in the talker measure.
#include "Processors.h"

#include "DspMemory.h"
#include "EchoCanceller.h"
#include "NoiseReducer.h"
#include "VoiceEngine.h"
#include "VoiceWorkspace.h"

#include <algorithm>
#include <cmath>

namespace kx::bench {

namespace {

class Ours : public VoiceProcessor {
public:
    explicit Ours(bool echo) : m_Echo(echo) {}
    std::string Name() const override { return m_Echo ? "ours: echo canceller" : "ours: noise reducer"; }
    std::vector<int16_t> Run(const std::vector<int16_t>& mic, const std::vector<int16_t>* far) override
    {
        InstallDspMemoryHooks();
        std::vector<int16_t> out(mic.size(), 0);
        {
            CVoiceWorkspace workspace;
            const VOICE_STAGE_PARAMETERS p{&workspace, kVoiceInternalRate, kVoiceScale, 32.0f, 16.0f,
                                           m_Echo ? 32.0f : 0.0f, 0, 0, 0, 0.0f};
            CVoiceStage* stage = m_Echo ? CEchoCanceller::Create(p) : CNoiseReducer::Create(p);
            stage->SetPreFilter(0);
            if (m_Echo)
                stage->SetEchoOption(1);
            // Engine-sized chunks (1024 frames at 48 kHz make 341 here).
            constexpr size_t kChunk = 341;
            std::vector<float> in(kChunk), ref(kChunk), result(kChunk);
            for (size_t at = 0; at < mic.size(); at += kChunk) {
                const size_t n = std::min(kChunk, mic.size() - at);
                for (size_t i = 0; i < n; ++i) {
                    in[i] = mic[at + i];
                    ref[i] = far ? (*far)[at + i] : 0.0f;
                }
                stage->Run(ULONG(n), result.data(), m_Echo ? ref.data() : in.data(), in.data(), nullptr);
                for (size_t i = 0; i < n; ++i)
                    out[at + i] = int16_t(std::lround(std::clamp(result[i], -32768.0f, 32767.0f)));
            }
            delete stage;
        }
        RemoveDspMemoryHooks();
        return out;
    }

private:
    bool m_Echo;
};

}  // namespace

std::unique_ptr<VoiceProcessor> MakeOurEchoCanceller() { return std::make_unique<Ours>(true); }
std::unique_ptr<VoiceProcessor> MakeOurNoiseReducer() { return std::make_unique<Ours>(false); }

}  // namespace kx::bench
