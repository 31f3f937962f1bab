// The scene: 64 mono voices (each its own tone) circling the listener at
// 2 to 20 m, rising and falling, each sending into one environmental
// reverb (EAX 2.0 Generic), rendered at 48 kHz, stereo, for 10 s of audio.
//
// Engine: per 256-frame frame every voice moves (pending buffer record),
// Update3D folds it in (direction, angles, cone, distance law, gain, reverb
// source levels), the interaural values go to its C3DVoiceNode, which pulls
// the voice's samples and renders the positional pass into the main pair;
// the voice's dry frame goes through its CSourceFilterNode into the reverb
// send pair, which COutputNode runs through the CReverbProcessor and adds
// to the main pair.
// OpenAL Soft: the same voices as looping sources on a loopback device,
// positions updated per frame, each with an auxiliary send to one EAX
// reverb slot loaded with the same preset; HRTF off.
//
// Reported: CPU seconds per second of audio for each and the ratio
// engine / OpenAL Soft (below 1: the engine is faster).
#include <benchmark/benchmark.h>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx-presets.h>
#include <AL/efx.h>

#include "EngineParameters.h"
#include "Listener3D.h"
#include "MixerNode.h"
#include "OutputNode.h"
#include "ReverbListener.h"
#include "ReverbProcessor.h"
#include "SourceFilterNode.h"
#include "VoiceNode3D.h"

#include "nt/sim.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr ULONG kRate = 48000;
constexpr ULONG kVoices = 64;
constexpr ULONG kFrame = 256;
constexpr double kSeconds = 10.0;
constexpr double kPi = 3.14159265358979323846;

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Orbit {
    double radius;
    double speed;  // rad/s
    double phase;
    double height;
    double frequency;  // Hz of the voice's tone
};

Orbit OrbitOf(ULONG v)
{
    return {2.0 + 18.0 * ((v * 37) % 64) / 63.0, 0.2 + 1.3 * ((v * 11) % 17) / 16.0, 2 * kPi * v / kVoices,
            3.0 * std::sin(v * 0.7), 110.0 * (1.0 + (v % 12) * 0.25)};
}

void PositionAt(const Orbit& o, double t, float* xyz)
{
    const double a = o.phase + o.speed * t;
    xyz[0] = static_cast<float>(o.radius * std::cos(a));
    xyz[1] = static_cast<float>(o.height * std::sin(0.5 * a));
    xyz[2] = static_cast<float>(o.radius * std::sin(a));
}

// One second of a voice's tone (whole cycles: multiples of 27.5 Hz), the
// same looped buffer both renderers play.
std::vector<float> ToneTable(double frequency)
{
    std::vector<float> tone(kRate);
    for (ULONG i = 0; i < kRate; ++i)
        tone[i] = 0.1f * static_cast<float>(std::sin(2 * kPi * frequency * i / kRate));
    return tone;
}

// The voices' tables, made once outside the measured renders.
const std::vector<float>& Tone(ULONG voice)
{
    static std::vector<std::vector<float>> tables;
    if (tables.empty())
        for (ULONG v = 0; v < kVoices; ++v)
            tables.push_back(ToneTable(OrbitOf(v).frequency));
    return tables[voice];
}

// A voice's samples: its looped tone, one frame per read.
class CToneVoice : public IAudioNodeOutput, public CEngineUnknown {
public:
    DECLARE_STD_UNKNOWN();
    explicit CToneVoice(const std::vector<float>& table) : m_Table(table) {}
    STDMETHODIMP SetSink(IAudioNode*) override { return S_OK; }
    STDMETHODIMP ReadStereo(float*, float*) override { return E_NOTIMPL; }
    STDMETHODIMP_(LONG) ReadPair(const AUDIO_PAIR& pair, ULONG frames, ULONG) override
    {
        for (ULONG i = 0; i < frames; ++i) {
            const float v = m_Table[m_At];
            if (++m_At == kRate)
                m_At = 0;
            pair.Left[i] = v;
            pair.Right[i] = v;
        }
        *pair.Valid = 1;
        return static_cast<LONG>(frames);
    }
    STDMETHODIMP_(LONG) ReadTwoPairs(const AUDIO_PAIR&, const AUDIO_PAIR&, ULONG, ULONG) override { return 0; }
    STDMETHODIMP_(LONG)
    ReadThreePairs(const AUDIO_PAIR&, const AUDIO_PAIR&, const AUDIO_PAIR&, ULONG, ULONG) override { return 0; }
    STDMETHODIMP_(LONG)
    ReadFourPairs(const AUDIO_PAIR&, const AUDIO_PAIR&, const AUDIO_PAIR&, const AUDIO_PAIR&, ULONG, ULONG) override
    {
        return 0;
    }
    STDMETHODIMP FetchThreePairs(float* const*, ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP FetchFourPairs(float* const*, ULONG) override { return E_NOTIMPL; }

private:
    const std::vector<float>& m_Table;
    ULONG m_At = 0;
};

STDMETHODIMP CToneVoice::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IAudioNodeOutput)) {
        *object = static_cast<IAudioNodeOutput*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return E_NOINTERFACE;
}

