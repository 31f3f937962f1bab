// The scene: N mono voices (each its own looped 16-bit tone at 48 kHz)
// circling the listener at 2 to 20 m, rising and falling, moved every
// 128-frame frame, with or without one environmental reverb (EAX 2.0
// Generic), rendered at 48 kHz stereo.
//
// Engine: the whole render path. The context opens a 48 kHz stereo graph;
// every voice is a client stream made a 3D voice by the stream manager;
// positions go in through the voice's DirectSound 3D buffer property and
// the reverb through its EAX 2.0 listener property, as an application's
// would. Each period the render entry runs the frame: the 3D update, the
// voices' mix kernels and 3D nodes into the 44.1 kHz submix, their sends
// into the reverb mixer and its processor, the converter into the main
// mixer, which the chain reads (the test doubles' chain and device: they
// read the mixed frame and count it, no effects run).
// OpenAL Soft: the same voices as looping sources on a loopback device
// (inverse distance clamped, as DirectSound's law), positions per frame,
// each with an auxiliary send to one EAX reverb slot; HRTF off.
//
// Both reverbs are set so that the two scenes sound alike: at 64 voices
// the dry energy (sends off) and the wet energy (direct paths muted) are
// measured on both sides, OpenAL Soft's listener gain is set to match the
// engine's dry energy and its reverb's gains to match the engine's wet
// energy, and both are measured again and printed. The engine runs the
// published preset unchanged.
//
// Reported: thread CPU seconds per second of audio of each side, measured
// in alternating rounds (best of five each), and the ratio engine / OpenAL
// Soft for 1, 8, 32, 64 and 128 voices, reverb on and off.
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx-presets.h>
#include <AL/efx.h>

#include "DriverContext.h"
#include "MixerBus.h"
#include "MixerNode.h"
#include "Voice.h"
#include "VoicePropertyRecords.h"
#include "support/EngineTestDoubles.h"

#include "nt/sim.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

namespace {

constexpr ULONG kRate = 48000;
constexpr ULONG kFrame = 128;  // frames between two position updates, both sides
constexpr double kPi = 3.14159265358979323846;
constexpr double kEngineFullScale = 32768.0;  // the engine mixes 16-bit-scaled floats

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "engine_3d: %s\n", what);
    std::abort();
}

struct Orbit {
    double radius;
    double speed;  // rad/s
    double phase;
    double height;
    double frequency;  // Hz of the voice's tone
};

Orbit OrbitOf(ULONG v, ULONG count)
{
    return {2.0 + 18.0 * ((v * 37) % 64) / 63.0, 0.2 + 1.3 * ((v * 11) % 17) / 16.0, 2 * kPi * v / count,
            3.0 * std::sin(v * 0.7), 27.5 * (4 + v)};
}

DS3D_VECTOR PositionAt(const Orbit& o, double t)
{
    const double a = o.phase + o.speed * t;
    return {static_cast<float>(o.radius * std::cos(a)), static_cast<float>(o.height * std::sin(0.5 * a)),
            static_cast<float>(o.radius * std::sin(a))};
}

// One second of a voice's tone (whole cycles: 27.5 Hz x (4 + voice), so no
// two voices share a frequency and their sends add as energies) at
// -20 dBFS, the same looped 16-bit buffer both renderers play.
constexpr ULONG kMostVoices = 128;

const std::vector<SHORT>& Tone(ULONG voice)
{
    static const std::vector<std::vector<SHORT>> tables = [] {
        std::vector<std::vector<SHORT>> t(kMostVoices, std::vector<SHORT>(kRate));
        for (ULONG v = 0; v < kMostVoices; ++v)
            for (ULONG i = 0; i < kRate; ++i)
                t[v][i] = static_cast<SHORT>(
                    std::lround(3277.0 * std::sin(2 * kPi * OrbitOf(v, 1).frequency * i / kRate)));
        return t;
    }();
    return tables[voice];
}

// Energies of one render, per second of audio, on the same full scale.
struct Energies {
    double dry = 0;
    double wet = 0;
};

double Db(double ratio)
{
    return 10 * std::log10(ratio);
}

