// CIntelliTip: the slider's value tip, a small popup window (not an
// element) that shows one line of text in the system's tooltip colours.
// Its anchor, in screen coordinates, is the window's top-right corner. A
// shown tip hides itself one second after the last Show.
#pragma once

#include "mfc/GdiObject.h"
#include "mfc/Wnd.h"

#include <string>

class CIntelliTip : public CWnd {
public:
    static constexpr UINT_PTR kHideTimer = 2003;
    static constexpr UINT kHideDelayMs = 1000;
    // Room around the text: the width grows by twice this, the height by
    // twice kTextInsetY.
    static constexpr int kTextInsetX = 4;
    static constexpr int kTextInsetY = 2;

    CIntelliTip() = default;
    ~CIntelliTip() override;

    using CWnd::Create;
    // An owned tool window (owner null: none), not yet shown.
    BOOL Create(CWnd* owner);
    // Measures the text; a shown tip moves and repaints.
    void SetText(const std::u16string& text);
    // A shown tip moves.
    void SetAnchor(POINT anchor);
    // Shows the tip at its anchor without activating it (or repaints a
    // shown one), and restarts the hide timer.
    void Show();
    void Hide();

    const std::u16string& GetText() const { return m_text; }
    POINT GetAnchor() const { return m_anchor; }
    SIZE GetSize() const { return m_size; }

protected:
    LRESULT OnWmCreate(WPARAM, LPARAM);
    LRESULT OnWmDestroy(WPARAM, LPARAM);
    LRESULT OnWmPaint(WPARAM, LPARAM);
    LRESULT OnWmEraseBkgnd(WPARAM, LPARAM);
    LRESULT OnWmTimer(WPARAM, LPARAM);

    DECLARE_MESSAGE_MAP()

private:
    void Measure();
    // The window at (anchor.x - cx, anchor.y), cx x cy.
    void Place(UINT flags);

    CFont m_font;
    POINT m_anchor{0, 0};
    SIZE m_size{0, 0};
    std::u16string m_text;
    // The window's own DC (its class keeps one), measured on.
    CDC* m_pMeasureDC = nullptr;
};
