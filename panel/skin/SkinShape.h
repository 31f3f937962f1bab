// CxSkinShape and IxSkinShape: a drawn figure without pictures, a
// rectangle, an ellipse or a triangle pointing up, outlined, filled with
// one colour, or filled with a multi-stop gradient that runs vertically
// (when the gradient's start and end lie less than 2 pixels apart in x)
// or horizontally. Each pair of neighbouring stops paints one band of the
// figure, from the first stop's colour to the second's.
//
//   +----*----+   the triangle (kind 2): its apex (w/2, 0) at the middle
//   |   / \   |   of the top edge, its base corners (0, h) and (w, h)
//   |  /   \  |
//   | /     \ |
//   +---------+
//
// Everything else a shape has (place, size, transform, transparency,
// visibility) is the control base's.
#pragma once

#include "skin/SkinCtrl.h"

#include <memory>
#include <vector>

// Figures and fills.
inline constexpr int kShapeRectangle = 0;
inline constexpr int kShapeEllipse = 1;
inline constexpr int kShapeTriangle = 2;
inline constexpr int kFillOutline = 0;
inline constexpr int kFillSolid = 1;
inline constexpr int kFillGradient = 2;

// One stop of a gradient: a position along it (0..1) and a colour.
class CGradientStop : public CObject {
public:
    CGradientStop(double position, Gdiplus::ARGB colour) : m_position(position), m_colour(colour) {}
    double GetPosition() const { return m_position; }
    void SetPosition(double position) { m_position = position; }
    Gdiplus::ARGB GetColor() const { return m_colour; }
    void SetColor(Gdiplus::ARGB colour) { m_colour = colour; }

private:
    double m_position;
    Gdiplus::ARGB m_colour;
};

class IxSkinShape {
public:
    virtual void SetShapeKind(int kind) = 0;
    virtual void SetFillMode(int fill) = 0;
    // The outline or solid colour.
    virtual void SetShapeColor(Gdiplus::ARGB colour) = 0;
    // Fractions of the control's size as it is now (truncated to pixels).
    virtual void SetGradientStart(double fx, double fy) = 0;
    virtual void SetGradientEnd(double fx, double fy) = 0;
    // Appends a stop; FALSE, adding nothing, unless position lies beyond
    // every stop so far (positions increase strictly).
    virtual BOOL AddGradientStop(double position, Gdiplus::ARGB colour) = 0;

protected:
    ~IxSkinShape() = default;
};

class CxSkinShape : public CxSkinCtrl, public virtual IxSkinCtrl, public virtual IxSkinShape {
    DECLARE_DYNAMIC(CxSkinShape)
public:
    // How far either side of the highlight SetHighlight puts the outer stops.
    static constexpr double kHighlightSpread = 0.4;

    CxSkinShape() = default;
    ~CxSkinShape() override;

    // ---- IxSkinShape ----------------------------------------------------------------
    void SetShapeKind(int kind) override { m_nKind = kind; }
    void SetFillMode(int fill) override { m_nFill = fill; }
    void SetShapeColor(Gdiplus::ARGB colour) override { m_colour = colour; }
    void SetGradientStart(double fx, double fy) override;
    void SetGradientEnd(double fx, double fy) override;
    BOOL AddGradientStop(double position, Gdiplus::ARGB colour) override;

    // Moves the middle of a three-stop gradient to x (0..1; outside, the
    // nearer end) and its outer stops kHighlightSpread either side of it,
    // within 0..1; nothing for any other number of stops; no redraw.
    void SetHighlight(double x);

    // ---- Element and control --------------------------------------------------------
    void Draw(CDC* dc, const RECT* clip) override;
    BOOL Paint(CDC* dc, const RECT* clip) override;

    // ---- State, for the pages and tests --------------------------------------------
    int GetShapeKind() const { return m_nKind; }
    int GetFillMode() const { return m_nFill; }
    POINT GetGradientStart() const { return m_gradientStart; }
    POINT GetGradientEnd() const { return m_gradientEnd; }
    int GetStopCount() const { return static_cast<int>(m_stops.size()); }
    // Null past the end.
    const CGradientStop* GetStop(int index) const;
    // Vertical when start and end lie less than 2 pixels apart in x.
    BOOL IsGradientVertical() const;

private:
    // Fills the figure in (x, y, w, h) with brush.
    void FillFigure(Gdiplus::Graphics* graphics, const Gdiplus::Brush* brush, const Gdiplus::RectF& box) const;
    void DrawOutline(Gdiplus::Graphics* graphics, const Gdiplus::RectF& box) const;
    void DrawGradient(Gdiplus::Graphics* graphics, const Gdiplus::RectF& box) const;

    int m_nKind = kShapeRectangle;
    int m_nFill = kFillSolid;
    Gdiplus::ARGB m_colour = 0;
    POINT m_gradientStart{0, 0};
    POINT m_gradientEnd{0, 0};
    std::vector<std::unique_ptr<CGradientStop>> m_stops;
};
