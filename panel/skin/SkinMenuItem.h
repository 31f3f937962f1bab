// CxSkinMenuItem and IxSkinMenuItem: one entry of a popup menu. Not an
// element of the tree: a record that its menu lays out, measures, hit-tests
// and tells to draw itself into the menu's surface. It has a caption, a
// left title column (where the check mark goes), a content picture, an
// optional submenu (owned), and two looks, normal and over (state 0 and 1),
// each with its font, colours and pictures.
//
// Flags: kSeparatorItem, kCheckedItem, kDisabledItem and kGreyedItem (which
// counts as disabled). A separator draws only its picture and is as high
// as that picture (0 without one). With effect kLightEffect the highlighted
// item glows; the menu deepens the glow over the frames of its hover
// animation (DrawLightEffect once per frame).
#pragma once

#include "mfc/Dc.h"
#include "skin/SkinObject.h"
#include "win32/gdiplus.h"

#include <memory>
#include <string>

class CWnd;
class CxSkinMenu;

inline constexpr int kGreyedItem = 0x1;
inline constexpr int kDisabledItem = 0x2;
inline constexpr int kCheckedItem = 0x8;
inline constexpr int kSeparatorItem = 0x800;

// Highlight kinds ("Effect" in markup). A picture highlight is never set
// by anything, so it draws nothing.
inline constexpr int kNoEffect = 0;
inline constexpr int kPictureEffect = 1;
inline constexpr int kOutlineEffect = 2;
inline constexpr int kLightEffect = 3;

// The two looks of an item.
inline constexpr int kNormalState = 0;
inline constexpr int kOverState = 1;

class IxSkinMenuItem {
public:
    virtual void SetFlags(int flags) = 0;
    virtual void SetName(const std::u16string& name) = 0;
    virtual void SetText(const std::u16string& text) = 0;
    virtual void SetHeight(int height) = 0;
    virtual void SetTitleWidth(int width) = 0;
    // The highlight starts after the title column.
    virtual void SetSkipTitleDrawing(BOOL skip) = 0;
    virtual void SetDrawTextContent(BOOL draw) = 0;
    virtual void SetEffect(int effect) = 0;
    // state: kNormalState or kOverState (any other value changes nothing).
    virtual void SetBackgroundColor(int state, Gdiplus::ARGB colour) = 0;
    virtual void SetTextColor(int state, Gdiplus::ARGB colour) = 0;
    virtual void SetFontName(int state, const std::u16string& name) = 0;
    virtual void SetFontBold(int state, BOOL bold) = 0;
    // Points.
    virtual void SetFontHeight(int state, int height) = 0;
    // An empty path does nothing; a picture that does not load throws.
    virtual void SetItemContentImage(int state, std::u16string path) = 0;
    virtual void SetItemBackgroundImage(int state, std::u16string path) = 0;
    virtual void SetIconImage(std::u16string path) = 0;
    virtual void SetCheckImage(std::u16string path) = 0;
    virtual void SetSubMenuImage(std::u16string path) = 0;
    virtual void SetSeparatorImage(std::u16string path) = 0;
    // Takes the submenu, which then reports to the handler of this item's
    // menu. Refused (the caller keeps it) while the item is in no menu.
    virtual void SetSubMenu(CxSkinMenu* subMenu) = 0;
    // Preferred width: caption, title column and content picture; on the
    // desktop's device context when wnd is null.
    virtual int MeasureWidth(CWnd* wnd) = 0;
    virtual void Draw(CDC* dc, BOOL highlighted) = 0;
    virtual void SetBounds(POINT position, SIZE size) = 0;
    virtual int GetHeight() = 0;
    virtual void GetRect(RECT* out) = 0;
    virtual std::u16string GetToolTipText() = 0;
    // 0 for a plain separator.
    virtual int GetId() = 0;
    virtual std::u16string GetName() = 0;
    virtual CxSkinMenu* GetSubMenu() = 0;
    // Enabled, not a separator, with height, and pt inside the bounds.
    virtual BOOL IsClickable(POINT pt) = 0;
    // The same test; the answer becomes the hover mark.
    virtual BOOL TrackHover(POINT pt) = 0;
    // The caption did not fit at the last draw.
    virtual BOOL HasToolTip() = 0;
    virtual void DrawLightEffect(CDC* dc) = 0;
    virtual void SetLightColor(Gdiplus::ARGB colour) = 0;

protected:
    ~IxSkinMenuItem() = default;
};

class CxSkinMenuItem : public CxSkinObject, public IxSkinMenuItem {
public:
    CxSkinMenuItem();
    // Destroys and deletes the submenu.
    ~CxSkinMenuItem() override;

    // ---- Skin object: nothing to create, no parent ------------------------------------
    BOOL Create() override { return TRUE; }
    std::u16string GetType() override { return u"SkinMenuItem"; }
    void SetId(int id) override { m_nId = id; }
    void SetParent(IxSkinObject*) override {}
    // The menu the item belongs to (AddItem sets it).
    virtual void SetOwnerMenu(CxSkinObject* owner) { m_pOwner = owner; }

