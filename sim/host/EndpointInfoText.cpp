/*
 * Builds one line of text from a CapabilityRecord. DescribeEndpointInfo appends the parts in a
 * fixed order and passes the two flag words to Names, which looks their bits up in the tables
 * here. An endpoint type without a name is still printed, as a number, and nothing is kept between
 * calls.
 */
#include "EndpointInfoText.h"

#include "EndpointType.h"

#include <cstdio>

namespace kx::sim {

namespace {

struct BitName {
    ULONG bit;
    const char* name;
};

// Matched against record.features, while kDecoderNames is matched against record.decoders, so a
// new bit belongs in the table of the word that carries it. The order of the rows is the order of
// the names in the text.
constexpr BitName kFeatureNames[] = {
    {kCapVirtualSpeakers, "virtual speakers"},  {kCapAsio, "ASIO"},
    {kCapEqualizer, "equaliser"},               {kCapBassManagement, "bass management"},
    {kCapSmartVolume, "smart volume"},          {kCapSfxVirtualizer, "SFX virtualiser"},
    {kCapSfxVirtualizerAlt, "SFX virtualiser (second form)"},
    {kCapMicArray, "microphone array"},         {kCapMicArrayAlt, "microphone array (second form)"},
    {kCapMicArrayAlt2, "microphone array (third form)"},
    {kCapKaraokePitch, "karaoke pitch"},        {kCapKaraokeVocalFade, "vocal fading"},
    {kCapMicEcho, "microphone echo"},           {kCapMagicVoice, "magic voice"},
    {kCapVoiceClarity, "voice clarity"},        {kCapVirtualBass, "virtual bass"},
    {kCapAdaptiveVolume, "adaptive volume"},    {kCapAudioBrilliant, "audio brilliant"},
};

constexpr BitName kDecoderNames[] = {
    {kCapHeadphoneProcessor, "headphone processor"}, {kCapHeadphoneSurround, "headphone surround"},
    {kCapHeadphoneRoom, "headphone room"},           {kCapPl2xDecoder, "matrix decoder"},
    {kCapSpeakerSurround, "speaker surround"},       {kCapNeoDecoder, "neo decoder"},
};

// Indexed by EndpointType.
constexpr const char* kEndpointNames[EndpointTypeCount] = {
    "stream",  "speaker", "headphones",         "S/PDIF",     "HDMI",      "DisplayPort",      "line",
    "microphone", "aux",  "CD",                 "video",      "desktop microphone", "telephone", "handset",
    "headset", "speakerphone", "stereo mix",    "front headphones", "recording",
};

// Bits of the word that have no row are left out; a word that matches no row at all gives "none".
std::string Names(ULONG word, const BitName* names, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        if (word & names[i].bit)
            text += (text.empty() ? "" : ", ") + std::string(names[i].name);
    return text.empty() ? "none" : text;
}

std::string ModelCode(ULONG code)
{
    // Four digits are a minimum: 0x101 gives "0x0101", and a full 32-bit code takes ten characters
    // and the terminator, which fits.
    char text[16];
    std::snprintf(text, sizeof(text), "0x%04X", static_cast<unsigned>(code));
    return text;
}

}  // namespace

std::string DescribeEndpointInfo(const CapabilityRecord& record)
{
    std::string text = record.direction == 0 ? "render, " : record.direction == 1 ? "capture, " : "direction ? ";
    // The range check keeps the index inside kEndpointNames; a type at or past EndpointTypeCount
    // is printed as its number.
    text += record.endpointType < EndpointTypeCount ? kEndpointNames[record.endpointType]
                                                    : "endpoint type " + std::to_string(record.endpointType);
    text += ", " + std::to_string(record.channels) + " channels, up to " + std::to_string(record.maxRate) +
            " Hz, model " + ModelCode(record.modelCode);
    text += "; effects: " + Names(record.features, kFeatureNames, std::size(kFeatureNames));
    text += "; decoders: " + Names(record.decoders, kDecoderNames, std::size(kDecoderNames));
    // The whole mask must be set; a part of its bits adds nothing to the text.
    if ((record.engine & kCap3dEngineMask) == kCap3dEngineMask)
        text += "; 3D engine";
    return text;
}

}  // namespace kx::sim
