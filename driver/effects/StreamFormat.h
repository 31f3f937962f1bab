// Checks of kernel-streaming audio formats and what the engine derives
// from a stream format: speaker configuration and sample class.
#pragma once

#include "StreamEngineInterface.h"
#include "ks/ks.h"
#include "ks/ksmedia.h"

inline constexpr ULONG kMaximumStreamChannels = 8;
inline constexpr ULONG kMinimumStreamRate = 100;
inline constexpr ULONG kMaximumStreamRate = 192000;

// The wave format's own consistency: 1 to 8 channels, whole-byte samples
// of 8 to 32 bits, block align = channels x bytes per sample, average
// bytes = rate x block align; for WAVE_FORMAT_EXTENSIBLE `bytes` must hold
// the 40-byte layout, cbSize at least 22 and the valid bits 1 to the
// container bits. STATUS_INVALID_PARAMETER otherwise.
NTSTATUS CheckWaveFormat(const WAVEFORMATEX* format, ULONG bytes);

// The format tag, or for WAVE_FORMAT_EXTENSIBLE the first 16 bits of the
// sub-format; `bytes` is what the caller holds of the format (an
// extensible tag in fewer than 40 bytes gives WAVE_FORMAT_UNKNOWN).
WORD EffectiveFormatTag(const WAVEFORMATEX* format, ULONG bytes);

// TRUE for samples the engine can mix (PCM or IEEE float); compressed
// bitstreams and unknown tags give FALSE.
BOOLEAN IsSampleFormat(const WAVEFORMATEX* format, ULONG bytes);

// Checks an audio data format of FormatSize bytes (the caller has checked
// that the buffer holds FormatSize bytes) and points *waveFormat at its
// wave format whenever one was found, also on failure. Capture streams and
// render formats other than PCM are asked of the stream (FindFormat) with
// a zero-padded 40-byte copy.
NTSTATUS ValidateAudioDataFormat(IStreamEngine* stream, const KSDATAFORMAT* format, const WAVEFORMATEX** waveFormat);

// The engine's mono configuration: rendered as stereo, written to a
// one-channel device as the pair's mean.
inline constexpr ULONG kMonoSpeakerConfig = 2;

// Channels 1 -> 2 (mono), 4 -> 3, 6 -> 6, 8 -> 7, anything else 4.
NTSTATUS SpeakerConfigFromChannels(const WAVEFORMATEX* format, ULONG* config);
// The engine's configuration for a stream of endpoint type `endpointType`:
// SpeakerConfigFromChannels, except that stereo on a headphone endpoint
// (headphones, front headphones, headset) renders as headphones (1), so
// the headphone virtualisers can run there.
NTSTATUS SpeakerConfigForEndpoint(const WAVEFORMATEX* format, ULONG endpointType, ULONG* config);

// 0 for PCM below 24 bits, 1 for 24 to 31, 2 for 32 bits and for every
// other tag (extensible formats need their 40 bytes).
ULONG SampleClassOf(const WAVEFORMATEXTENSIBLE* format);