    // ---- IxSkinMenuItem -------------------------------------------------------------------
    void SetFlags(int flags) override { m_nFlags = flags; }
    void SetName(const std::u16string& name) override { m_strName = name; }
    void SetText(const std::u16string& text) override { m_strText = text; }
    void SetHeight(int height) override { m_nHeight = height; }
    void SetTitleWidth(int width) override { m_nTitleWidth = width; }
    void SetSkipTitleDrawing(BOOL skip) override { m_bSkipTitle = skip; }
    void SetDrawTextContent(BOOL draw) override { m_bDrawText = draw; }
    void SetEffect(int effect) override { m_nEffect = effect; }
    void SetBackgroundColor(int state, Gdiplus::ARGB colour) override;
    void SetTextColor(int state, Gdiplus::ARGB colour) override;
    void SetFontName(int state, const std::u16string& name) override;
    void SetFontBold(int state, BOOL bold) override;
    void SetFontHeight(int state, int height) override;
    void SetItemContentImage(int state, std::u16string path) override;
    void SetItemBackgroundImage(int state, std::u16string path) override;
    void SetIconImage(std::u16string path) override { LoadImage(m_pIcon, path, kPictureFailed); }
    void SetCheckImage(std::u16string path) override { LoadImage(m_pCheck, path, kPictureFailed); }
    void SetSubMenuImage(std::u16string path) override { LoadImage(m_pArrow, path, kPictureFailed); }
    void SetSeparatorImage(std::u16string path) override { LoadImage(m_pSeparator, path, kPictureFailed); }
    void SetSubMenu(CxSkinMenu* subMenu) override;
    int MeasureWidth(CWnd* wnd) override;
    void Draw(CDC* dc, BOOL highlighted) override;
    void SetBounds(POINT position, SIZE size) override;
    int GetHeight() override;
    void GetRect(RECT* out) override;
    std::u16string GetToolTipText() override;
    int GetId() override;
    std::u16string GetName() override { return m_strName; }
    CxSkinMenu* GetSubMenu() override { return m_pSubMenu; }
    BOOL IsClickable(POINT pt) override;
    BOOL TrackHover(POINT pt) override;
    BOOL HasToolTip() override { return m_bTruncated; }
    void DrawLightEffect(CDC* dc) override;
    void SetLightColor(Gdiplus::ARGB colour) override { m_lightColour = colour; }

    // ---- State, for the menu and for tests --------------------------------------------------
    int GetFlags() const { return m_nFlags; }
    const std::u16string& GetText() const { return m_strText; }
    int GetTitleWidth() const { return m_nTitleWidth; }
    int GetEffect() const { return m_nEffect; }
    BOOL IsHoverMarked() const { return m_bHover; }
    CxSkinObject* GetOwnerMenu() const { return m_pOwner; }
    Gdiplus::Bitmap* GetIconImage() const { return m_pIcon.get(); }
    Gdiplus::Bitmap* GetCheckImage() const { return m_pCheck.get(); }
    Gdiplus::Bitmap* GetContentImage(int state) const;
    // Menu flags tell a disabled item (greyed counts).
    BOOL IsDisabled() const { return (m_nFlags & (kDisabledItem | kGreyedItem)) != 0; }

private:
    struct Look {
        std::u16string fontName;
        BOOL bold = FALSE;
        int fontHeight = 10;
        Gdiplus::ARGB textColour = 0xFF000000;
        Gdiplus::ARGB backgroundColour = 0xFF000000;
        std::unique_ptr<Gdiplus::Bitmap> content;
        std::unique_ptr<Gdiplus::Bitmap> background;
        std::unique_ptr<Gdiplus::Font> font;  // made from the three above
    };

    // The look of a state; null for any other value.
    Look* LookOf(int state);
    // The look's font, made when it is missing (or anew with remake).
    const Gdiplus::Font* FontOf(Look& look, bool remake = false);
    // Loads path into picture (an empty path does nothing); throws message
    // (the path for %s) when nothing loads, leaving the slot empty.
    static void LoadImage(std::unique_ptr<Gdiplus::Bitmap>& picture, const std::u16string& path,
                          const char16_t* message);
    static constexpr const char16_t* kPictureFailed = u"LoadImage: failed to load %s";
    // The content picture the item shows now (over when highlighted and set).
    Gdiplus::Bitmap* ShownContent();
    void DrawLight(Gdiplus::Graphics& graphics);

    int m_nFlags = 0;
    int m_nId = 0;
    std::u16string m_strName;
    std::u16string m_strText;
    POINT m_position{0, 0};
    SIZE m_size{0, 0};
    int m_nHeight = 24;
    int m_nTitleWidth = 24;
    BOOL m_bSkipTitle = FALSE;
    BOOL m_bDrawText = TRUE;
    int m_nEffect = kNoEffect;
    Gdiplus::ARGB m_lightColour = 0x3C288CF0;
    Look m_looks[2];
    std::unique_ptr<Gdiplus::Bitmap> m_pSeparator;
    std::unique_ptr<Gdiplus::Bitmap> m_pIcon;  // kept; no state draws it
    std::unique_ptr<Gdiplus::Bitmap> m_pCheck;
    std::unique_ptr<Gdiplus::Bitmap> m_pArrow;
    CxSkinMenu* m_pSubMenu = nullptr;
    CxSkinObject* m_pOwner = nullptr;
    BOOL m_bHover = FALSE;
    BOOL m_bTruncated = FALSE;
};
