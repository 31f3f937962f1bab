// The settings that profiles know (key, the endpoint kinds that have it as
// mask bits, the page word it belongs to), for the check of the profile
// documents. Bits: Speaker 1, HeadPhone 2, SPDIFOut 4, SPDIFIn 8, MicIn 16,
// LineIn 32, StereoMix 64, DesktopMic 128, SPDIFInRCA 256, SpeakerQuarter 512.
#pragma once

#include <string>

namespace mornvale::resources {

// The mask bit of an endpoint name; 0 for a name of no kind.
int EndpointMaskBit(const std::u16string& endpointName);
// Whether a profile may set `key` on the page `pageWord` of an endpoint of `bit`.
bool ProfileMayName(const std::u16string& key, const std::u16string& pageWord, int bit);

}  // namespace mornvale::resources
