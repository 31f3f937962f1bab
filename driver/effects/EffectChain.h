// CEffectChain: the post-mix render chain below the main mixer.
//
//   main mixer --pull 128 frames--> [work, engine order]
//     karaoke -> pre-effect tap mix -> layout / virtualiser -> equaliser
//     -> side-to-back copy -> virtual bass -> bass manager -> LFE mute
//     -> rate conversion [output, device channels, n frames]
//     -> output connection (high-rate mixer reads channels 0, 1)
//     -> volume -> dither -> ring write (routed, device format)
//     -> post-effect tap mix into the ring
//
// Configure does every allocation (one block for all buffers, the rate
// converters, dither states, equaliser, smart volume and bass manager); a
// block never allocates. Settings arrive through the engine's settings record and are
// taken at the start of a block through the chain's dirty bit.
//
// The virtual bass (VirtualBassStage.h) and adaptive volume
// (AdaptiveVolumeStage.h) nodes are made at Configure with the mix and the
// output rate.
//
// The speaker-angle panner (3D virtual speakers), the room convolver
// (RoomConvolver.h, made on demand from the driver context's filter data),
// the headphone processor and the virtual surround engines
// (VirtualiserStage.h) and the SFX virtualiser (SfxStage.h) run in the
// layout step. The switching of the optional stages (warm-up, cross-fade,
// hold-fade) is SwitchedStage.h. The karaoke pitch shifter (voice library)
// is made by Configure or, between two periods, by PreparePitchShifter, so
// a block never allocates it.
#pragma once

#include "BassManager.h"
#include "ChainStages.h"
#include "DeviceRenderRing.h"
#include "EffectChainInterface.h"
#include "EngineParameters.h"
#include "EngineUnknown.h"
#include "GraphicEq.h"
#include "OutputRateConverters.h"
#include "AdaptiveVolumeStage.h"
#include "SfxStage.h"
#include "SmartVolume.h"
#include "SpeakerPanner.h"
#include "VirtualBassStage.h"
#include "VirtualiserStage.h"

class CEngineParameters;
class CEventArray;
class CRoomConvolver;
struct FILTER_DATA_TABLE;
class CPitchShifter;

inline constexpr ULONG kChainBlockFrames = 128;
inline constexpr ULONG kChainHistory = 36;
inline constexpr ULONG kChainMaxOutputFrames = 4 * kChainBlockFrames;
// The karaoke pitch shifter's block (calls of one chain block fit in it).
inline constexpr ULONG kChainPitchBlock = 140;

// Device channels, main channels and LFE of a speaker configuration; FALSE
// for a configuration the chain does not know.
struct SPEAKER_LAYOUT_ROW {
    ULONG StoredAs;
    ULONG DeviceChannels;
    ULONG MainChannels;
    BOOLEAN Lfe;
};
BOOLEAN SpeakerLayoutFor(ULONG speakerConfig, SPEAKER_LAYOUT_ROW* row);

class CEffectChain : public IEffectChain, public IAudioNodeOutput, public CEngineUnknown {
public:
    DECLARE_STD_UNKNOWN();
    CEffectChain();
    ~CEffectChain() override;

    // The engine's creation routine (ENGINE_NEIGHBOUR_SERVICES).
    static HRESULT Create(CWdmDriverContext* context, IEffectChain** chain);

    // Explicit form of Configure for a chain that is not bound to a driver
    // context: the record, events and channel map are given.
    HRESULT ConfigureWith(CEngineParameters* params, CEventArray* events, const ULONG* channelMap,
                          IAudioNodeOutput* upstream, ULONG speakerConfig, ULONG mixRate, ULONG outputRate,
                          ULONG engineChannels);

    // The filter data table the room convolver is made from (the driver
    // context's; Configure takes it from the context). Set before
    // configuring; null: no room convolver.
    VOID SetFilterData(const FILTER_DATA_TABLE* table) { m_FilterData = table; }

    // Runs one pulled block through the chain and writes it at *position
    // of the ring; returns the number of wraps of the write.
    ULONG ProcessBuffer(UCHAR* ring, ULONG ringBytes, ULONG* position);

    // Module switches of the chain (E_NOTIMPL / STATUS_NOT_SUPPORTED while
    // the module is absent). The pitch shift runs only with a shifter made
    // by PreparePitchShifter (E_OUTOFMEMORY without one).
    HRESULT EnablePitchShift(BOOLEAN enable);
    HRESULT SetSmartVolumeMode(ULONG mode);

