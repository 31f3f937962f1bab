// The information dialog: logo groups and placement, the module list read
// from Information.info, its scroll range, the link button's addresses.
#include "app/InfoHandler.h"

#include "support/pc_files.h"
#include "win32/shellapi.h"
#include "win32/sim.h"

#include <gtest/gtest.h>

using kx::test::PutFile;

namespace {

// Tests the information dialog's calculations without opening a window: which logos remain after
// grouping, where they are placed, which texts come from the module file and how far the details
// scroll. Rows turns a list of row numbers into a full set of flags with all others off, so inputs
// and results can be compared whole. ApplyLogoGroups edits such a set in place, and PlaceLogos
// turns one into positions. The file tests run on a temporary PC whose folder is created first.
LogoFlags Rows(std::initializer_list<size_t> rows)
{
    LogoFlags shown{};
    for (size_t row : rows)
        shown[row] = true;
    return shown;
}

TEST(InfoLogos, AFullGroupShowsOnlyItsOwnLogo)
{
    LogoFlags shown = Rows({1, 2, 3, 4, 5, 16, 17, 18, 19});
    ApplyLogoGroups(shown);
    EXPECT_EQ(shown, Rows({0, 15, 16})) << "rows 1-5 -> 0; 17-19 -> 15, and 16 stays its own";
    // Row 5 is missing, so the group is incomplete: its four logos stay and row 0 is not switched
    // on.
    LogoFlags partial = Rows({1, 2, 3, 4});
    ApplyLogoGroups(partial);
    EXPECT_EQ(partial, Rows({1, 2, 3, 4}));
}

TEST(InfoLogos, UpToFiveMakeACentredLineAndMoreStackFromOneMargin)
{
    // Canvas 400 x 120, logos 60 x 30: step 62.
    const auto three = PlaceLogos(Rows({3, 6, 11}), 400, 120, 60, 30);
    ASSERT_EQ(three.size(), 3u);
    // The step of 62 is the logo's 60 plus a gap of 2. Three steps take 186, which leaves (400 -
    // 186) / 2 = 107 on the left, and the single line sits at 120 - 30 = 90.
    EXPECT_EQ(three[0].at.x, (400 - 3 * 62) / 2);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(three[k].at.y, 90);
        EXPECT_EQ(three[k].at.x, 107 + 62 * static_cast<int>(k));
    }
    EXPECT_EQ(three[1].row, 6u);

    const auto seven = PlaceLogos(Rows({1, 3, 4, 6, 7, 11, 12}), 400, 120, 60, 30);
    ASSERT_EQ(seven.size(), 7u);
    // With more than five logos the margin is worked out for a full line: five logos of 60 and 10
    // for the gaps give (400 - 310) / 2 = 45. The two logos on the second line start at 45 too and
    // are not centred on their own.
    const int margin = (400 - 5 * 60 - 10) / 2;
    for (size_t k = 0; k < 7; ++k) {
        EXPECT_EQ(seven[k].at.x, margin + 62 * static_cast<int>(k % 5)) << k;
        EXPECT_EQ(seven[k].at.y, k < 5 ? 60 : 90) << k;
    }
    LogoFlags all{};
    all.fill(true);
    const auto many = PlaceLogos(all, 400, 120, 60, 30);
    ASSERT_EQ(many.size(), 15u) << "at most three lines of five";
    // Lines are stacked upwards from the bottom edge, so three of them start at 30, 60 and 90.
    EXPECT_EQ(many[0].at.y, 30);
    EXPECT_EQ(many[14].at.y, 90);
    EXPECT_TRUE(PlaceLogos(LogoFlags{}, 400, 120, 60, 30).empty());
}

class InformationFile : public ::testing::Test {
protected:
    void SetUp() override { SHCreateDirectoryExW(nullptr, u"C:\\Program Files\\Mornvale", nullptr); }
    const std::u16string path = u"C:\\Program Files\\Mornvale\\Information.info";
    // Being a member, it exists before SetUp creates the folder and lasts until the test is over.
    kx::test::TempPc pc;
};

// Every accepted module adds exactly three texts, with an empty one for a missing attribute, so
// the position in the list tells name, version and date apart: the second module starts at index
// 3.
TEST_F(InformationFile, ModuleLinesGiveThreeTextsEvenWithoutVersionOrDateAndLongLinesAreSkipped)
{
    // The 300 digits make the line too long to accept. The module after it must still be read, so
    // skipping has to resume at the next line.
    const std::string longLine = "<Module Name=\"Huge\" Version=\"" + std::string(300, '9') + "\"/>";
    ASSERT_TRUE(PutFile(path, "<Modules>\r\n"
                              "  <Module Name=\"Mornvale.exe\" Version=\"1.0.2\" ModifiedDate=\"2026-12-01\"/>\r\n" +
                                  longLine +
                                  "\r\n"
                                  "  <Module Name=\"Orvancfg.dll\" ModifiedDate=\"2026-11-30\"/>\n"
                                  "  <Module Name=\"TDHID_X64.dll\" Version=\"2.1\"/>\n"
                                  "  <Other Name=\"x\"/>\n"
                                  "  <Module Name=\"Käse\" Version=\"3\" ModifiedDate=\"d\"/></Modules>"));
    const std::vector<std::u16string> texts = ReadInformationFile(path);
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"Mornvale.exe", u"1.0.2", u"2026-12-01", u"Orvancfg.dll", u"",
                                                  u"2026-11-30", u"TDHID_X64.dll", u"2.1", u"", u"Käse", u"3",
                                                  u"d"}));
    EXPECT_TRUE(ReadInformationFile(u"C:\\Program Files\\Mornvale\\none.info").empty());
}

TEST(InfoDetails, ThreeHundredModulesOfRowHeightSeventeenScrollBy5320)
{
    // Both results fit modules times (row height + 1) minus 80: 300 * 18 - 80 = 5320. With no
    // modules the result is -80, so the function does not clamp it to zero.
    EXPECT_EQ(DetailScrollRange(300, 17), 5320);
    EXPECT_EQ(DetailScrollRange(0, 15), -80);
}

}  // namespace