// ---- the engine ------------------------------------------------------------------

// A client stream: its tone looped, 16-bit mono.
class CLoopStream : public IVoiceDataSource, public CEngineUnknown {
public:
    DECLARE_STD_UNKNOWN();
    explicit CLoopStream(const std::vector<SHORT>& table) : m_Table(table) {}
    STDMETHODIMP ReadFrames(PVOID buffer, ULONG frames, ULONG* copied) override
    {
        auto* out = static_cast<SHORT*>(buffer);
        for (ULONG n = 0; n < frames;) {
            const size_t run = std::min<size_t>(frames - n, m_Table.size() - m_At);
            std::memcpy(out + n, m_Table.data() + m_At, run * sizeof(SHORT));
            n += static_cast<ULONG>(run);
            m_At = (m_At + run) % m_Table.size();
        }
        *copied = frames;
        return S_OK;
    }
    STDMETHODIMP_(ULONG) RemainingFrames() override { return kOpenEnded; }

private:
    const std::vector<SHORT>& m_Table;
    size_t m_At = 0;
};

NTSTATUS CLoopStream::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (IsEqualGUID(iid, IID_IVoiceDataSource)) {
        *object = static_cast<IVoiceDataSource*>(this);
        AddRef();
        return S_OK;
    }
    return CEngineUnknown::NonDelegatingQueryInterface(iid, object);
}

// The test chain, adding up the energy of every mixed frame it reads (all
// eight channels: the engine mixes 7.1 and the chain folds it for the device).
class CEnergyChain : public CTestEffectChain {
public:
    STDMETHODIMP Process() override
    {
        LONG valid[4] = {};
        AUDIO_PAIR pairs[4];
        for (ULONG p = 0; p < 4; ++p)
            pairs[p] = AUDIO_PAIR{m_Scratch[2 * p], m_Scratch[2 * p + 1], &valid[p]};
        m_Main->ReadFourPairs(pairs[0], pairs[1], pairs[2], pairs[3], 0, 0);
        const ULONG frames = m_Main->Bus(m_Main->OwnRow(), 0)->Frames();
        for (ULONG c = 0; c < 8; ++c)
            if (valid[c / 2])
                for (ULONG i = 0; i < frames; ++i)
                    m_Energy += double(m_Scratch[c][i]) * m_Scratch[c][i];
        ++m_Processed;
        if (m_Device)
            m_Device->Process();
        return S_OK;
    }
    double m_Energy = 0;
};

HRESULT CreateEnergyChain(CWdmDriverContext*, IEffectChain** chain)
{
    auto* node = new CEnergyChain();
    if (!node)
        return E_OUTOFMEMORY;
    node->AddRef();
    *chain = node;
    return S_OK;
}

const ENGINE_NEIGHBOUR_SERVICES kBenchServices = {.CreateEffectChain = CreateEnergyChain};

DSPROPERTY Property(const GUID& set, ULONG id)
{
    DSPROPERTY p{};
    p.Set = set;
    p.Id = id;
    return p;
}

