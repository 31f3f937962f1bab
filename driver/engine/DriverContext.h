// CWdmDriverContext: the software engine object of one render wave filter.
// The stream manager is its base; it adds IStreamManager and the settings
// interfaces, each a small member object that forwards IUnknown to the
// context's outer unknown.
#pragma once

#include "EngineUnknown.h"
#include "SettingsInterfaces.h"
#include "StreamManager.h"
#include "StreamManagerInterface.h"

class CWdmDriverContext;

// IUnknown of a settings interface: forwarded to the context.
template <class I>
class TContextInterface : public I {
public:
    explicit TContextInterface(CWdmDriverContext* context) : m_Context(context) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

protected:
    CWdmDriverContext* m_Context;
};

#include "DriverContextSettings.h"

// Creates an engine; *manager receives IStreamManager with one reference.
// owner (IWaveHost) is kept with a reference; outer may be null.
HRESULT CreateDriverContext(IStreamManager** manager, IWaveHost* owner, IUnknown* outer);
// An engine for a capture endpoint's microphone objects: their settings
// record and events, no owner and no room filter data; it is never opened.
HRESULT CreateMicrophoneContext(IStreamManager** manager);

class CWdmDriverContext : public CStreamManager, public IStreamManager, public CEngineUnknown {
public:
    DECLARE_STD_UNKNOWN();
    explicit CWdmDriverContext(IUnknown* outer);
    ~CWdmDriverContext() override;

    // filterData: load the room filter data (render engines).
    HRESULT Initialize(IWaveHost* owner, BOOLEAN filterData);
    HRESULT RequestOwner(ULONG id, IUnknown* node, const WAVE_HOST_FORMAT* format, PVOID* out) override;

    CEngineParameters* Parameters() const { return m_Params; }
    CEventArray* Events() const { return m_Events; }

    // IStreamManager
    STDMETHODIMP OpenStreamManager(ULONG outputRate, ULONG speakerConfig, ULONG maximumRate) override;
    STDMETHODIMP CloseStreamManager() override;
    STDMETHODIMP SetEngineConfig(ULONG voiceLimit, ULONG voice3DLimit, BOOLEAN flagA, BOOLEAN flagB, LONG signedWord,
                                 BOOLEAN decoderEnable, BOOLEAN flagC, ULONG maximumDeviceRate, ULONG deviceRate,
                                 ULONG latencyMs) override;
    STDMETHODIMP CreateVoice(IUnknown** voice, IUnknown* dataSource, const WAVEFORMATEX* format, BOOLEAN positional,
                             ULONG voiceFlags, IUnknown* outer) override;
    STDMETHODIMP Render() override;
    STDMETHODIMP SetSpeakerConfig(ULONG speakerConfig) override;
    STDMETHODIMP SetOutputRate(ULONG speakerConfig, ULONG outputRate) override;
    STDMETHODIMP SetVirtualizerConfig(const LONG* eightWords) override;
    STDMETHODIMP SetChannelMap(const ULONG* map) override;
    STDMETHODIMP Reopen(ULONG outputRate, ULONG speakerConfig, ULONG maximumRate) override;
    STDMETHODIMP SetBassCornerFrequency(ULONG frequency) override;
    STDMETHODIMP CreateSideStream(IUnknown** stream, IUnknown* dataSource, const WAVEFORMATEX* format) override;
    STDMETHODIMP ReadOutputTap(SHORT* values, ULONG count) override;
    STDMETHODIMP SetChannelCount(ULONG count) override;
    STDMETHODIMP CreateMagicSound(IUnknown** object) override;
    STDMETHODIMP EnableMatrixDecoder(BOOLEAN enable) override;
    STDMETHODIMP SetDecoderSelection(const LONG* threeWords) override;
    STDMETHODIMP SetOption(ULONG option) override;
    STDMETHODIMP SetSampleFormat(ULONG format) override;
    STDMETHODIMP SetLevelMeterEnable(ULONG enable) override;
    STDMETHODIMP GetLevels(LONG* levels) override;
    STDMETHODIMP SetEngineWordA(ULONG word) override;
    STDMETHODIMP SetEngineWordB(ULONG word) override;
    STDMETHODIMP CreateMultichannelVoice(IUnknown** voice, IUnknown* dataSource, const WAVEFORMATEX* format,
                                         IUnknown* outer) override;
    STDMETHODIMP SetEngineWordC(ULONG word) override;
    STDMETHODIMP GetVersionRecord(void* record) override;
    STDMETHODIMP SetEngineWordD(ULONG word) override;
    STDMETHODIMP SetEngineWordE(ULONG word) override;
    STDMETHODIMP SetEngineWordF(ULONG word) override;
    STDMETHODIMP SetEngineWordG(ULONG word) override;
    STDMETHODIMP SetSourceGain(float gain) override;
    STDMETHODIMP CreateVoiceEx(IUnknown** voice, IUnknown* dataSource, const WAVEFORMATEX* format,
                               IUnknown* outer) override;
    STDMETHODIMP CreateDeviceRateSideStream(IUnknown** stream, IUnknown* dataSource,
                                            const WAVEFORMATEX* format) override;
    STDMETHODIMP CreateMicEffectNode(IUnknown** object) override;
    STDMETHODIMP SetMasterGain(LONG gainDb) override;

    // A side-stream node (direction of CStereoAdapterNode) over a client
    // stream, registered and bound to the effect chain when there is one;
    // the caller's reference in *stream. DSERR_ALLOCATED while one of that
    // direction exists.
    HRESULT CreateSideStreamNode(IUnknown** stream, IUnknown* dataSource, const WAVEFORMATEX* format,
                                 ULONG direction);

    // Context words of IEngineFlags (the first is IEngineState's).
    ULONG m_FlagWords[3];
    IUnknown* m_MicReverbParams;
    CContextSettings m_Settings;
};

// 16-bit linear gain (1024 = unity) of a 16.16 dB value.
LONG DecibelToGain(LONG gainDb);
