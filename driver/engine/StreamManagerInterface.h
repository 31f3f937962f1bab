// IStreamManager: the engine's main interface. The wave miniport
// configures and opens the engine through it, render streams create their
// voices through it and the physical render endpoint drives the render
// period through it. Results are HRESULT-style (EngineResults.h).
#pragma once

#include "EngineResults.h"
#include "base/unknwn.h"
#include "ks/ksmedia.h"

// {DD8CF725-08D5-45E4-A2E5-36AF3AEA85E4}
KX_DEFINE_GUID(IID_IStreamManager, 0xDD8CF725, 0x08D5, 0x45E4, 0xA2, 0xE5, 0x36, 0xAF, 0x3A, 0xEA, 0x85, 0xE4);

inline constexpr ULONG kChannelMapEntries = 8;
inline constexpr ULONG kLevelCount = 10;
inline constexpr ULONG kVersionRecordBytes = 128;

struct IStreamManager : IUnknown {
    // Opens for an output rate (8000, 44100, 48000, 88200, 96000, 176400 or
    // 192000 Hz), a speaker configuration word (low byte 1..7, 19 or 20) and
    // a maximum mix rate (0, 96000 or 192000); builds the graph.
    STDMETHOD(OpenStreamManager)(ULONG outputRate, ULONG speakerConfig, ULONG maximumRate) PURE;
    STDMETHOD(CloseStreamManager)() PURE;
    STDMETHOD(SetEngineConfig)
    (ULONG voiceLimit, ULONG voice3DLimit, BOOLEAN flagA, BOOLEAN flagB, LONG signedWord, BOOLEAN decoderEnable,
     BOOLEAN flagC, ULONG maximumDeviceRate, ULONG deviceRate, ULONG latencyMs) PURE;
    STDMETHOD(CreateVoice)
    (IUnknown** voice, IUnknown* dataSource, const WAVEFORMATEX* format, BOOLEAN positional, ULONG voiceFlags,
     IUnknown* outer) PURE;
    // One render period; always 0.
    STDMETHOD(Render)() PURE;
    STDMETHOD(SetSpeakerConfig)(ULONG speakerConfig) PURE;
    STDMETHOD(SetOutputRate)(ULONG speakerConfig, ULONG outputRate) PURE;
    STDMETHOD(SetVirtualizerConfig)(const LONG* eightWords) PURE;
    // `map` holds kChannelMapEntries entries; the channel count's worth is used.
    STDMETHOD(SetChannelMap)(const ULONG* map) PURE;
    STDMETHOD(Reopen)(ULONG outputRate, ULONG speakerConfig, ULONG maximumRate) PURE;
    STDMETHOD(SetBassCornerFrequency)(ULONG frequency) PURE;
    STDMETHOD(CreateSideStream)(IUnknown** stream, IUnknown* dataSource, const WAVEFORMATEX* format) PURE;
    // `count` 16-bit per-channel values (at most kChannelMapEntries).
    STDMETHOD(ReadOutputTap)(SHORT* values, ULONG count) PURE;
    // 2, 4, 6 or 8; E_NOTIMPL while open.
    STDMETHOD(SetChannelCount)(ULONG count) PURE;
    STDMETHOD(CreateMagicSound)(IUnknown** object) PURE;
    STDMETHOD(EnableMatrixDecoder)(BOOLEAN enable) PURE;
    STDMETHOD(SetDecoderSelection)(const LONG* threeWords) PURE;
    STDMETHOD(SetOption)(ULONG option) PURE;
    // 0 16-bit, 1 24-bit, 2 32-bit; 3 to 5 also a 32-bit container.
    STDMETHOD(SetSampleFormat)(ULONG format) PURE;
    STDMETHOD(SetLevelMeterEnable)(ULONG enable) PURE;
    // kLevelCount levels, dB in 16.16.
    STDMETHOD(GetLevels)(LONG* levels) PURE;
    STDMETHOD(SetEngineWordA)(ULONG word) PURE;
    STDMETHOD(SetEngineWordB)(ULONG word) PURE;
    STDMETHOD(CreateMultichannelVoice)
    (IUnknown** voice, IUnknown* dataSource, const WAVEFORMATEX* format, IUnknown* outer) PURE;
    STDMETHOD(SetEngineWordC)(ULONG word) PURE;
    // kVersionRecordBytes bytes.
    STDMETHOD(GetVersionRecord)(void* record) PURE;
    STDMETHOD(SetEngineWordD)(ULONG word) PURE;
    STDMETHOD(SetEngineWordE)(ULONG word) PURE;
    STDMETHOD(SetEngineWordF)(ULONG word) PURE;
    // The high-rate tap enable of the graph build.
    STDMETHOD(SetEngineWordG)(ULONG word) PURE;
    STDMETHOD(SetSourceGain)(float gain) PURE;
    STDMETHOD(CreateVoiceEx)(IUnknown** voice, IUnknown* dataSource, const WAVEFORMATEX* format, IUnknown* outer) PURE;
    STDMETHOD(CreateDeviceRateSideStream)(IUnknown** stream, IUnknown* dataSource, const WAVEFORMATEX* format) PURE;
    STDMETHOD(CreateMicEffectNode)(IUnknown** object) PURE;
    // Gain in dB, 16.16.
    STDMETHOD(SetMasterGain)(LONG gainDb) PURE;
};