// The reverb send pair as the render node's source.
class CSendPair : public IAudioNodeOutput, public CEngineUnknown {
public:
    DECLARE_STD_UNKNOWN();
    ~CSendPair() override
    {
        if (m_Sink)
            m_Sink->Release();
    }
    STDMETHODIMP SetSink(IAudioNode* sink) override
    {
        if (sink)
            sink->AddRef();
        if (m_Sink)
            m_Sink->Release();
        m_Sink = sink;
        return S_OK;
    }
    STDMETHODIMP ReadStereo(float* left, float* right) override
    {
        for (ULONG i = 0; i < kFrame; ++i) {
            left[i] = m_Valid ? m_Left[i] : 0.0f;
            right[i] = m_Valid ? m_Right[i] : 0.0f;
        }
        return S_OK;
    }
    STDMETHODIMP_(LONG) ReadPair(const AUDIO_PAIR&, ULONG, ULONG) override { return 0; }
    STDMETHODIMP_(LONG) ReadTwoPairs(const AUDIO_PAIR&, const AUDIO_PAIR&, ULONG, ULONG) override { return 0; }
    STDMETHODIMP_(LONG)
    ReadThreePairs(const AUDIO_PAIR&, const AUDIO_PAIR&, const AUDIO_PAIR&, ULONG, ULONG) override { return 0; }
    STDMETHODIMP_(LONG)
    ReadFourPairs(const AUDIO_PAIR&, const AUDIO_PAIR&, const AUDIO_PAIR&, const AUDIO_PAIR&, ULONG, ULONG) override
    {
        return 0;
    }
    STDMETHODIMP FetchThreePairs(float* const*, ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP FetchFourPairs(float* const*, ULONG) override { return E_NOTIMPL; }

    float m_Left[kFrame] = {};
    float m_Right[kFrame] = {};
    LONG m_Valid = 0;
    IAudioNode* m_Sink = nullptr;
};

STDMETHODIMP CSendPair::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IAudioNodeOutput)) {
        *object = static_cast<IAudioNodeOutput*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return E_NOINTERFACE;
}

