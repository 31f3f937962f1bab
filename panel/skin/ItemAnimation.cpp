#include "skin/ItemAnimation.h"

#include "skin/LayerWnd.h"

#include <algorithm>

using namespace Gdiplus;

namespace {

// Frame times from here on hide a hiding element.
constexpr float kHideAfter = 0.99f;
constexpr int kZoomFrames = 7;
constexpr int kFadeFrames = 20;

struct FrameParameters {
    // Before any style was selected a run has one frame, so an unstyled
    // hide still ends with the element hidden.
    int frameCount = 1;
    CItemAnimation::KeyframeBuilder builder = nullptr;
    CItemAnimation::FrameCallback callback = nullptr;
};

FrameParameters& Frames()
{
    static FrameParameters frames;
    return frames;
}

// Style 1: the element's scale grows from 0 (or shrinks from 1) about its
// centre; the last keyframes give back its size and place.
void BuildZoomKeyframes(CItemAnimation* animation, int mode)
{
    const ItemAnimationTracks& tracks = animation->Tracks();
    if (tracks.element == nullptr)
        return;
    RECT client;
    tracks.element->GetClientRect(&client);
    const float w = static_cast<float>(client.right), h = static_cast<float>(client.bottom);
    const float x0 = tracks.basePosition[0], y0 = tracks.basePosition[1];
    const int n = CItemAnimation::GetFrameCount();
    for (int i = 0; i <= n - 2; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        const float c = mode == CItemAnimation::kModeHide ? 1 - t : t;
        const float xy[2] = {(w - w * c) * 0.5f + x0, (h - h * c) * 0.5f + y0};
        animation->setScaleAt(t, c, c);
        animation->setPosAt(t, xy);
        if (mode == CItemAnimation::kModeHide && i == n - 2) {
            animation->setScaleAt(kHideAfter, c, c);
            animation->setPosAt(kHideAfter, xy);
        }
    }
    const float base[2] = {x0, y0};
    animation->setScaleAt(1, 1, 1);
    animation->setPosAt(1, base);
}

// Style 2: the ratio climbs from 0 to 100 (or falls from 100) and ends at
// 100; the frame callback turns it into the element's level.
void BuildFadeKeyframes(CItemAnimation* animation, int mode)
{
    const int n = CItemAnimation::GetFrameCount();
    for (int i = 0; i <= n - 2; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        const int ratio = mode == CItemAnimation::kModeHide ? 100 - 100 * i / n : 100 * i / n;
        animation->setRatioAt(t, ratio);
        if (mode == CItemAnimation::kModeHide && i == n - 2)
            animation->setRatioAt(kHideAfter, ratio);
    }
    animation->setRatioAt(1, 100);
}

void SetFadeLevel(int, int, CLayerWnd* element, float, int ratio)
{
    if (element != nullptr)
        element->SetAnimLevel(100 - ratio);
}

}  // namespace

// ---- Tracks ---------------------------------------------------------------------