    // IEffectChain
    STDMETHODIMP Configure(CWdmDriverContext* context, CMixerNode* mainMixer, ULONG speakerConfig, ULONG mixRate,
                           ULONG outputRate, ULONG channelCount) override;
    STDMETHODIMP SetDeviceStream(IAudioNode* stream) override;
    // A tap holds the chain as its sink; the chain keeps no reference on
    // the tap, whose owner detaches it before it goes (and the engine
    // detaches both taps before it releases the chain). A second attach is
    // refused (E_FAIL).
    STDMETHODIMP AttachPreEffectTap(IUnknown* sideStream) override;
    STDMETHODIMP DetachPreEffectTap() override;
    STDMETHODIMP AttachPostEffectTap(IUnknown* sideStream) override;
    STDMETHODIMP DetachPostEffectTap() override;
    STDMETHODIMP AttachOutputConnection(CMixerNode* mixer) override;
    STDMETHODIMP SetChannelMap(const ULONG* map) override;
    STDMETHODIMP GetChannelValues(SHORT* values, ULONG count) override;
    STDMETHODIMP SetUnusedOption(ULONG option) override;
    STDMETHODIMP EnableRoomConvolver(ULONG outputType, BOOLEAN enable) override;
    STDMETHODIMP SetConvolverRoom(ULONG outputType, ULONG room) override;
    STDMETHODIMP SetSpeakerGain(ULONG speaker, float gain) override;
    STDMETHODIMP EnableDolbyHeadphone(BOOLEAN enable) override;
    STDMETHODIMP PreparePitchShifter(BOOLEAN wanted) override;

