// CMixerNode: a mixer of the engine's graph.
//
// A mixer has rows of buses, one row per rate class (11025, 22050, 44100,
// 48000, 96000, 192000 Hz), each row channels/2 columns (channel pairs).
// Inputs connect to the row of their rate; each frame the mixer pulls its
// inputs into the rows (passes), converts every row to its own rate and
// offers the result on its output side (IAudioNodeOutput) to the node
// downstream (its sink).
//
//   row 0 11025 --x2 up--> row 1 22050 --x2 up--> row 2 44100 <--48->44.1-- row 3 48000 <--x2 down-- row 4 96000 <--x2 down-- row 5 192000   (44.1 kHz mixer)
//   row 2 44100 --44.1->48--> row 3 48000 <--x2 down-- row 4 <--x2 down-- row 5                                                      (48 kHz mixer)
//   row 2 --44.1->48--> row 3 --x2 up--> row 4 96000 <--x2 down-- row 5                                                              (96 kHz mixer)
//   row 2 --44.1->48--> row 3 --x2 up--> row 4 --x2 up--> row 5 192000                                                               (192 kHz mixer)
#pragma once

#include "AudioNode.h"
#include "EngineUnknown.h"
#include "MixerBus.h"
#include "NodeStageInterfaces.h"
#include "ks/ksmedia.h"

class CEngineParameters;

inline constexpr ULONG kRateRows = 6;
inline constexpr ULONG kMaxMixerChannels = 8;

// Roles of the graph's mixers.
enum MIXER_ROLE : ULONG {
    MixerRoleMain = 0,
    MixerRoleSubmix44 = 1,
    MixerRoleOutputRate = 2,
    MixerRoleEightChannelA = 3,
    MixerRoleEightChannelB = 4,
    MixerRoleHighRate = 5,
    MixerRoleReverb = 6,
};

// Render-frame mode bits (kPass* of MixerBus.h, plus the sink's commit).
inline constexpr ULONG kFrameCommit = 0x8;

class C3DVoiceNode;

class CMixerNode : public IAudioNodeOutput, public CEngineUnknown {
public:
    DECLARE_STD_UNKNOWN();
    CMixerNode();
    ~CMixerNode() override;

    // Row of a rate, or -1 for a rate that has no row.
    static LONG RowOfRate(ULONG rate);
    static ULONG RateOfRow(ULONG row);

    // Creates the buses; adds the creator's reference on success.
    // E_INVALIDARG for a rate without a row or a channel count other than
    // 2, 4, 6, 8; E_OUTOFMEMORY.
    HRESULT Init(CEngineParameters* params, ULONG rate, ULONG channels, ULONG role, ULONG outputRate,
                 LONG floatMixing);

    HRESULT Start();
    HRESULT Stop();
    // A connection from `source` into the row of `rate`.
    HRESULT ConnectInput(IAudioNodeOutput* source, ULONG rate, LONG late, LONG wide);
    // A new 3D voice node over `voice` (16 or 32 bits at a row rate, else
    // DSERR_ALLOCATED), joined to this mixer at the format's rate with the
    // ramps of that row, its outputs by this mixer's role; the caller's
    // reference in *node. The voice is not referenced (it owns the node).
    // graphChannels: the stream manager's channel count.
    HRESULT ConnectVoice(C3DVoiceNode** node, IAudioNodeOutput* voice, const WAVEFORMATEX* format, LONG positional,
                         ULONG speakerConfig, ULONG graphChannels);
    // Output channels of a voice's node on this mixer (by role, the voice's
    // channels, the speaker configuration and the graph's channel count).
    static ULONG VoiceOutputChannels(ULONG role, ULONG formatChannels, ULONG speakerConfig, ULONG graphChannels);
    VOID UpdateCrossfeed(ULONG speakerConfig);
    HRESULT SetSinkLatency(ULONG frames);

    // The main mixer's step of the render period: renders `frames` through
    // the sink; the sink's result while its queue is below the latency, else 0.
    LONG RenderStep(ULONG frames);
    // Stores the mode and frames; with a sink mixes the frame, then commits
    // it to the sink when the mode carries kFrameCommit.
    VOID RenderFrame(ULONG mode, ULONG frames);
    VOID MixFrame(ULONG frames);
    ULONG SubmixFrames44(ULONG frames) const;
    ULONG SubmixFrames48(ULONG frames) const;

    // IAudioNodeOutput
    STDMETHODIMP SetSink(IAudioNode* sink) override;
    STDMETHODIMP ReadStereo(float* left, float* right) override;
    STDMETHODIMP_(LONG) ReadPair(const AUDIO_PAIR& pair, ULONG frames, ULONG pass) override;
    STDMETHODIMP_(LONG) ReadTwoPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, ULONG frames, ULONG pass) override;
    STDMETHODIMP_(LONG)
    ReadThreePairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, const AUDIO_PAIR& p3, ULONG frames,
                   ULONG pass) override;
    STDMETHODIMP_(LONG)
    ReadFourPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, const AUDIO_PAIR& p3, const AUDIO_PAIR& p4,
                  ULONG frames, ULONG pass) override;
    STDMETHODIMP FetchThreePairs(float* const* buffers, ULONG count) override;
    STDMETHODIMP FetchFourPairs(float* const* buffers, ULONG count) override;

    CMixerBus* Bus(ULONG row, ULONG column) const
    {
        return row < kRateRows && column < kBusColumns ? m_Bus[row][column] : nullptr;
    }
    IAudioNode* Sink() const { return m_Sink; }
    ULONG Rate() const { return m_Rate; }
    ULONG Role() const { return m_Role; }
    ULONG Channels() const { return m_Channels; }
    ULONG RowCount() const { return m_RowCount; }
    ULONG OwnRow() const { return m_OwnRow; }
    ULONG LatencyMs() const { return m_LatencyMs; }
    ULONG Mode() const { return m_Mode; }
    // The own row's channels (front, centre/LFE, side, back for eight).
    float* Channel(ULONG index) const { return index < m_Channels ? m_Channel[index] : nullptr; }

private:
    LONG UpX2(ULONG source, ULONG destination, ULONG column);
    LONG DownX2(ULONG source, ULONG destination, ULONG column);
    LONG Convert4448(ULONG column, ULONG frames);
    LONG Convert4844(ULONG column, ULONG frames);
    LONG ConvertRows(ULONG frames);
    VOID RunStages(ULONG frames);
    VOID CreateStages();
    VOID FadeFromPrediction(ULONG frames);

    CEngineParameters* m_Params;
    ULONG m_Rate;
    ULONG m_OutputRate;
    ULONG m_OwnRow;
    ULONG m_Channels;
    ULONG m_Frames;
    LONG m_FloatMixing;
    IAudioNode* m_Sink;
    ULONG m_Mode;
    ULONG m_Role;
    ULONG m_RowCount;
    ULONG m_LatencyMs;
    IAudioBrilliant* m_Brilliance;
    IVoiceClarity* m_Clarity;
    ULONG m_BrillianceCount;
    ULONG m_ClarityCount;
    float* m_Channel[kMaxMixerChannels];
    float* m_Dry;
    float* m_DryChannel[kMaxMixerChannels];
    ULONG m_DryFrames;
    float m_Predicted[kMaxMixerChannels];
    LONG m_PrevClarity;
    LONG m_PrevBrilliance;
    CMixerBus* m_Bus[kRateRows][kBusColumns];
};
