// CxSkinTextBox and IxSkinTextBox: the single-line edit box. A windowless
// control with its own text buffer, caret and selection, drawn with GDI+;
// the owner dialog offers it its keys and input-method messages before
// dispatch (it finds the focus element's class by the name
// "CxSkinTextBox"). It tells the handler above when Enter is pressed, when
// it loses the focus, when a context menu is wanted and on every caret
// blink (IxSkinTextBoxListener).
//
// Rules a box may set: a maximum length (typing, pasting and input-method
// results only; SetEditText is not bound by it), number only ("-", "."
// and digits), natural (digits), read-only (no mouse, every key
// swallowed), a hint shown in italics while the box is empty and
// unfocused, clearing on focus, and a password box that shows and measures
// a mask character for each one and keeps its text off the clipboard.
//
// The caret blinks on a multimedia timer (CElementTimer) whose ticks
// reach the box on the user-interface thread; each tick while the box is
// focused is an OnCaretTimer there, and the handler's redraw flips the
// caret.
#pragma once

#include "skin/ElementTimer.h"
#include "skin/SkinCtrl.h"
#include "skin/SkinListeners.h"
#include "skin/TextBuffer.h"
#include "win32/winbase.h"

#include <memory>
#include <string>

class IxSkinTextBox {
public:
    // Refused (nothing changes) for 65534 characters or more, or a text the
    // number rules refuse; the hint text itself turns the italic font on.
    virtual void SetEditText(const std::u16string& text, BOOL redraw) = 0;
    // The hint text while the hint shows.
    virtual std::u16string GetEditText() = 0;
    // An empty path leaves none (FALSE); TRUE when the picture loaded.
    virtual BOOL SetBackgroundImage(const std::u16string& path) = 0;
    // Also suppresses the caret.
    virtual void SetReadOnly(BOOL readOnly) = 0;
    // These three also let the caret show again.
    virtual void SetNumberOnly(BOOL numberOnly) = 0;
    virtual void SetNatural(BOOL natural) = 0;
    virtual void SetPassword(BOOL password) = 0;
    virtual void SetMaxLength(int length) = 0;
    virtual void SetInputHintText(const std::u16string& hint) = 0;
    virtual void SetSelectedBackColor(Gdiplus::ARGB colour) = 0;
    virtual void SetCaretColor(Gdiplus::ARGB colour) = 0;
    // "TextBox_Cut", "TextBox_Copy", "TextBox_Paste", "TextBox_Delete",
    // "TextBox_SelectAll": TRUE when it did something; then the box takes
    // the focus back (without clearing) and redraws.
    virtual BOOL OnMenuCommand(const std::u16string& command) = 0;
    virtual BOOL HasSelection() = 0;
    virtual BOOL CanPaste() = 0;
    // FALSE for an empty text or one that is the hint.
    virtual BOOL HasText() = 0;
    // Where the context menu was asked for, in the box's coordinates.
    virtual POINT GetMenuPosition() = 0;
    // Empties the box whenever a click gives it the focus.
    virtual void SetClearText(BOOL clear) = 0;

    // The names the pages know them by.
    void SetText(const std::u16string& text, BOOL redraw) { SetEditText(text, redraw); }
    void GetText(std::u16string& out) { out = GetEditText(); }

protected:
    ~IxSkinTextBox() = default;
};

// The edit commands of the text box's context menu.
inline constexpr const char16_t* kTextBoxCut = u"TextBox_Cut";
inline constexpr const char16_t* kTextBoxCopy = u"TextBox_Copy";
inline constexpr const char16_t* kTextBoxPaste = u"TextBox_Paste";
inline constexpr const char16_t* kTextBoxDelete = u"TextBox_Delete";
inline constexpr const char16_t* kTextBoxSelectAll = u"TextBox_SelectAll";

// How many characters of an input-method result of byteCount bytes (the
// answer of ImmGetCompositionStringW) a buffer of bufferChars characters
// takes, leaving room for its terminator; -1 for an error (negative) or
// an odd count.
int CompositionResultChars(long byteCount, int bufferChars);

