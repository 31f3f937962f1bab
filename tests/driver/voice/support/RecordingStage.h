// A voice-engine stage for tests: it copies (or mixes) its inputs to its
// output, optionally round-trips every frame through the engine's FFT
// cache, and records what the engine handed it and forwarded to it.
#pragma once

#include "Spectrum.h"
#include "VoicePoolTags.h"
#include "VoiceStage.h"
#include "VoiceStageTable.h"
#include "VoiceWorkspace.h"

#include <cstring>
#include <vector>

namespace kx::test {

enum class StageOutput { FirstInput, MeanOfInputs };

struct StageCalls {
    LONG filterParameter = -100, arrayCriteria = -100, calibration = -100, postFilter = -100;
    LONG echoOption = -100, echoOption2 = -100, aecMode = -100, resets = 0;
};

class CRecordingStage : public CVoiceStage {
public:
    CRecordingStage(const VOICE_STAGE_PARAMETERS& p, VOICE_STAGE_KIND kind, ULONG channels, StageOutput output,
                    BOOLEAN useFft, BOOLEAN invalid)
        : CVoiceStage(p.Workspace, p.Rate, channels, p.WindowMs, p.HopMs, p.HalfRate, p.Scale),
          m_Kind(kind), m_Parameters(p), m_Output(output), m_UseFft(useFft)
    {
        if (invalid ||
            (useFft && (!p.Workspace->Fft().Prepare(LONG(Window())) || !m_Frame.AllocatePool(2 * Window(), kVoiceEngineTag))))
            Invalidate();
    }

    VOID SetFilterParameter(LONG v) override { m_Calls.filterParameter = v; }
    VOID SetArrayCriteria(LONG v) override { m_Calls.arrayCriteria = v; }
    VOID SetCalibration(LONG v) override { m_Calls.calibration = v; }
    VOID SetPostFilter(LONG v) override { m_Calls.postFilter = v; }
    VOID SetEchoOption(LONG v) override { m_Calls.echoOption = v; }
    VOID SetEchoOption2(LONG v) override { m_Calls.echoOption2 = v; }
    VOID SetAecMode(LONG v) override { m_Calls.aecMode = v; }
    float EchoDelayMs() const override { return m_EchoDelayMs; }
    VOID ResetAfterBuild() override { ++m_Calls.resets; }
    float LevelDb() const override { return m_LevelDb; }

    VOICE_STAGE_KIND m_Kind;
    VOICE_STAGE_PARAMETERS m_Parameters;
    StageCalls m_Calls;
    float m_EchoDelayMs = 12.5f;
    float m_LevelDb = 1.5f;
    ULONG m_Frames = 0;

protected:
    VOID ProcessFrame(float* output, float* const* inputs) override
    {
        ++m_Frames;
        const ULONG hop = Hop();
        for (ULONG i = 0; i < hop; ++i) {
            if (m_Output == StageOutput::FirstInput) {
                output[i] = inputs[0][i];
            } else {
                float sum = 0.0f;
                for (ULONG c = 0; c < Channels(); ++c)
                    sum += inputs[c][i];
                output[i] = sum / float(Channels());
            }
        }
        if (m_UseFft) {
            // Through the engine's transforms and back: the output is unchanged
            // up to rounding, and the cache is exercised on every hop.
            float* re = m_Frame.Get();
            float* im = re + Window();
            memset(re, 0, Window() * sizeof(float));
            memcpy(re, output, hop * sizeof(float));
            ForwardSpectrum(Workspace()->Fft(), re, im, LONG(Window()));
            InverseSpectrum(Workspace()->Fft(), re, im, LONG(Window()));
            memcpy(output, re, hop * sizeof(float));
        }
    }

private:
    StageOutput m_Output;
    BOOLEAN m_UseFft;
    CFloatBlock m_Frame;
};

// The creator table the engine tests hand their engines: every kind builds
// a CRecordingStage with its channel count; the settings below shape it.
struct StageFactorySettings {
    StageOutput output = StageOutput::FirstInput;
    BOOLEAN useFft = FALSE;
    BOOLEAN failBuild = FALSE;              // the stage comes back invalid
    std::vector<CRecordingStage*> built;    // every stage made, in order (the engine owns them)
    std::vector<VOICE_STAGE_PARAMETERS> parameters;
};

inline StageFactorySettings& Factory()
{
    static StageFactorySettings settings;
    return settings;
}

inline ULONG ChannelsOf(VOICE_STAGE_KIND kind)
{
    switch (kind) {
    case VoiceStageEchoCanceller2Mic: return 3;
    case VoiceStageNoiseReducer: return 1;
    default: return 2;
    }
}

template <VOICE_STAGE_KIND Kind>
CVoiceStage* CreateRecordingStage(const VOICE_STAGE_PARAMETERS& p)
{
    StageFactorySettings& f = Factory();
    auto* stage = new (NonPagedPool, kVoiceEngineTag)
        CRecordingStage(p, Kind, ChannelsOf(Kind), f.output, f.useFft, f.failBuild);
    if (stage == nullptr)
        return nullptr;
    f.built.push_back(stage);
    f.parameters.push_back(p);
    return stage;
}

inline const VOICE_STAGE_CREATORS kRecordingStages = {{
    CreateRecordingStage<VoiceStageEchoCanceller2Mic>,
    CreateRecordingStage<VoiceStageEchoCanceller>,
    CreateRecordingStage<VoiceStageEndfireBeamFormer>,
    CreateRecordingStage<VoiceStageBroadsideBeamFormer>,
    CreateRecordingStage<VoiceStageNoiseReducer>,
    CreateRecordingStage<VoiceStageNoiseCanceller>,
}};

// A table without stages: every mode runs with the resampling only.
inline const VOICE_STAGE_CREATORS kNoStages = {{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}};

}  // namespace kx::test
