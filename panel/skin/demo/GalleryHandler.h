// The gallery's page handler: what the buttons and the menu of its
// controls column do, and what it heard since it was last asked.
#pragma once

#include "skin/Handler.h"

#include <string>
#include <vector>

class CxSkinButton;
class CxSkinComboBox;
class CxSkinMenu;
class CxSkinShape;
class CxSkinSlider;
class CxSkinStatic;
class CxSkinTextBox;

class CGalleryHandler : public IHandler {
public:
    // ---- What the gallery's controls report --------------------------------------------
    BOOL OnClick(const std::u16string& name) override;
    void OnMenuShown(const std::u16string& menu, BOOL shown) override;
    void OnMenuCommand(const std::u16string& menu, int id, const std::u16string& item) override;
    // The slider moves its gradient bar's highlight.
    void OnSliderChanged(const std::u16string& name, float value, BOOL final) override;
    void OnSelectionChanged(const std::u16string& name, int index) override;
    BOOL OnTextEnter(const std::u16string& name, const std::u16string& text) override;
    // Each blink redraws the box, which flips its caret.
    void OnCaretTimer(const std::u16string& name) override;
    BOOL OnTextKillFocus(const std::u16string& name, const std::u16string& text) override;

    // ---- The rest of a handler: nothing to do ----------------------------------------------
    void OnScroll(BOOL, int) override {}
    BOOL OnRightClick(const std::u16string&) override { return FALSE; }
    BOOL OnDoubleClick(const std::u16string&) override { return FALSE; }
    void OnContextMenu(const std::u16string&) override {}
    // The room: a free drag is heard; the other two arrive on the room's
    // rotation thread too, so they only have the room redrawn by the
    // window's own thread (roomRedraw posted to the room's window).
    int OnSpeakerMoved(int index, float angle, float distance, int redraw) override;
    int OnSpeakersChanged(const float*, int) override { return 1; }
    void OnRotateTick() override;
    void OnTestToneStarted(int) override {}
    void OnTestToneFinished(int) override {}
    std::u16string GetName() override { return u"GalleryHandler"; }
    void Refresh() override {}
    void OnDeviceValueChanged(DeviceRecord*, int) override {}
    void SetWindow(CLayerWnd*) override {}
    void Deactivate() override {}
    BOOL IsPersistent() override { return FALSE; }
    void Release() override { delete this; }
    BOOL PollChanged() override { return FALSE; }
    BOOL IsElementVisible(const std::u16string&) override { return TRUE; }
    BOOL IsElementEnabled(const std::u16string&) override { return TRUE; }

    // The controls it drives (not owned).
    CxSkinStatic* level = nullptr;
    CxSkinButton* output = nullptr;
    CxSkinMenu* menu = nullptr;
    CLayerWnd* room = nullptr;
    UINT roomRedraw = 0;
    CxSkinSlider* volume = nullptr;
    CxSkinShape* glow = nullptr;
    CxSkinComboBox* environment = nullptr;
    CxSkinTextBox* profile = nullptr;
    int levelValue = 10;
    // "click NAME", "menu NAME shown|hidden", "command MENU ID ITEM",
    // "slider NAME VALUE [final]", "select NAME INDEX", "enter NAME TEXT",
    // "left NAME TEXT".
    std::vector<std::string> heard;
};
