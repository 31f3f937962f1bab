#include "EndpointType.h"

namespace {

const WCHAR* const kEndpointTypeNames[EndpointTypeCount] = {
    u"Stream", u"SPK",   u"HP",   u"SPDIF",     u"HDMI",    u"DisplayPort", u"Line",
    u"Mic",    u"Aux",   u"CD",   u"Video",     u"FMic",    u"Telephone",   u"HandSet",
    u"HeadSet", u"Speakerphone", u"StereoMix", u"FHP", u"Rec",
};

}  // namespace

const WCHAR* EndpointTypeName(ULONG type)
{
    return type < EndpointTypeCount ? kEndpointTypeNames[type] : nullptr;
}
