/*
 * Translates between endpoint type numbers and their names, and sorts the types into render and
 * capture. Two constant tables hold the same pairs: one serves the exact lookups in both
 * directions, the other is ordered for matching the beginning of a longer text. All functions are
 * plain searches or comparisons without state.
 */
#include "app/EndpointNames.h"

#include <iterator>

namespace {

struct EndpointName {
    int type;
    const WCHAR* name;
};

// Order does not matter here, since both users compare for equality. kEndpointAuxIn has no row, so
// type 5 is named "Unknown".
constexpr EndpointName kEndpointNames[] = {
    {kEndpointSpeaker, u"Speaker"},       {kEndpointMicIn, u"MicIn"},
    {kEndpointLineIn, u"LineIn"},         {kEndpointSpdifOut, u"SPDIFOut"},
    {kEndpointHeadPhone, u"HeadPhone"},   {kEndpointStereoMix, u"StereoMix"},
    {kEndpointHdmi, u"HDMI"},             {kEndpointDesktopMic, u"DesktopMic"},
    {kEndpointSpdifInRca, u"SPDIFInRCA"}, {kEndpointSpeakerQuarter, u"SpeakerQuarter"},
    {kEndpointSpdifIn, u"SPDIFIn"},
};

// The prefix test's order: a name that begins another comes after it.
constexpr EndpointName kPrefixOrder[] = {
    {kEndpointSpeakerQuarter, u"SpeakerQuarter"}, {kEndpointSpeaker, u"Speaker"},
    {kEndpointHeadPhone, u"HeadPhone"},           {kEndpointSpdifOut, u"SPDIFOut"},
    {kEndpointMicIn, u"MicIn"},                   {kEndpointDesktopMic, u"DesktopMic"},
    {kEndpointLineIn, u"LineIn"},                 {kEndpointSpdifInRca, u"SPDIFInRCA"},
    {kEndpointSpdifIn, u"SPDIFIn"},               {kEndpointStereoMix, u"StereoMix"},
    {kEndpointHdmi, u"HDMI"},
};
// This catches a row added to one table only; it compares the counts, not the contents or the
// order.
static_assert(std::size(kPrefixOrder) == std::size(kEndpointNames));

}  // namespace

std::u16string EndpointTypeName(int type)
{
    for (const EndpointName& row : kEndpointNames) {
        if (row.type == type)
            return row.name;
    }
    return u"Unknown";
}

int EndpointTypeFromText(std::u16string_view name)
{
    for (const EndpointName& row : kEndpointNames) {
        if (name == row.name)
            return row.type;
    }
    return -1;
}

int EndpointTypeFromName(std::u16string_view text)
{
    // The first hit wins. "SPDIFInVol" fails against "SPDIFInRCA" and then matches "SPDIFIn",
    // giving 104. An empty text begins with none of the names and gives -1.
    for (const EndpointName& row : kPrefixOrder) {
        if (text.starts_with(row.name))
            return row.type;
    }
    return -1;
}

bool IsRenderEndpointType(int type)
{
    // Not being a render type does not make a type a capture type: 5 and -1 are neither, so both
    // functions answer false for them.
    return type == kEndpointSpeaker || type == kEndpointSpdifOut || type == kEndpointHeadPhone ||
           type == kEndpointHdmi || type == kEndpointSpeakerQuarter;
}

bool IsCaptureEndpointType(int type)
{
    return type == kEndpointMicIn || type == kEndpointLineIn || type == kEndpointStereoMix ||
           type == kEndpointDesktopMic || type == kEndpointSpdifInRca || type == kEndpointSpdifIn;
}