class CxSkinTextBox : public CxSkinCtrl, public virtual IxSkinCtrl, public virtual IxSkinTextBox {
    DECLARE_DYNAMIC(CxSkinTextBox)
public:
    static constexpr int kDefaultMaxLength = 100;
    static constexpr Gdiplus::ARGB kDefaultSelectionColour = 0xFF96B5DA;
    static constexpr Gdiplus::ARGB kDefaultCaretColour = 0xFF000000;
    // What a password box shows for each character.
    static constexpr WCHAR kPasswordMask = u'\u25CF';
    // The input-method result buffer, and how many bytes are read into it.
    static constexpr int kCompositionChars = 256;
    static constexpr int kCompositionBytes = 256;

    CxSkinTextBox();
    // Leaves the tree, then stops the caret timer (waiting for a running
    // callback) before anything else goes.
    ~CxSkinTextBox() override;

    // ---- Skin object: sizes from the background picture, creates, lays
    // out, makes the font, brush and format, shows the hint, binds --------------
    BOOL Create() override;
    using CxSkinCtrl::Create;

    // ---- IxSkinTextBox ----------------------------------------------------------------
    void SetEditText(const std::u16string& text, BOOL redraw) override;
    std::u16string GetEditText() override { return m_text.GetText(); }
    BOOL SetBackgroundImage(const std::u16string& path) override;
    void SetReadOnly(BOOL readOnly) override;
    void SetNumberOnly(BOOL numberOnly) override;
    void SetNatural(BOOL natural) override;
    void SetPassword(BOOL password) override;
    void SetMaxLength(int length) override { m_nMaxLength = length; }
    void SetInputHintText(const std::u16string& hint) override { m_strHint = hint; }
    void SetSelectedBackColor(Gdiplus::ARGB colour) override { m_selectionColour = colour; }
    void SetCaretColor(Gdiplus::ARGB colour) override { m_caretColour = colour; }
    BOOL OnMenuCommand(const std::u16string& command) override;
    BOOL HasSelection() override { return m_nAnchor != m_nCaret ? TRUE : FALSE; }
    BOOL CanPaste() override;
    BOOL HasText() override;
    POINT GetMenuPosition() override { return m_menuPosition; }
    void SetClearText(BOOL clear) override { m_bClearOnFocus = clear; }

    // The control's own text (markup "Text") and the box's content have
    // the same names in the two interfaces.
    using CxSkinCtrl::GetText;
    using CxSkinCtrl::SetText;
    using IxSkinTextBox::GetText;
    using IxSkinTextBox::SetText;

    // ---- Element and control ------------------------------------------------------------
    void Draw(CDC* dc, const RECT* clip) override;
    BOOL Paint(CDC* dc, const RECT* clip) override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnRButtonDown(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnLButtonDblClk(UINT flags, POINT pt) override;
    void OnRButtonUp(UINT flags, POINT pt) override;
    LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam) override;
    // Keys reach the box through PreTranslateMessage; this passes them on
    // to the children only.
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override { CLayerWnd::OnKeyDown(key, repeat, flags); }
    // Keys, characters and input-method results; TRUE consumes them.
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnKillFocus(CLayerWnd* newFocus) override;
    // Takes the focus (a click empties a clear-on-focus box and a box that
    // shows its hint) and starts the caret.
    void SetFocus() override { GainFocus(FALSE); }
    // Looks unfocused (caret gone) while staying the dialog's focus element:
    // what the context menu does while it is open.
    void KillFocus() override;
    // A caret tick of the running timer.
    LRESULT OnPrivateMessage(UINT msg, LPARAM lParam, int reserved) override;

    // ---- Own virtual operations ------------------------------------------------------------
    virtual BOOL HandleKeyDown(const MSG* msg);
    virtual void HandleMouse(UINT message, POINT pt);
    virtual BOOL HandleChar(const MSG* msg);
    virtual void UpdateLayout();
    virtual BOOL IsVisibleAndEnabled();
    // Caret shown, blink phase restarted.
    virtual void ResetBlink();