    // IAudioNode: the engine's calls; state and rendering go to the device stream.
    STDMETHODIMP Start() override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Process() override;
    STDMETHODIMP SetFrequency(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP SetGainPair(const LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetState(AUDIO_NODE_STATE* state) override;
    STDMETHODIMP SetLatency(ULONG frames) override;
    STDMETHODIMP Hold() override { return E_NOTIMPL; }
    STDMETHODIMP Unhold(IAudioNode*) override { return E_NOTIMPL; }
    STDMETHODIMP_(LONG) Render(ULONG frames) override;

    // IAudioNodeOutput: output channels 0 and 1 after rate conversion, for
    // the output connection to the high-rate mixer.
    STDMETHODIMP SetSink(IAudioNode* sink) override;
    STDMETHODIMP ReadStereo(float* left, float* right) override;
    STDMETHODIMP_(LONG) ReadPair(const AUDIO_PAIR& pair, ULONG frames, ULONG pass) override;
    STDMETHODIMP_(LONG) ReadTwoPairs(const AUDIO_PAIR&, const AUDIO_PAIR&, ULONG, ULONG) override { return 0; }
    STDMETHODIMP_(LONG)
    ReadThreePairs(const AUDIO_PAIR&, const AUDIO_PAIR&, const AUDIO_PAIR&, ULONG, ULONG) override { return 0; }
    STDMETHODIMP_(LONG)
    ReadFourPairs(const AUDIO_PAIR&, const AUDIO_PAIR&, const AUDIO_PAIR&, const AUDIO_PAIR&, ULONG,
                  ULONG) override
    {
        return 0;
    }
    STDMETHODIMP FetchThreePairs(float* const*, ULONG) override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP FetchFourPairs(float* const*, ULONG) override { return STATUS_NOT_IMPLEMENTED; }

    // Read-only views for tests and the benchmark.
    ULONG DeviceChannels() const { return m_DeviceChannels; }
    ULONG OutputFrames() const { return m_OutputFrames; }
    // Channels per frame on the wire: one for the mono configuration (the
    // stereo fold, then the pair's mean), else the device channels.
    ULONG WireChannels() const { return m_WireChannels; }
    ULONG BytesPerFrame() const { return m_WireChannels * SampleBytes(m_SampleFormat); }
    const ULONG* Routing() const { return m_Routing; }
    float* const* Output() const { return m_Output; }
    BOOLEAN HasBassManager() const { return m_BassManager != nullptr; }
    const CGraphicEq* Equaliser() const { return m_Equaliser; }
    const CSmartVolume* SmartVolume() const { return m_SmartVolume; }
    const CPitchShifter* PitchShifter() const { return m_PitchShifter; }
    BOOLEAN IsPitchShiftOn() const { return m_PitchShiftOn; }
    BOOLEAN HasDither() const { return m_Dither[0] != nullptr; }
    CRoomConvolver* RoomConvolver() const { return m_RoomConvolver; }
    const CVirtualiserStage& Virtualiser() const { return m_Virtualiser; }
    const CVirtualBassStage& VirtualBass() const { return m_VirtualBass; }
    const CAdaptiveVolumeStage& AdaptiveVolume() const { return m_AdaptiveVolume; }

private:
    HRESULT AllocateBuffers();
    VOID CreateEqualiser();
    VOID CreateSmartVolume();
    VOID FreeModules();
    HRESULT PullBlock();
    VOID ApplySettingChanges();
    VOID ApplyVocalFading();
    VOID MixSideStream();
    VOID RunLayoutStage();
    VOID RunFold(const CHAIN_LAYOUT& layout, BOOLEAN matrix, float* const* channels);
    // The stereo fold of a block no virtualiser takes.
    VOID RunStereoFold(const CHAIN_LAYOUT& layout, BOOLEAN matrix, float* const* channels);
    // The panner's angle and distance gain of every input, from the record.
    VOID AimPanner();
    ULONG ConvertRate();
    VOID ApplyVolume(ULONG frames);
    // The smart volume (or, without one, the channel gains) over buffers.
    VOID RunSmartVolume(float* const* buffers, ULONG frames);
    ULONG WriteRing(UCHAR* ring, ULONG ringBytes, ULONG* position, ULONG frames);
    VOID MixDeviceRateSideStream(UCHAR* frame, ULONG index);
    VOID MixMonoSideValue(UCHAR* frame, LONG value);
    VOID KeepHistory();
    CHAIN_LAYOUT Layout() const;
    BOOLEAN RoomConvolverRuns() const;
    VOID RunRoomConvolver();
    ULONG CurrentRoom() const;
    HRESULT AttachTap(IAudioNodeOutput** slot, IUnknown* sideStream);
    VOID DetachTap(IAudioNodeOutput** slot);

    IAudioNodeOutput* m_Upstream;
    IAudioNodeOutput* m_SideStream;            // pre-effect tap
    IAudioNodeOutput* m_DeviceRateSideStream;  // post-effect tap
    IAudioNode* m_Consumer;                    // the output connection
    IAudioNode* m_DeviceStream;
    IDeviceRenderRing* m_Ring;
    CWdmDriverContext* m_Engine;
    CEngineParameters* m_Settings;
    CEventArray* m_Events;
    CBassManager* m_BassManager;
    CGraphicEq* m_Equaliser;
    CSmartVolume* m_SmartVolume;
    const FILTER_DATA_TABLE* m_FilterData;
    CRoomConvolver* volatile m_RoomConvolver;
    CPitchShifter* m_PitchShifter;
    CInterpolator4x* m_Interpolators[kChainChannels];
    CDecimator6x* m_Decimators[kChainChannels];
    CDitherState* m_Dither[kChainChannels];
    ULONG m_ClientBit;
    ULONG m_SpeakerConfig;
    ULONG m_DeviceChannels;
    ULONG m_WireChannels;
    ULONG m_EngineChannels;
    ULONG m_MainChannels;
    BOOLEAN m_Lfe;
    ULONG m_BlockFrames;
    ULONG m_MixRate;
    ULONG m_OutputRate;
    ULONG m_SampleFormat;
    PVOID m_BlockMemory;
    float* m_Work[kChainChannels];
    float* m_Output[kChainChannels];
    float* m_MonoFold;  // the mono configuration's wire channel, one block
    float* m_DryCopy[kChainChannels];
    float* m_Scratch[kChainChannels];
    LONG* m_SideBuffers[2];
    ULONG m_OutputFrames;
    LONG m_SpeakerLayout;
    LONG m_BassMode;
    float m_ChannelGains[kChainChannels];
    BOOLEAN m_GainsUnity;
    BOOLEAN m_GainsPending;  // channel gains not yet handed to the smart volume
    ULONG m_ChannelMap[kChainChannels];
    ULONG m_Routing[kChainChannels];
    BOOLEAN m_VocalFadingOn;
    LONG m_VocalFadingLevel;
    BOOLEAN m_PitchShiftOn;
    LONG m_PitchLevel;
    ULONG m_OptionWord;
    ULONG m_RoomIndex;
    BOOLEAN m_Configured;
    CSpeakerPanner m_Panner;
    BOOLEAN m_HasPanner;
    CSfxStage m_SfxStage;
    CVirtualiserStage m_Virtualiser;
    CVirtualBassStage m_VirtualBass;
    CAdaptiveVolumeStage m_AdaptiveVolume;
};
static_assert(kChainBlockFrames <= kSfxStageMaxFrames);