class CEngineScene {
public:
    // reverb: the voices send into EAX 2.0 Generic; muteDry: their direct
    // level is -10000 mB (only the reverb is heard).
    CEngineScene(ULONG count, bool reverb, bool muteDry) : m_Count(count)
    {
        NtSimReset();
        EngineSetNeighbourServices(&kBenchServices);
        if (FAILED(CreateDriverContext(&m_Manager, &m_Host, nullptr)) ||
            FAILED(m_Manager->SetEngineConfig(count + 1, count + 1, FALSE, FALSE, -1, TRUE, FALSE, kRate, kRate,
                                              kLatencyMs)) ||
            FAILED(m_Manager->OpenStreamManager(kRate, 4, 0)))
            Fail("the engine does not open");
        m_Context = static_cast<CWdmDriverContext*>(m_Manager);
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 1;
        format.nSamplesPerSec = kRate;
        format.wBitsPerSample = 16;
        format.nBlockAlign = 2;
        format.nAvgBytesPerSec = 2 * kRate;
        for (ULONG v = 0; v < count; ++v) {
            auto* stream = new CLoopStream(Tone(v));
            stream->AddRef();
            m_Streams.push_back(stream);
            IUnknown* voice = nullptr;
            IDsDriverPropertySet* props = nullptr;
            if (FAILED(m_Manager->CreateVoice(&voice, static_cast<IVoiceDataSource*>(stream), &format, TRUE, 0,
                                              nullptr)) ||
                FAILED(voice->QueryInterface(IID_IDsDriverPropertySet, reinterpret_cast<void**>(&props))))
                Fail("a 3D voice is refused");
            m_Voices.push_back(voice);
            m_Props.push_back(props);
            m_Orbits.push_back(OrbitOf(v, count));
        }
        if (reverb) {
            ULONG generic = 0;
            DSPROPERTY environment = Property(DSPROPSETID_EAX2_ListenerProperties, kEax2ListenerEnvironment);
            if (FAILED(m_Props[0]->Set(&environment, nullptr, 0, &generic, sizeof(generic))))
                Fail("the EAX 2.0 environment is refused");
        }
        for (ULONG v = 0; v < count; ++v) {
            auto* voice = static_cast<CVoice*>(static_cast<IVoiceBuffer*>(m_Voices[v]));
            if (reverb && !voice->SendNode())
                Fail("a voice has no reverb send");
            if (muteDry) {
                LONG silent = -10000;
                DSPROPERTY direct = Property(DSPROPSETID_EAX2_BufferProperties, kEax2BufferDirect);
                if (FAILED(m_Props[v]->Set(&direct, nullptr, 0, &silent, sizeof(silent))))
                    Fail("the direct level is refused");
            }
            if (FAILED(voice->Start()))
                Fail("a voice does not start");
        }
        m_Chain = static_cast<CEnergyChain*>(m_Context->m_EffectChain);
    }
    ~CEngineScene()
    {
        for (IDsDriverPropertySet* props : m_Props)
            props->Release();
        for (IUnknown* voice : m_Voices)
            voice->Release();
        for (CLoopStream* stream : m_Streams)
            stream->Release();
        m_Manager->CloseStreamManager();
        m_Manager->Release();
        EngineSetNeighbourServices(nullptr);
    }
    CEngineScene(const CEngineScene&) = delete;
    CEngineScene& operator=(const CEngineScene&) = delete;

    // Renders `seconds` of audio frame by frame, moving every voice before
    // each; returns the output energy per second (full scale 1).
    double Render(double seconds)
    {
        const ULONG frames = static_cast<ULONG>(seconds * kRate / kFrame);
        const double before = m_Chain->m_Energy;
        DSPROPERTY position = Property(DSPROPSETID_DirectSound3DBuffer, kDs3dBufferPosition);
        for (ULONG f = 0; f < frames; ++f, ++m_Frame) {
            const double t = double(m_Frame) * kFrame / kRate;
            for (ULONG v = 0; v < m_Count; ++v) {
                DS3D_VECTOR p = PositionAt(m_Orbits[v], t);
                m_Props[v]->Set(&position, nullptr, 0, &p, sizeof(p));
            }
            // The device has played all but one frame of its latency: the
            // period renders one frame.
            m_Host.m_Stream->m_Queued = kLatencyMs * kRate / 1000 - 1;
            m_Manager->Render();
        }
        return (m_Chain->m_Energy - before) / (kEngineFullScale * kEngineFullScale) / seconds;
    }

private:
    static constexpr ULONG kLatencyMs = 30;
    ULONG m_Count;
    CTestWaveHost m_Host;
    IStreamManager* m_Manager = nullptr;
    CWdmDriverContext* m_Context = nullptr;
    CEnergyChain* m_Chain = nullptr;
    std::vector<CLoopStream*> m_Streams;
    std::vector<IUnknown*> m_Voices;
    std::vector<IDsDriverPropertySet*> m_Props;
    std::vector<Orbit> m_Orbits;
    ULONG64 m_Frame = 0;
};

// ---- OpenAL Soft -------------------------------------------------------------------

