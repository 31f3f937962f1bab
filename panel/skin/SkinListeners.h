// The listener interfaces through which skinned controls report what the
// user did. Every page handler implements all of them (IHandler, Handler.h);
// a control calls the handler found above it (CxSkinObject::FindHandler).
// Names are the control's markup "Name", fetched anew for every call.
#pragma once

#include "base/wintypes.h"

#include <string>

// Container panel: the wheel scrolled it.
class IxSkinPanelListener {
public:
    virtual void OnScroll(BOOL vertical, int position) = 0;

protected:
    ~IxSkinPanelListener() = default;
};

// Image buttons, check boxes, radio buttons and repeat buttons. Each answers
// TRUE when the handler took the name.
class IxSkinButtonListener {
public:
    // Left release inside the armed button; each auto-repeat step.
    virtual BOOL OnClick(const std::u16string& name) = 0;
    // Right release inside the button.
    virtual BOOL OnRightClick(const std::u16string& name) = 0;
    // Left double click inside the button.
    virtual BOOL OnDoubleClick(const std::u16string& name) = 0;

protected:
    ~IxSkinButtonListener() = default;
};

// Combo box: the user picked the item at index.
class IxSkinComboBoxListener {
public:
    virtual void OnSelectionChanged(const std::u16string& name, int index) = 0;

protected:
    ~IxSkinComboBoxListener() = default;
};

// Text box.
class IxSkinTextBoxListener {
public:
    // Enter pressed while the box has the focus; TRUE accepts the text.
    virtual BOOL OnTextEnter(const std::u16string& name, const std::u16string& text) = 0;
    // Right release in the box, or the Applications key.
    virtual void OnContextMenu(const std::u16string& name) = 0;
    // A tick of the caret timer, on the timer's thread.
    virtual void OnCaretTimer(const std::u16string& name) = 0;
    // The box lost the keyboard focus to another element.
    virtual BOOL OnTextKillFocus(const std::u16string& name, const std::u16string& text) = 0;

protected:
    ~IxSkinTextBoxListener() = default;
};

// Popup menu.
class IxSkinMenuListener {
public:
    // Every time the menu window is shown or hidden.
    virtual void OnMenuShown(const std::u16string& menuName, BOOL shown) = 0;
    // Every time the menu hides, right after OnMenuShown(..., FALSE): the
    // chosen item, or 0 and an empty name when it closed without a choice.
    virtual void OnMenuCommand(const std::u16string& menuName, int itemId, const std::u16string& itemName) = 0;

protected:
    ~IxSkinMenuListener() = default;
};

// Virtual speaker panel (angles in radians, distances in panel radii). The
// panel relies on no result. The last two arrive on the panel's rotation
// thread during an automatic rotation, with no lock of the panel held.
class IPanelVirtualSpeakerListener {
public:
    // A speaker was dragged in free mode; redraw is 1.
    virtual int OnSpeakerMoved(int index, float angle, float distance, int redraw) = 0;
    // All eight angles changed (rotate drag, auto-rotate step); redraw is 0.
    virtual int OnSpeakersChanged(const float* angles, int redraw) = 0;
    // After each auto-rotate step, on the panel's worker thread.
    virtual void OnRotateTick() = 0;

protected:
    ~IPanelVirtualSpeakerListener() = default;
};

// Slider: value in display units; final is FALSE while a drag runs.
class IxSkinSliderListener {
public:
    virtual void OnSliderChanged(const std::u16string& name, float value, BOOL final) = 0;

protected:
    ~IxSkinSliderListener() = default;
};

// Speaker-test player: a test tone on a channel code started or ended.
class ISoundPlayListener {
public:
    virtual void OnTestToneStarted(int channel) = 0;
    virtual void OnTestToneFinished(int channel) = 0;

protected:
    ~ISoundPlayListener() = default;
};
