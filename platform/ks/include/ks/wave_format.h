// Helpers over the audio data-format layouts: building an extensible PCM or
// float format, finding the wave format inside a KSDATAFORMAT of a given
// size, and the effective format tag of an extensible format.
#pragma once

#include "ks/ksmedia.h"

namespace ks {

// The standard channel mask for a channel count (0 for counts without one).
DWORD DefaultChannelMask(WORD channels);

// A KSDATAFORMAT_WAVEFORMATEX (FormatSize 104, extensible) for interleaved
// samples of `containerBits` bits carrying `validBits` significant bits.
KSDATAFORMAT_WAVEFORMATEX MakeWaveFormat(DWORD samplesPerSec, WORD channels, WORD containerBits,
                                         WORD validBits, const GUID& subFormat = KSDATAFORMAT_SUBTYPE_PCM);

// The wave format of a data format that is `available` bytes long, or null
// when FormatSize, the available bytes, the specifier or the wave format's
// own cbSize do not fit together.
const WAVEFORMATEX* FindWaveFormat(const KSDATAFORMAT* format, ULONG available);

// The tag that says what the samples are: the format tag, or for an
// extensible format the first 16 bits of its sub-format. The format must be
// followed in memory by its cbSize extra bytes.
WORD EffectiveFormatTag(const WAVEFORMATEX& format);

// True when the two GUIDs are equal or either is the wildcard (GUID_NULL).
bool GuidMatches(const GUID& a, const GUID& b);

}  // namespace ks