// OpenAL Soft's side of the match: its listener gain (dry and wet alike)
// and a factor on its reverb's gains.
struct PeerLevels {
    float listenerGain = 1.0f;
    double reverbScale = 1.0;  // amplitude
};

class COpenAlScene {
public:
    COpenAlScene(ULONG count, bool reverb, bool muteDry, const PeerLevels& levels) : m_Count(count)
    {
        m_Device = alcLoopbackOpenDeviceSOFT(nullptr);
        if (!m_Device)
            Fail("no OpenAL Soft loopback device");
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY, static_cast<ALCint>(kRate), ALC_HRTF_SOFT, ALC_FALSE,
                                     ALC_MAX_AUXILIARY_SENDS, 1, ALC_MONO_SOURCES, static_cast<ALCint>(count), 0};
        m_Context = alcCreateContext(m_Device, attributes);
        if (!m_Context || !alcMakeContextCurrent(m_Context))
            Fail("no OpenAL Soft context");
        alDopplerFactor(0.0f);
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        alListenerf(AL_GAIN, levels.listenerGain);
        if (reverb)
            MakeReverb(levels.reverbScale);
        if (muteDry) {
            alGenFilters(1, &m_Mute);
            alFilteri(m_Mute, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
            alFilterf(m_Mute, AL_LOWPASS_GAIN, 0.0f);
        }
        m_Buffers.resize(count);
        m_Sources.resize(count);
        alGenBuffers(static_cast<ALsizei>(count), m_Buffers.data());
        alGenSources(static_cast<ALsizei>(count), m_Sources.data());
        for (ULONG v = 0; v < count; ++v) {
            m_Orbits.push_back(OrbitOf(v, count));
            const std::vector<SHORT>& tone = Tone(v);
            alBufferData(m_Buffers[v], AL_FORMAT_MONO16, tone.data(), static_cast<ALsizei>(kRate * sizeof(SHORT)),
                         kRate);
            alSourcei(m_Sources[v], AL_BUFFER, static_cast<ALint>(m_Buffers[v]));
            alSourcei(m_Sources[v], AL_LOOPING, AL_TRUE);
            if (reverb)
                alSource3i(m_Sources[v], AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(m_Slot), 0, AL_FILTER_NULL);
            if (muteDry)
                alSourcei(m_Sources[v], AL_DIRECT_FILTER, static_cast<ALint>(m_Mute));
            alSourcePlay(m_Sources[v]);
        }
        if (alGetError() != AL_NO_ERROR)
            Fail("OpenAL Soft refused the scene");
    }
    ~COpenAlScene()
    {
        alDeleteSources(static_cast<ALsizei>(m_Count), m_Sources.data());
        alDeleteBuffers(static_cast<ALsizei>(m_Count), m_Buffers.data());
        if (m_Mute)
            alDeleteFilters(1, &m_Mute);
        if (m_Slot)
            alDeleteAuxiliaryEffectSlots(1, &m_Slot);
        if (m_Effect)
            alDeleteEffects(1, &m_Effect);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_Context);
        alcCloseDevice(m_Device);
    }
    COpenAlScene(const COpenAlScene&) = delete;
    COpenAlScene& operator=(const COpenAlScene&) = delete;

    double Render(double seconds)
    {
        const ULONG frames = static_cast<ULONG>(seconds * kRate / kFrame);
        std::vector<float> out(2 * kFrame);
        double energy = 0;
        for (ULONG f = 0; f < frames; ++f, ++m_Frame) {
            const double t = double(m_Frame) * kFrame / kRate;
            for (ULONG v = 0; v < m_Count; ++v) {
                const DS3D_VECTOR p = PositionAt(m_Orbits[v], t);
                // OpenAL's front is -z: mirror z so both scenes agree.
                alSource3f(m_Sources[v], AL_POSITION, p.x, p.y, -p.z);
            }
            alcRenderSamplesSOFT(m_Device, out.data(), kFrame);
            for (float s : out)
                energy += double(s) * s;
        }
        return energy / seconds;
    }

