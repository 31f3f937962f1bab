// The gradient shape: which stops it takes, the highlight a page moves
// with a slider, the direction rule, and the figures as they paint.
#include "support/SkinTestSupport.h"

#include "skin/SkinShape.h"

#include <cmath>

using namespace kx::skintest;
using kx::drawtest::Blue;
using kx::drawtest::Green;
using kx::drawtest::Red;

namespace {

class SkinShapeTest : public SkinDesktop {
protected:
    // A shape of that box under the dialog, set by setup before Create.
    CxSkinShape* AddShape(CxSkinDialog* dialog, RECT box, const std::function<void(CxSkinShape&)>& setup)
    {
        auto* shape = new CxSkinShape;
        Prepare(shape, dialog, box, u"Shape");
        setup(*shape);
        EXPECT_TRUE(shape->Create());
        return shape;
    }
    static std::vector<double> Positions(const CxSkinShape& shape)
    {
        std::vector<double> out;
        for (int i = 0; i < shape.GetStopCount(); ++i)
            out.push_back(shape.GetStop(i)->GetPosition());
        return out;
    }
};

TEST_F(SkinShapeTest, AStopMustLieBeyondEveryStopSoFar)
{
    struct Case {
        std::vector<double> before;
        double added;
        BOOL taken;
    } cases[] = {
        {{0.0, 0.5}, 0.5, FALSE}, {{0.0, 0.7}, 0.5, FALSE}, {{0.0, 0.3}, 0.5, TRUE}, {{}, 0.0, TRUE}, {{0.2}, 0.1, FALSE},
    };
    for (const Case& c : cases) {
        CxSkinShape shape;
        for (double p : c.before)
            ASSERT_TRUE(shape.AddGradientStop(p, 0xFFFF0000));
        EXPECT_EQ(shape.AddGradientStop(c.added, 0xFF00FF00), c.taken) << "adding " << c.added;
        EXPECT_EQ(shape.GetStopCount(), static_cast<int>(c.before.size()) + (c.taken ? 1 : 0));
    }
}

TEST_F(SkinShapeTest, HighlightMovesTheMiddleOfThreeStopsAndKeepsTheirOrder)
{
    struct Case {
        std::vector<double> stops;
        double x;
        std::vector<double> after;
    } cases[] = {
        {{0, 0.5, 1}, 0.1, {0, 0.1, 0.5}},
        {{0, 0.5, 1}, 0.9, {0.5, 0.9, 1}},
        // Past the ends (a slider above its maximum): the nearer end.
        {{0, 0.5, 1}, 1.3, {0.6, 1, 1}},
        {{0, 0.5, 1}, -0.2, {0, 0, 0.4}},
        {{0, 1}, 0.3, {0, 1}},
        {{0, 0.2, 0.6, 1}, 0.3, {0, 0.2, 0.6, 1}},
    };
    for (const Case& c : cases) {
        CxSkinShape shape;
        for (double p : c.stops)
            shape.AddGradientStop(p, 0xFF0000FF);
        shape.SetHighlight(c.x);
        const std::vector<double> got = Positions(shape);
        ASSERT_EQ(got.size(), c.after.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.after[i], 1e-12) << "x " << c.x << ", stop " << i;
        EXPECT_TRUE(std::is_sorted(got.begin(), got.end())) << "x " << c.x;
    }
}

TEST_F(SkinShapeTest, StartAndEndLessThanTwoPixelsApartInXRunVertically)
{
    struct Case {
        double startX, startY, endX, endY;
        BOOL vertical;
    } cases[] = {
        {0.5, 0, 0.5, 1, TRUE},
        {0.5, 0, 0.51, 1, TRUE},   // 50 and 51 pixels
        {0.5, 0, 0.52, 1, FALSE},  // 50 and 52
        {0, 0.5, 1, 0.5, FALSE},
        {0.3, 0.9, 0.3, 0.1, TRUE},  // only x counts
    };
    for (const Case& c : cases) {
        CxSkinShape shape;
        shape.SetWidth(100);
        shape.SetHeight(60);
        shape.SetGradientStart(c.startX, c.startY);
        shape.SetGradientEnd(c.endX, c.endY);
        EXPECT_EQ(shape.IsGradientVertical(), c.vertical) << c.startX << " to " << c.endX;
    }
}

TEST_F(SkinShapeTest, FiguresPaintGradientBandsSolidsAndOutlines)
{
    auto dialog = MakeDialog(320, 100);
    // Two stops, start (0.5, 0) and end (0.5, 1): one band, red at the top
    // to blue at the bottom.
    AddShape(dialog.get(), RECT{10, 10, 110, 90}, [](CxSkinShape& s) {
        s.SetFillMode(kFillGradient);
        s.SetGradientStart(0.5, 0);
        s.SetGradientEnd(0.5, 1);
        s.AddGradientStop(0, 0xFFFF0000);
        s.AddGradientStop(1, 0xFF0000FF);
    });
    // Three stops across, the highlight moved to 0.3.
    AddShape(dialog.get(), RECT{120, 10, 200, 50}, [](CxSkinShape& s) {
        s.SetFillMode(kFillGradient);
        s.SetGradientStart(0, 0.5);
        s.SetGradientEnd(1, 0.5);
        s.AddGradientStop(0, 0xFF000000);
        s.AddGradientStop(0.5, 0xFFFFFF00);
        s.AddGradientStop(1, 0xFF000000);
        s.SetHighlight(0.3);
    });
    AddShape(dialog.get(), RECT{120, 56, 200, 96}, [](CxSkinShape& s) {
        s.SetShapeKind(kShapeEllipse);
        s.SetShapeColor(0xFF20C040);
    });
    // The triangle outline, 80 wide: its apex at x 39 of the 78-pixel figure.
    AddShape(dialog.get(), RECT{220, 10, 300, 90}, [](CxSkinShape& s) {
        s.SetShapeKind(kShapeTriangle);
        s.SetFillMode(kFillOutline);
        s.SetShapeColor(0xFFFFFFFF);
    });
    dialog->Redraw(TRUE);
    const kx::drawtest::Picture shown = PresentedPicture(dialog->GetSafeHwnd());
    EXPECT_TRUE(kx::drawtest::MatchesGolden(shown, "skin_shapes", 8, 40));

    // The band: top row the first stop's colour, the last row of the
    // figure (78 rows) the second's, halfway between them the mix.
    const uint32_t top = shown.At(60, 10), bottom = shown.At(60, 10 + 77), middle = shown.At(60, 10 + 39);
    EXPECT_GE(Red(top), 245);
    EXPECT_LE(Blue(top), 10);
    EXPECT_LE(Red(bottom), 10);
    EXPECT_GE(Blue(bottom), 245);
    EXPECT_NEAR(Red(middle), 128, 10);
    EXPECT_NEAR(Blue(middle), 128, 10);
    // Everywhere along a row the same colour: it runs vertically.
    EXPECT_EQ(shown.At(15, 40), shown.At(105, 40));
    // The horizontal bands rise to the highlight at 0.3 of 78 pixels and
    // fall to the last stop at 0.7; nothing lies beyond it.
    const int peak = 120 + static_cast<int>(78 * 0.3);
    EXPECT_GE(Red(shown.At(peak - 1, 30)), 220);
    EXPECT_LE(Red(shown.At(121, 30)), 40);
    EXPECT_LT(Red(shown.At(peak + 20, 30)), Red(shown.At(peak - 1, 30)) / 2);
    EXPECT_EQ(shown.At(120 + 60, 30), shown.At(5, 5)) << "past the last stop";
    // The apex is the middle of the top edge, the base the bottom corners.
    const uint32_t grey = shown.At(5, 5);
    EXPECT_NE(shown.At(220 + 39, 11), grey) << "apex";
    EXPECT_EQ(shown.At(222, 12), grey) << "no line along the top";
    EXPECT_NE(shown.At(222, 10 + 77), grey) << "base";
    EXPECT_NE(shown.At(220 + 20, 10 + 39), grey) << "left side, halfway down";
    EXPECT_EQ(shown.At(220 + 39, 10 + 39), grey) << "hollow inside";
}

}  // namespace
