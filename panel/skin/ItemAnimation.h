// CItemAnimation: a keyframe animation of one element, played by
// CLayerWnd::PlayShowAnimation to show or hide a panel. Ten tracks of
// (time, value) keyframes are evaluated at a frame time between 0 and 1 and
// applied to the element as a position, a frame matrix (its animMatrix,
// which the control's drawing uses as its world transform) and, through a
// frame callback, an opacity level (its animLevel).
//
// Two styles build their keyframes here: the zoom (1) grows the element
// from its centre, or shrinks it there, in 7 frames; the fade (2) takes it
// from almost transparent to opaque, or back, in 20. The frame parameters
// (frame count, keyframe builder, frame callback) are process-wide, as only
// one animation runs at a time, on the user-interface thread.
#pragma once

#include "win32/gdiplus.h"

#include <vector>

class CLayerWnd;
class CItemAnimation;

struct Keyframe {
    float time;
    float value;
};

// Keyframes sorted by ascending time, each time at most once.
class KeyframeTrack {
public:
    // A time outside 0..1 is ignored; a keyframe at a time the track has
    // already replaces that keyframe's value.
    void Add(float time, float value);
    // The value at t (clamped to 0..1): fallback for an empty track; the
    // last value at 1; otherwise linear between the last keyframe at or
    // before t, or (0, fallback) before the first, and the first keyframe
    // after t, or (1, last value) after the last.
    float ValueAt(float t, float fallback) const;
    bool IsEmpty() const { return m_keys.empty(); }
    const std::vector<Keyframe>& Keyframes() const { return m_keys; }

private:
    std::vector<Keyframe> m_keys;
};

struct ItemAnimationTracks {
    CItemAnimation* owner = nullptr;
    CLayerWnd* element = nullptr;
    // The element's top-left in its parent when it was attached.
    float basePosition[2] = {0, 0};
    Gdiplus::Matrix baseMatrix;
    // The last frame time applied.
    float current = 0;
    KeyframeTrack positionX, positionY, rotation, scaleY, scaleX, shearY, shearX, offsetX, offsetY, ratio;
};

class CItemAnimation {
public:
    static constexpr int kModeShow = 0;
    static constexpr int kModeHide = 1;
    static constexpr int kStyleNone = 0;
    static constexpr int kStyleZoom = 1;
    static constexpr int kStyleFade = 2;
    // The style of a new animation until it is given one.
    static constexpr int kStyleUnset = 1000;

    // Process-wide frame parameters.
    using KeyframeBuilder = void (*)(CItemAnimation* animation, int mode);
    using FrameCallback = void (*)(int mode, int style, CLayerWnd* element, float t, int ratio);

    CItemAnimation();
    virtual ~CItemAnimation();
    CItemAnimation(const CItemAnimation&) = delete;
    CItemAnimation& operator=(const CItemAnimation&) = delete;

    // Around every Apply; they do nothing here.
    virtual void OnFrameBegin(float t);
    virtual void OnFrameEnd(float t);

    // The element and its current top-left as the base position.
    void AttachElement(CLayerWnd* element);
    void SetStyle(int style) { m_nStyle = style; }
    int GetStyle() const { return m_nStyle; }
    void SetMode(int mode) { m_nMode = mode; }
    int GetMode() const { return m_nMode; }

    void setPosAt(float t, const float xy[2]);
    void setScaleAt(float t, float sx, float sy);
    void setRatioAt(float t, int ratio);

    // Applies the tracks at t to the element (t outside 0..1 is ignored):
    // visibility, position, frame matrix, the frame callback with the
    // ratio, then the element's redraw.
    void Apply(float t);

    ItemAnimationTracks& Tracks() { return m_tracks; }
    const Gdiplus::Matrix* GetFrameMatrix() const { return &m_frameMatrix; }

    // Clears both functions; style 1: 7 frames and the zoom keyframes;
    // style 2: 20 frames, the fade keyframes and a callback that sets the
    // element's animLevel to 100 - ratio. Any other style keeps the frame
    // count and sets no function.
    static void SelectStyle(int mode, int style);
    // Calls the keyframe builder, when one is selected.
    static void BuildKeyframes(CItemAnimation* animation, int mode, int style);
    static int GetFrameCount();

private:
    ItemAnimationTracks m_tracks;
    int m_nMode = kModeShow;
    int m_nStyle = kStyleUnset;
    Gdiplus::Matrix m_frameMatrix;
};