    // ---- State, for the owner and tests --------------------------------------------------
    int GetCaret() const { return m_nCaret; }
    int GetAnchor() const { return m_nAnchor; }
    int GetFirstVisible() const { return m_nFirstVisible; }
    BOOL IsFocused() const { return m_bFocused; }
    BOOL IsHintShown() const { return m_bHintFontActive; }
    BOOL IsCaretShown() const { return m_bCaretShown; }
    BOOL IsCaretTimerRunning() const { return m_caretTimer.IsRunning(); }
    BOOL IsPassword() const { return m_bPassword; }
    const Gdiplus::Font* GetTextFont() const { return m_pFont.get(); }
    const RECT& GetTextRect() const { return m_textRect; }
    // What the box shows: the text, or a mask character for each of a
    // password's characters (the hint shows as it is).
    std::u16string DisplayText() const;
    // x of the caret before character index, in the box's coordinates.
    float CaretX(int index);
    // The character at x (box coordinates): its index, and whether x lies
    // in its right half.
    int IndexFromX(float x, BOOL* trailing);

private:
    void GainFocus(BOOL fromMenu);
    // A mouse event on an editable box: the cursor, HandleMouse between a
    // stopped and a restarted caret, and a redraw.
    void MouseStep(UINT message, POINT pt);
    void SetCaret(int index);
    void Collapse();
    void DeleteSelection();
    // Whether every character passes the number rules.
    BOOL PassesRules(const std::u16string& text) const;
    BOOL MakeFont(BOOL italic);
    void Copy();
    BOOL Paste();
    BOOL CanCopy() const;
    void OnEnter();
    void RequestContextMenu(POINT at);
    BOOL HandleComposition(const MSG* msg);
    void StartCaretTimer();
    void StopCaretTimer();
    double Now() const;
    // The text box's string format with the alignment asked for.
    void SetFormatAlignment(int align);
    // The measured box of text in the text rectangle, or from its left edge
    // without a bound on the right, with the format as it is.
    Gdiplus::RectF Measure(Gdiplus::Graphics& graphics, const std::u16string& text, BOOL bounded) const;

    CTextBuffer m_text;
    int m_nCaret = 0;
    int m_nAnchor = 0;
    int m_nFirstVisible = 0;
    std::u16string m_strHint;
    BOOL m_bHintFontActive = FALSE;
    BOOL m_bReadOnly = FALSE;
    BOOL m_bCaretSuppressed = FALSE;
    BOOL m_bNumberOnly = FALSE;
    BOOL m_bNatural = FALSE;
    BOOL m_bPassword = FALSE;
    int m_nMaxLength = kDefaultMaxLength;
    BOOL m_bClearOnFocus = FALSE;
    int m_nBorderInset = 2;
    int m_nInnerInset = 1;
    RECT m_textRect{};
    // The whole text is at least as wide as the text rectangle: it is laid
    // out from the left whatever the alignment, and scrolls.
    BOOL m_bOverflow = FALSE;
    Gdiplus::ARGB m_selectionColour = kDefaultSelectionColour;
    Gdiplus::ARGB m_caretColour = kDefaultCaretColour;
    BOOL m_bFocused = FALSE;
    BOOL m_bSelecting = FALSE;
    BOOL m_bKeepSelection = FALSE;
    BOOL m_bCaretShown = TRUE;
    double m_blinkPeriod = 0;
    double m_lastToggle = 0;
    UINT m_nBlinkInterval = 0;
    CElementTimer m_caretTimer;
    POINT m_menuPosition{0, 0};
    std::unique_ptr<Gdiplus::Font> m_pFont;
    std::unique_ptr<Gdiplus::SolidBrush> m_pTextBrush;
    std::unique_ptr<Gdiplus::StringFormat> m_pFormat;
    std::unique_ptr<Gdiplus::Bitmap> m_pBackground;
    // A memory DC of the box's own that every measure runs on.
    CDC m_measureDC;
    IxSkinTextBoxListener* m_pListener = nullptr;
    CRITICAL_SECTION m_textLock;
};