// Renders the scene through the engine; returns the output's energy (so
// that the work cannot be optimised away and the scene is seen to sound).
double RenderEngine(double seconds)
{
    float up[128], down[128];
    for (ULONG i = 0; i < 128; ++i) {
        up[i] = i / 128.0f;
        down[i] = (128 - i) / 128.0f;
    }
    C3DListener listener;
    listener.Reset();
    listener.Commit(1);
    CReverbListener room;
    // The main mixer the render node joins (the scene reads the node itself).
    auto* params = new CEngineParameters(nullptr);
    params->m_DeviceRateClass = 6;
    auto* mixer = new CMixerNode();
    if (FAILED(mixer->Init(params, kRate, 2, MixerRoleMain, kRate, 1)))
        std::abort();
    auto* processor = new CReverbProcessor();
    auto* sendPair = new CSendPair();
    sendPair->AddRef();
    auto* output = new COutputNode();
    output->AddRef();
    if (FAILED(output->Init(params, mixer, processor, sendPair, kRate, 0)))
        std::abort();
    room.AttachProcessor(processor);
    room.ResetEax2();
    const ULONG generic = 0;
    room.SetEnvironment(&generic);
    room.CommitDeferredSettings();
    room.ApplyDeferred();
    output->Start();

    struct Voice {
        Orbit orbit;
        CToneVoice* tone;
        C3DVoiceNode* node;
        CSourceFilterNode* send;
        CReverbSource* source;
        VOICE_3D_STATE state;
    };
    std::vector<Voice> voices(kVoices);
    for (ULONG v = 0; v < kVoices; ++v) {
        Voice& x = voices[v];
        x.orbit = OrbitOf(v);
        x.tone = new CToneVoice(Tone(v));
        x.tone->AddRef();
        x.node = new C3DVoiceNode();
        x.node->AddRef();
        if (FAILED(x.node->Init(nullptr, x.tone, kRate, 1, 1, 0, up, down, 2, 1)))
            std::abort();
        x.send = new CSourceFilterNode();
        x.send->AddRef();
        x.send->Init(kRate, kFrame, 1);
        x.send->Start();
        x.source = new CReverbSource(&room);
        x.source->ResetEax2Source();
        x.source->AttachNode(x.send);
        Init3DState(&x.state);
        x.state.Reverb = x.source;
        x.node->Start();
    }
    std::vector<float> left(kFrame), right(kFrame), rearL(kFrame), rearR(kFrame);
    std::vector<float> dry(kFrame);
    double energy = 0;
    const ULONG frames = static_cast<ULONG>(seconds * kRate / kFrame);
    for (ULONG f = 0; f < frames; ++f) {
        const double t = double(f) * kFrame / kRate;
        LONG valid = 0;
        sendPair->m_Valid = 0;
        for (Voice& x : voices) {
            float p[3];
            PositionAt(x.orbit, t, p);
            Set3DBufferPosition(&x.state, {p[0], p[1], p[2]});
            Update3D(&x.state, &listener);
            VOICE_3D_EARS ears;
            Ears3D(&x.state, kRate, &ears);
            x.node->SetPosition3D(x.state.Azimuth, x.state.Elevation, ears.DelayLeft, ears.DelayRight,
                                  ears.LevelLeft, ears.LevelRight, ears.LevelFront, ears.LevelRear);
            x.node->ReadPair(AUDIO_PAIR{left.data(), right.data(), &valid}, kFrame, 1);
            // The voice's dry frame into its send, then the send's room copy
            // into the reverb pair.
            std::copy(x.node->Line(), x.node->Line() + kFrame, dry.begin());
            x.send->Send(dry.data(), kFrame);
            x.send->ReadPair(AUDIO_PAIR{sendPair->m_Left, sendPair->m_Right, &sendPair->m_Valid}, kFrame, 0);
        }
        // The wet signal added to the main pair, as the main mixer reads it.
        LONG rearValid = 0;
        output->ReadTwoPairs(AUDIO_PAIR{left.data(), right.data(), &valid},
                             AUDIO_PAIR{rearL.data(), rearR.data(), &rearValid}, kFrame, 0);
        for (ULONG i = 0; i < kFrame; ++i)
            energy += double(left[i]) * left[i] + double(right[i]) * right[i];
    }
    for (Voice& x : voices) {
        delete x.source;
        x.send->Stop();
        x.send->Release();
        x.node->Release();
        x.tone->Release();
    }
    output->Stop();
    sendPair->SetSink(nullptr);
    output->Release();
    delete processor;
    sendPair->Release();
    mixer->Release();
    delete params;
    return energy;
}