void KeyframeTrack::Add(float time, float value)
{
    if (!(time >= 0 && time <= 1))
        return;
    for (Keyframe& key : m_keys)
        if (key.time == time) {
            key.value = value;
            return;
        }
    m_keys.push_back(Keyframe{time, value});
    std::stable_sort(m_keys.begin(), m_keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

float KeyframeTrack::ValueAt(float t, float fallback) const
{
    if (m_keys.empty())
        return fallback;
    t = std::clamp(t, 0.0f, 1.0f);
    if (t == 1)
        return m_keys.back().value;
    Keyframe lower{0, fallback};
    Keyframe upper{1, m_keys.back().value};
    for (const Keyframe& key : m_keys) {
        if (key.time <= t) {
            lower = key;
        } else {
            upper = key;
            break;
        }
    }
    if (upper.time <= lower.time)
        return lower.value;
    return lower.value + (upper.value - lower.value) * ((t - lower.time) / (upper.time - lower.time));
}

// ---- Animation ------------------------------------------------------------------------

CItemAnimation::CItemAnimation() { m_tracks.owner = this; }

CItemAnimation::~CItemAnimation() = default;

void CItemAnimation::OnFrameBegin(float) {}
void CItemAnimation::OnFrameEnd(float) {}

void CItemAnimation::AttachElement(CLayerWnd* element)
{
    m_tracks.element = element;
    if (element != nullptr) {
        const POINT at = element->GetPosition();
        m_tracks.basePosition[0] = static_cast<float>(at.x);
        m_tracks.basePosition[1] = static_cast<float>(at.y);
    }
}

void CItemAnimation::setPosAt(float t, const float xy[2])
{
    m_tracks.positionX.Add(t, xy[0]);
    m_tracks.positionY.Add(t, xy[1]);
}

void CItemAnimation::setScaleAt(float t, float sx, float sy)
{
    m_tracks.scaleX.Add(t, sx);
    m_tracks.scaleY.Add(t, sy);
}

void CItemAnimation::setRatioAt(float t, int ratio) { m_tracks.ratio.Add(t, static_cast<float>(ratio)); }

void CItemAnimation::Apply(float t)
{
    if (!(t >= 0 && t <= 1))
        return;
    OnFrameBegin(t);
    m_tracks.current = t;
    ItemAnimationTracks& k = m_tracks;
    if (CLayerWnd* element = k.element) {
        if (m_nMode == kModeHide && t > kHideAfter)
            element->SetVisible(FALSE, FALSE);
        else if (m_nStyle != kStyleNone && !element->IsVisible())
            element->SetVisible(TRUE, FALSE);

        if (!k.positionX.IsEmpty() || !k.positionY.IsEmpty())
            element->MoveTo(static_cast<int>(k.positionX.ValueAt(t, k.basePosition[0])),
                            static_cast<int>(k.positionY.ValueAt(t, k.basePosition[1])));

        if (!k.rotation.IsEmpty() || !k.scaleY.IsEmpty() || !k.scaleX.IsEmpty() || !k.shearY.IsEmpty() ||
            !k.shearX.IsEmpty() || !k.offsetX.IsEmpty() || !k.offsetY.IsEmpty()) {
            m_frameMatrix.Reset();
            if (!k.rotation.IsEmpty())
                m_frameMatrix.Rotate(k.rotation.ValueAt(t, 0), MatrixOrderPrepend);
            if (!k.scaleY.IsEmpty())
                m_frameMatrix.Scale(k.scaleX.ValueAt(t, 1), k.scaleY.ValueAt(t, 1), MatrixOrderPrepend);
            if (!k.shearY.IsEmpty()) {
                m_frameMatrix.Scale(-1, 1, MatrixOrderPrepend);
                m_frameMatrix.Shear(k.shearX.ValueAt(t, 0), k.shearY.ValueAt(t, 0), MatrixOrderPrepend);
            }
            if (!k.offsetX.IsEmpty())
                m_frameMatrix.Translate(k.offsetX.ValueAt(t, 0), k.offsetY.ValueAt(t, 0), MatrixOrderPrepend);
            m_frameMatrix.Multiply(&k.baseMatrix, MatrixOrderPrepend);
            element->SetAnimMatrix(&m_frameMatrix);
        }

        if (!k.ratio.IsEmpty() && Frames().callback != nullptr)
            Frames().callback(m_nMode, m_nStyle, element, t, static_cast<int>(k.ratio.ValueAt(t, 0)));

        element->Redraw(FALSE);
    }
    OnFrameEnd(t);
}

// ---- Frame parameters -------------------------------------------------------------------

void CItemAnimation::SelectStyle(int, int style)
{
    FrameParameters& frames = Frames();
    frames.builder = nullptr;
    frames.callback = nullptr;
    if (style == kStyleZoom) {
        frames.frameCount = kZoomFrames;
        frames.builder = &BuildZoomKeyframes;
    } else if (style == kStyleFade) {
        frames.frameCount = kFadeFrames;
        frames.builder = &BuildFadeKeyframes;
        frames.callback = &SetFadeLevel;
    }
}

void CItemAnimation::BuildKeyframes(CItemAnimation* animation, int mode, int)
{
    if (animation != nullptr && Frames().builder != nullptr)
        Frames().builder(animation, mode);
}

int CItemAnimation::GetFrameCount() { return Frames().frameCount; }
