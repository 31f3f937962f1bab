// The image button's paint: which state picture, content picture and
// caption colour the current state shows, and where each is drawn.
#include "skin/ControlCaption.h"
#include "skin/SkinButton.h"
#include "skin/SkinDraw.h"

using namespace Gdiplus;

namespace {

// Where the content picture sits with alignment 1, and the gap between it
// and the caption.
constexpr int kContentLeftInset = 3;
constexpr int kContentCaptionGap = 5;
// The caption's inset from the left and right edges.
constexpr int kCaptionInset = 2;

}  // namespace

CxSkinButton::Look CxSkinButton::CurrentLook() const
{
    const auto image = [this](ButtonImage slot) { return GetImage(slot); };
    const BOOL selected = m_nSelected != 0;
    Bitmap* base = image(ButtonImage::Normal);
    if (selected && image(ButtonImage::SelectedNormal) != nullptr)
        base = image(ButtonImage::SelectedNormal);
    Look look;
    look.picture = base;
    if (IsEnabled(TRUE)) {
        if (m_bOver) {
            Bitmap* over = image(ButtonImage::Over);
            if (selected && image(ButtonImage::SelectedOver) != nullptr)
                look.picture = image(ButtonImage::SelectedOver);
            else if (over != nullptr)
                look.picture = over;
            look.content = image(ButtonImage::ContentOver);
        }
        if (look.content == nullptr)
            look.content = image(ButtonImage::ContentNormal);
        look.captionColour = GetForeground();
    } else {
        Bitmap* disabled = image(selected ? ButtonImage::SelectedDisabled : ButtonImage::Disabled);
        look.picture = disabled != nullptr ? disabled : base;
        look.faded = disabled == nullptr;
        look.content = image(ButtonImage::ContentDisabled);
        if (look.content == nullptr)
            look.content = image(ButtonImage::ContentNormal);
        look.captionColour = GetDisabledForeground();
    }
    // A set down picture stands in for the normal one in every state that
    // would show the normal picture (the pressed flag chooses nothing).
    if (look.picture != nullptr && look.picture == image(ButtonImage::Normal) && image(ButtonImage::Down) != nullptr)
        look.picture = image(ButtonImage::Down);
    return look;
}

void CxSkinButton::Draw(CDC* dc, const RECT*)
{
    if (dc == nullptr)
        return;
    Graphics graphics(dc->GetSafeHdc());
    ApplyTransform(&graphics);
    RECT client;
    GetClientRect(&client);
    const int width = client.right - client.left, height = client.bottom - client.top;
    const Look look = CurrentLook();
    DrawImageThreeSlice(&graphics, look.picture, &client, GetTransparency(), look.faded, m_bThreeSlice, kSliceCap,
                        kSliceCap);
    if (look.content != nullptr) {
        const int w = static_cast<int>(look.content->GetWidth()), h = static_cast<int>(look.content->GetHeight());
        const int x = m_nContentAlign == 1 ? client.left + kContentLeftInset : client.left + (width - w) / 2;
        const int y = client.top + (height - h + 1) / 2;
        graphics.DrawImage(look.content, x, y, w, h);
    }
    if (!GetText().empty()) {
        RECT caption{kCaptionInset, 0, width - kCaptionInset, height};
        if (const Bitmap* content = GetImage(ButtonImage::ContentNormal); m_nContentAlign == 1 && content != nullptr)
            caption.left += static_cast<LONG>(content->GetWidth()) + kContentCaptionGap;
        DrawControlCaption(&graphics, *this, GetText(), caption, look.captionColour, 0, nullptr);
    }
    ResetTransform(&graphics);
}

BOOL CxSkinButton::Paint(CDC* dc, const RECT* clip)
{
    Draw(dc, clip);
    return TRUE;
}
