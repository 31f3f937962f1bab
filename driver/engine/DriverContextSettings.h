// The settings interfaces of CWdmDriverContext (included by DriverContext.h).
#pragma once


class CEngineFlagsInterface : public TContextInterface<IEngineFlags> {
public:
    using TContextInterface::TContextInterface;
    STDMETHODIMP SetWordA(ULONG word) override;
    STDMETHODIMP SetWordB(ULONG word) override;
    STDMETHODIMP SetWordC(ULONG word) override;
};
class CEngineStateInterface : public TContextInterface<IEngineState> {
public:
    using TContextInterface::TContextInterface;
    STDMETHODIMP_(ULONG) GetWordA() override;
};
class CGlobalReverbInterface : public TContextInterface<IGlobalReverb> {
public:
    using TContextInterface::TContextInterface;
    STDMETHODIMP SetGlobalReverb(const I3DL2_LISTENER_RECORD* environment, ULONG flags) override;
    STDMETHODIMP SetReverbLevel(LONG front, LONG rear) override;
};
class CSpeakerPositionInterface : public TContextInterface<ISpeakerPosition> {
public:
    using TContextInterface::TContextInterface;
    STDMETHODIMP SetSpeakerLayout(ULONG layout) override;
    STDMETHODIMP SetSpeakerPosition(ULONG speaker, float x, float y, float z) override;
    STDMETHODIMP SetReferenceDistance(float distance) override;
    STDMETHODIMP GetSpeakerPosition(ULONG speaker, LONG* levelDb) override;
    STDMETHODIMP SetSpeakerFlag(ULONG, ULONG) override { return S_OK; }
    STDMETHODIMP Reserved() override { return S_OK; }

private:
    VOID UpdateGain(ULONG slot);
};
class CGraphicEqInterface : public TContextInterface<IGraphicEq> {
public:
    using TContextInterface::TContextInterface;
    STDMETHODIMP Enable(BOOLEAN enable) override;
    STDMETHODIMP SetBandGainAllChannels(ULONG band, LONG gain) override;
    STDMETHODIMP SetBandGain(ULONG channel, ULONG band, LONG gain) override;
};
class CKaraokeInterface : public TContextInterface<IKaraoke> {
public:
    using TContextInterface::TContextInterface;
    STDMETHODIMP EnableKaraoke(LONG value) override { return Store(kKaraokeSwitchSlot, value, S_OK); }
    STDMETHODIMP EnablePitchShift(LONG value) override;
    STDMETHODIMP SetPitchShiftLevel(LONG value) override { return Store(kPitchShiftLevelSlot, value, S_OK); }
    STDMETHODIMP EnableVocalFading(LONG value) override { return Store(kVocalFadingSwitchSlot, value, S_OK); }
    // Held to 0..100 percent.
    STDMETHODIMP SetVocalFadingLevel(LONG value) override;

private:
    // Each value sits in the slot of its mask bit (bit k: slot k), where
    // the effect chain reads it; returns `result`.
    HRESULT Store(ULONG slot, LONG value, HRESULT result);
};
class CPl2xDecoderInterface : public TContextInterface<IPl2xDecoder> {
public:
    using TContextInterface::TContextInterface;
    STDMETHODIMP SetParams(PL2X_PARAMS* params) override;
    STDMETHODIMP GetParams(PL2X_PARAMS* params) override;
    STDMETHODIMP Reserved() override { return S_OK; }
};
template <class I, LONG OutputType>
class TRoomInterface : public TContextInterface<I> {
public:
    using TContextInterface<I>::TContextInterface;
    STDMETHODIMP Enable(BOOLEAN enable) override;
    STDMETHODIMP SetRoom(ULONG room) override;
};
using CHeadphoneRoomInterface = TRoomInterface<IHeadphoneRoom, 1>;
using CSpeakerRoomInterface = TRoomInterface<ISpeakerRoom, 4>;
class CDolbyHeadphoneInterface : public TContextInterface<IDolbyHeadphone> {
public:
    using TContextInterface::TContextInterface;
    STDMETHODIMP Enable(BOOLEAN enable) override;
};
class CNeoDecoderInterface : public TContextInterface<INeoDecoder> {
public:
    using TContextInterface::TContextInterface;
    STDMETHODIMP SetParams(const NEO_PARAMS* params) override;
    STDMETHODIMP SetExtraWord(LONG word) override;
};
class CBassManagementInterface : public TContextInterface<IBassManagement> {
public:
    using TContextInterface::TContextInterface;
    STDMETHODIMP SetBassMode(LONG value, ULONG type) override;
    STDMETHODIMP SetBassCornerFrequency(ULONG frequency) override;
    STDMETHODIMP SetBassGain(float gainDb) override;
    STDMETHODIMP SetSpeakerSize(ULONG speaker, LONG size) override;
    STDMETHODIMP SetSpeakerCompensation(LONG enable) override;
    STDMETHODIMP SetBassOption(LONG option) override;
    STDMETHODIMP SetSpeakerDelays(LONG centre, LONG side, LONG back) override;
};
class CSmartVolumeInterface : public TContextInterface<ISmartVolume> {
public:
    using TContextInterface::TContextInterface;
    STDMETHODIMP SetMode(LONG mode) override;
    STDMETHODIMP GetMode(LONG* mode) override;
};
class CGxParamsInterface : public TContextInterface<IGxParams> {
public:
    using TContextInterface::TContextInterface;
    STDMETHODIMP SetRolloffScale(float scale) override;
    STDMETHODIMP EnableFocus(LONG enable) override;
    STDMETHODIMP SetFocusMirror(LONG mirror) override;
    STDMETHODIMP SetFocusWidth(LONG degrees) override;
    STDMETHODIMP SetFocusLevel(LONG millibels) override;
    STDMETHODIMP SetFocusRotation(LONG degrees) override;

private:
    template <class T>
    HRESULT Store(T* field, T value);
};
class CSoundEnhancementInterface : public TContextInterface<ISoundEnhancement> {
public:
    using TContextInterface::TContextInterface;
    STDMETHODIMP EnableVoiceClarity(LONG value) override;
    STDMETHODIMP SetVoiceClarityLevel(LONG value) override;
    STDMETHODIMP SetNoiseSuppressionLevel(LONG value) override;
    STDMETHODIMP EnableVirtualBass(LONG value) override;
    STDMETHODIMP SetVirtualBassMode(LONG value) override;
    STDMETHODIMP SetVirtualBassLevel(LONG value) override;
    STDMETHODIMP SetVirtualBassCutoff(LONG value) override;
    STDMETHODIMP EnableBrilliance(LONG value) override;
    STDMETHODIMP SetBrillianceLevel(LONG value) override;
    STDMETHODIMP EnableAdaptiveVolume(LONG value) override;
    STDMETHODIMP SetAdaptiveVolumeLevel(LONG value) override;
    STDMETHODIMP SetAdaptiveVolumeMode(LONG value) override;
};
template <class I>
class TSurroundInterface : public TContextInterface<I> {
public:
    using TContextInterface<I>::TContextInterface;
    STDMETHODIMP Enable(BOOLEAN enable) override;
    STDMETHODIMP EnableCenterExtractor(LONG value) override;
    STDMETHODIMP SetCenterLevel(float level) override;
    STDMETHODIMP EnableHarmonizer(LONG value) override;
    STDMETHODIMP SetHarmonizerLevel(float level) override;
};
using CHeadphoneSurroundInterface = TSurroundInterface<IHeadphoneSurround>;
class CSpeakerSurroundInterface : public TSurroundInterface<ISpeakerSurround> {
public:
    using TSurroundInterface::TSurroundInterface;
    STDMETHODIMP SetSpread(float spread) override;
};
class CEngineOptionInterface : public TContextInterface<IEngineOption> {
public:
    using TContextInterface::TContextInterface;
    STDMETHODIMP SetOptionWord(ULONG option) override;
    STDMETHODIMP GetOptionWord(ULONG* option) override;
};
class CSfxVirtualizerInterface : public TContextInterface<ISfxVirtualizer> {
public:
    using TContextInterface::TContextInterface;
    STDMETHODIMP Enable(BOOLEAN enable) override;
    STDMETHODIMP SetSFXMode(ULONG mode) override;
    STDMETHODIMP SetSFXSpkRoom(ULONG room) override;
    STDMETHODIMP SetSFXHpRoom(ULONG room) override;
    STDMETHODIMP SetSpanIndex(ULONG index) override;
    STDMETHODIMP SetSpeakerAngle(ULONG index) override;
    STDMETHODIMP SetSpeakerVariant(ULONG variant) override;
    STDMETHODIMP SetHeadphoneVariant(ULONG variant) override;
    STDMETHODIMP SetOutputGain(float gainDb) override;

private:
    HRESULT StoreLimited(ULONG slot, ULONG value, ULONG maximum);
};