private:
    // The published Generic preset with its three gains scaled by `scale`
    // (the master gain first, up to its limit of 1, then the reflections
    // and late gains).
    void MakeReverb(double scale)
    {
        const EFXEAXREVERBPROPERTIES preset = EFX_REVERB_PRESET_GENERIC;
        const double gain = std::min(1.0, preset.flGain * scale);
        const double rest = preset.flGain * scale / gain;
        alGenEffects(1, &m_Effect);
        alEffecti(m_Effect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
        alEffectf(m_Effect, AL_EAXREVERB_DENSITY, preset.flDensity);
        alEffectf(m_Effect, AL_EAXREVERB_DIFFUSION, preset.flDiffusion);
        alEffectf(m_Effect, AL_EAXREVERB_GAIN, static_cast<float>(gain));
        alEffectf(m_Effect, AL_EAXREVERB_GAINHF, preset.flGainHF);
        alEffectf(m_Effect, AL_EAXREVERB_GAINLF, preset.flGainLF);
        alEffectf(m_Effect, AL_EAXREVERB_DECAY_TIME, preset.flDecayTime);
        alEffectf(m_Effect, AL_EAXREVERB_DECAY_HFRATIO, preset.flDecayHFRatio);
        alEffectf(m_Effect, AL_EAXREVERB_DECAY_LFRATIO, preset.flDecayLFRatio);
        alEffectf(m_Effect, AL_EAXREVERB_REFLECTIONS_GAIN,
                  static_cast<float>(std::min(double(AL_EAXREVERB_MAX_REFLECTIONS_GAIN), preset.flReflectionsGain * rest)));
        alEffectf(m_Effect, AL_EAXREVERB_REFLECTIONS_DELAY, preset.flReflectionsDelay);
        alEffectf(m_Effect, AL_EAXREVERB_LATE_REVERB_GAIN,
                  static_cast<float>(std::min(double(AL_EAXREVERB_MAX_LATE_REVERB_GAIN), preset.flLateReverbGain * rest)));
        alEffectf(m_Effect, AL_EAXREVERB_LATE_REVERB_DELAY, preset.flLateReverbDelay);
        alEffectf(m_Effect, AL_EAXREVERB_ECHO_TIME, preset.flEchoTime);
        alEffectf(m_Effect, AL_EAXREVERB_ECHO_DEPTH, preset.flEchoDepth);
        alEffectf(m_Effect, AL_EAXREVERB_MODULATION_TIME, preset.flModulationTime);
        alEffectf(m_Effect, AL_EAXREVERB_MODULATION_DEPTH, preset.flModulationDepth);
        alEffectf(m_Effect, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, preset.flAirAbsorptionGainHF);
        alEffectf(m_Effect, AL_EAXREVERB_HFREFERENCE, preset.flHFReference);
        alEffectf(m_Effect, AL_EAXREVERB_LFREFERENCE, preset.flLFReference);
        alEffectf(m_Effect, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, preset.flRoomRolloffFactor);
        alEffecti(m_Effect, AL_EAXREVERB_DECAY_HFLIMIT, preset.iDecayHFLimit);
        alGenAuxiliaryEffectSlots(1, &m_Slot);
        alAuxiliaryEffectSloti(m_Slot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(m_Effect));
    }

    ULONG m_Count;
    ALCdevice* m_Device = nullptr;
    ALCcontext* m_Context = nullptr;
    ALuint m_Effect = 0, m_Slot = 0, m_Mute = 0;
    std::vector<ALuint> m_Buffers, m_Sources;
    std::vector<Orbit> m_Orbits;
    ULONG64 m_Frame = 0;
};

// ---- the run ------------------------------------------------------------------------

constexpr double kSettle = 2.0;  // seconds rendered before a measurement (the reverb fills)
constexpr double kMeasure = 4.0;

template <typename Scene, typename... Args>
double MeasureEnergy(Args... args)
{
    Scene scene(args...);
    scene.Render(kSettle);
    return scene.Render(kMeasure);
}

Energies EngineEnergies(ULONG count)
{
    return {MeasureEnergy<CEngineScene>(count, false, false), MeasureEnergy<CEngineScene>(count, true, true)};
}

