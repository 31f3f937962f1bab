#include "EndpointType.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EndpointType, NamesAndBounds)
{
    EXPECT_EQ(std::u16string(EndpointTypeName(EndpointStream)), u"Stream");
    EXPECT_EQ(std::u16string(EndpointTypeName(EndpointSpeaker)), u"SPK");
    EXPECT_EQ(std::u16string(EndpointTypeName(EndpointFrontHeadphones)), u"FHP");
    EXPECT_EQ(std::u16string(EndpointTypeName(EndpointRecording)), u"Rec");
    EXPECT_EQ(EndpointTypeName(EndpointTypeCount), nullptr);
    EXPECT_EQ(EndpointTypeName(0xFFFFFFFFu), nullptr);
}

}  // namespace