double RenderOpenAl(double seconds)
{
    ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (!device)
        std::abort();
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, static_cast<ALCint>(kRate), ALC_HRTF_SOFT, ALC_FALSE,
                                 ALC_MAX_AUXILIARY_SENDS, 1, ALC_MONO_SOURCES, static_cast<ALCint>(kVoices), 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context))
        std::abort();
    alDopplerFactor(0.0f);
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);

    const EFXEAXREVERBPROPERTIES preset = EFX_REVERB_PRESET_GENERIC;
    ALuint effect = 0, slot = 0;
    alGenEffects(1, &effect);
    alEffecti(effect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
    alEffectf(effect, AL_EAXREVERB_DENSITY, preset.flDensity);
    alEffectf(effect, AL_EAXREVERB_DIFFUSION, preset.flDiffusion);
    alEffectf(effect, AL_EAXREVERB_GAIN, preset.flGain);
    alEffectf(effect, AL_EAXREVERB_GAINHF, preset.flGainHF);
    alEffectf(effect, AL_EAXREVERB_GAINLF, preset.flGainLF);
    alEffectf(effect, AL_EAXREVERB_DECAY_TIME, preset.flDecayTime);
    alEffectf(effect, AL_EAXREVERB_DECAY_HFRATIO, preset.flDecayHFRatio);
    alEffectf(effect, AL_EAXREVERB_DECAY_LFRATIO, preset.flDecayLFRatio);
    alEffectf(effect, AL_EAXREVERB_REFLECTIONS_GAIN, preset.flReflectionsGain);
    alEffectf(effect, AL_EAXREVERB_REFLECTIONS_DELAY, preset.flReflectionsDelay);
    alEffectf(effect, AL_EAXREVERB_LATE_REVERB_GAIN, preset.flLateReverbGain);
    alEffectf(effect, AL_EAXREVERB_LATE_REVERB_DELAY, preset.flLateReverbDelay);
    alEffectf(effect, AL_EAXREVERB_ECHO_TIME, preset.flEchoTime);
    alEffectf(effect, AL_EAXREVERB_ECHO_DEPTH, preset.flEchoDepth);
    alEffectf(effect, AL_EAXREVERB_MODULATION_TIME, preset.flModulationTime);
    alEffectf(effect, AL_EAXREVERB_MODULATION_DEPTH, preset.flModulationDepth);
    alEffectf(effect, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, preset.flAirAbsorptionGainHF);
    alEffectf(effect, AL_EAXREVERB_HFREFERENCE, preset.flHFReference);
    alEffectf(effect, AL_EAXREVERB_LFREFERENCE, preset.flLFReference);
    alEffectf(effect, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, preset.flRoomRolloffFactor);
    alEffecti(effect, AL_EAXREVERB_DECAY_HFLIMIT, preset.iDecayHFLimit);
    alGenAuxiliaryEffectSlots(1, &slot);
    alAuxiliaryEffectSloti(slot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(effect));

    std::vector<ALuint> buffers(kVoices), sources(kVoices);
    alGenBuffers(kVoices, buffers.data());
    alGenSources(kVoices, sources.data());
    std::vector<Orbit> orbits(kVoices);
    for (ULONG v = 0; v < kVoices; ++v) {
        orbits[v] = OrbitOf(v);
        const std::vector<float>& tone = Tone(v);
        alBufferData(buffers[v], AL_FORMAT_MONO_FLOAT32, tone.data(), static_cast<ALsizei>(kRate * sizeof(float)),
                     kRate);
        alSourcei(sources[v], AL_BUFFER, static_cast<ALint>(buffers[v]));
        alSourcei(sources[v], AL_LOOPING, AL_TRUE);
        alSource3i(sources[v], AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(slot), 0, AL_FILTER_NULL);
        alSourcePlay(sources[v]);
    }
    if (alGetError() != AL_NO_ERROR)
        std::abort();
    std::vector<float> out(2 * kFrame);
    double energy = 0;
    const ULONG frames = static_cast<ULONG>(seconds * kRate / kFrame);
    for (ULONG f = 0; f < frames; ++f) {
        const double t = double(f) * kFrame / kRate;
        for (ULONG v = 0; v < kVoices; ++v) {
            float p[3];
            PositionAt(orbits[v], t, p);
            // OpenAL's front is -z: mirror z so both scenes agree.
            alSource3f(sources[v], AL_POSITION, p[0], p[1], -p[2]);
        }
        alcRenderSamplesSOFT(device, out.data(), kFrame);
        for (float s : out)
            energy += double(s) * s;
    }
    alDeleteSources(kVoices, sources.data());
    alDeleteBuffers(kVoices, buffers.data());
    alDeleteAuxiliaryEffectSlots(1, &slot);
    alDeleteEffects(1, &effect);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    return energy;
}

void SceneEngine(benchmark::State& state)
{
    NtSimReset();
    Tone(0);
    double audio = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RenderEngine(kSeconds));
        audio += kSeconds;
    }
    state.counters["cpu_s_per_audio_s"] =
        benchmark::Counter(audio, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void SceneOpenAlSoft(benchmark::State& state)
{
    Tone(0);
    double audio = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RenderOpenAl(kSeconds));
        audio += kSeconds;
    }
    state.counters["cpu_s_per_audio_s"] =
        benchmark::Counter(audio, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(SceneEngine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SceneOpenAlSoft)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The same scene through both in one run, measured the same way.
    NtSimReset();
    Tone(0);
    double best[2] = {1e9, 1e9};
    double energy[2] = {};
    for (int round = 0; round < 3; ++round) {
        double t0 = CpuSeconds();
        energy[0] = RenderEngine(kSeconds);
        double t1 = CpuSeconds();
        energy[1] = RenderOpenAl(kSeconds);
        double t2 = CpuSeconds();
        best[0] = std::min(best[0], (t1 - t0) / kSeconds);
        best[1] = std::min(best[1], (t2 - t1) / kSeconds);
    }
    std::printf("scene: %u moving 3D voices + reverb, %u Hz stereo, %.0f s of audio (best of 3)\n", kVoices, kRate,
                kSeconds);
    std::printf("engine       %.5f CPU s per audio s  (output energy %.3g)\n", best[0], energy[0]);
    std::printf("OpenAL Soft  %.5f CPU s per audio s  (output energy %.3g)\n", best[1], energy[1]);
    std::printf("ratio engine / OpenAL Soft = %.3f (%s)\n", best[0] / best[1],
                best[0] <= best[1] ? "engine at least as fast" : "engine slower");
    benchmark::Shutdown();
    return 0;
}