// The twenty interface objects of a context, in interface-map order.
struct CContextSettings {
    explicit CContextSettings(CWdmDriverContext* c)
        : EngineFlags(c), GlobalReverb(c), EngineState(c), SpeakerPosition(c), GraphicEq(c), Karaoke(c),
          Pl2xDecoder(c), HeadphoneRoom(c), DolbyHeadphone(c), SpeakerRoom(c), NeoDecoder(c), BassManagement(c),
          SmartVolume(c), GxParams(c), SoundEnhancement(c), HeadphoneSurround(c), SpeakerSurround(c),
          EngineOption(c), SfxVirtualizer(c)
    {
    }
    // The interface for an IID of the map, or null.
    IUnknown* Find(REFIID iid);

    CEngineFlagsInterface EngineFlags;
    CGlobalReverbInterface GlobalReverb;
    CEngineStateInterface EngineState;
    CSpeakerPositionInterface SpeakerPosition;
    CGraphicEqInterface GraphicEq;
    CKaraokeInterface Karaoke;
    CPl2xDecoderInterface Pl2xDecoder;
    CHeadphoneRoomInterface HeadphoneRoom;
    CDolbyHeadphoneInterface DolbyHeadphone;
    CSpeakerRoomInterface SpeakerRoom;
    CNeoDecoderInterface NeoDecoder;
    CBassManagementInterface BassManagement;
    CSmartVolumeInterface SmartVolume;
    CGxParamsInterface GxParams;
    CSoundEnhancementInterface SoundEnhancement;
    CHeadphoneSurroundInterface HeadphoneSurround;
    CSpeakerSurroundInterface SpeakerSurround;
    CEngineOptionInterface EngineOption;
    CSfxVirtualizerInterface SfxVirtualizer;
};