Energies PeerEnergies(ULONG count, const PeerLevels& levels)
{
    return {MeasureEnergy<COpenAlScene>(count, false, false, levels),
            MeasureEnergy<COpenAlScene>(count, true, true, levels)};
}

void PrintEnergies(const char* name, const Energies& e)
{
    std::printf("  %-12s dry %.4e  wet %.4e  wet/dry %+6.2f dB\n", name, e.dry, e.wet, Db(e.wet / e.dry));
}

// Thread CPU seconds per audio second of each side, alternating rounds on
// the same scene; the best round of each.
struct Costs {
    double engine = 1e9;
    double peer = 1e9;
};

Costs MeasureCosts(ULONG count, bool reverb, const PeerLevels& levels, double seconds, int rounds)
{
    CEngineScene engine(count, reverb, false);
    COpenAlScene peer(count, reverb, false, levels);
    engine.Render(0.5);
    peer.Render(0.5);
    Costs c;
    for (int r = 0; r < rounds; ++r) {
        const double t0 = ThreadCpuSeconds();
        engine.Render(seconds);
        const double t1 = ThreadCpuSeconds();
        peer.Render(seconds);
        const double t2 = ThreadCpuSeconds();
        c.engine = std::min(c.engine, (t1 - t0) / seconds);
        c.peer = std::min(c.peer, (t2 - t1) / seconds);
    }
    return c;
}

}  // namespace

int main(int argc, char** argv)
{
    // --quick: fewer and shorter rounds (a smoke run); --engine: only the
    // engine's 64-voice scene with reverb for 20 s (for a profiler); --at N:
    // only the rows of N voices (paired before/after runs of one change).
    const std::string_view option = argc > 1 ? argv[1] : "";
    const ULONG only = option == "--at" && argc > 2 ? static_cast<ULONG>(std::strtoul(argv[2], nullptr, 10)) : 0;
    if (option == "--engine") {
        CEngineScene scene(64, true, false);
        std::printf("engine energy per audio second %.4e\n", scene.Render(20.0));
        return 0;
    }
    const bool quick = option == "--quick";
    const double seconds = quick ? 1.0 : 4.0;
    const int rounds = quick ? 2 : 5;

    // Match the peer to the engine at 64 voices: dry through the listener
    // gain, then wet through the reverb's gains.
    constexpr ULONG kMatchVoices = 64;
    const Energies engine = EngineEnergies(kMatchVoices);
    PeerLevels levels;
    const Energies published = PeerEnergies(kMatchVoices, levels);
    levels.listenerGain = static_cast<float>(std::sqrt(engine.dry / published.dry));
    const double wetAtGain = published.wet * levels.listenerGain * levels.listenerGain;
    levels.reverbScale = std::sqrt(engine.wet / wetAtGain);
    const Energies matched = PeerEnergies(kMatchVoices, levels);
    std::printf("energies per audio second, %u voices (full scale 1; dry: sends off; wet: direct paths muted)\n",
                kMatchVoices);
    PrintEnergies("engine", engine);
    PrintEnergies("OpenAL Soft", published);
    std::printf("  (published Generic on both; OpenAL Soft then takes listener gain %.3f, reverb gains x %.3f)\n",
                levels.listenerGain, levels.reverbScale);
    PrintEnergies("OpenAL Soft", matched);
    std::printf("  matched: dry %+.2f dB, wet %+.2f dB (engine against OpenAL Soft)\n", Db(engine.dry / matched.dry),
                Db(engine.wet / matched.wet));

    std::printf("\nthread CPU s per audio s (best of %d alternating rounds of %.0f s), %u Hz stereo\n", rounds,
                seconds, kRate);
    std::printf("voices  reverb  engine    OpenAL    ratio\n");
    for (ULONG count : {1u, 8u, 32u, 64u, kMostVoices})
        for (bool reverb : {false, true}) {
            if (only != 0 && count != only)
                continue;
            const Costs c = MeasureCosts(count, reverb, levels, seconds, rounds);
            std::printf("%6u  %-6s  %.5f   %.5f   %.3f\n", count, reverb ? "on" : "off", c.engine, c.peer,
                        c.engine / c.peer);
            std::fflush(stdout);
        }
    return 0;
}
