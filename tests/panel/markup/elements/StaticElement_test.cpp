// The text and image element: each attribute of its table, and a picture
// that does not load.
#include "markup/elements/CmlStatic.h"
#include "support/ElementTestSupport.h"

using namespace elements_test;

namespace {

class StaticElement : public ElementDesktop {
protected:
    void SetUp() override
    {
        ElementDesktop::SetUp();
        Picture("b", 20, 10, 0xFF2080C0);
    }
};

TEST_F(StaticElement, StaticAttributes)
{
    RunAttributeCases(
        {
            {u"Source", u"b.png", TRUE, R"(SetSkin C:\Skin\b.png)"},
            {u"Source", u"gone.png", TRUE, R"(SetSkin C:\Skin\gone.png; failed C:\Skin\gone.png)"},
            {u"Stretch", u"None", TRUE, "stretch=1"},
            {u"Stretch", u"UniformToFill", TRUE, "stretch=3"},
            {u"Stretch", u"Fill", TRUE, ""},
            {u"TextWrapping", u"Wrap", TRUE, "SetTextFormatFlags 00000000"},
            {u"TextWrapping", u"NoWrap", TRUE, "SetTextFormatFlags 00001000"},
            {u"BorderLine", u"1,0,1,0", TRUE, "borderLine=1,0,1,0"},
            {u"BorderLineColor", u"Red", TRUE, "borderColour=FFFF0000"},
            {u"Text", u"ml_Save", TRUE, "SetText Save"},
            // Unknown names are taken and change nothing.
            {u"Content", u"x", TRUE, ""},
            {u"Source", u"", FALSE, ""},
        },
        MakeRecorded<CCmlStatic, CRecordingStatic>);
}

TEST_F(StaticElement, AMissingSourceLeavesAStaticWithoutPictureAndTheRestApplies)
{
    CallLog log;
    auto* element = new CRecordedElement<CCmlStatic, CRecordingStatic>(&log);
    element->CreateSkinObject();
    CmlLoadReport report;
    {
        CCmlLoadScope scope(nullptr, report);
        EXPECT_TRUE(element->SetAttribute(u"Source", u"gone.png"));
        element->SetAttribute(u"Width", u"33");
        element->SetAttribute(u"Unknown", u"1");
    }
    EXPECT_EQ(element->recorder->GetImage(), nullptr);
    EXPECT_EQ(element->recorder->GetWidth(), 33);
    EXPECT_EQ(ReportLines(report), (std::vector<std::string>{"attribute: Unknown=1", R"(image: C:\Skin\gone.png)"}));
    element->Release();
}

}  // namespace
