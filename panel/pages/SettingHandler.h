// CSettingHandler: what the settings pages of the render endpoints share:
// the output terminal list, the channel copy and speaker swaps, and the
// speaker test (a test button and one picture per speaker). Its three
// pages (SettingHandlers.h) add the channel layout of their endpoint.
//
// The speaker test takes a click of the test button or a picture only
// more than 500 ms after the last one it took; while a tone plays the
// pictures ignore the mouse.
#pragma once

#include "pages/SpeakerTestPageHandler.h"

#include "base/wintypes.h"

#include <span>
#include <vector>

class CxSkinComboBox;

// The output terminals a device may offer: the list's text, the bit of
// the device's terminal mask, the terminal value written.
struct OutputTerminalRow {
    const char16_t* displayName;
    LONG maskBit;
    LONG terminal;
};
// "Speaker" 1/1, "HeadPhone" 2/2, "SPDIF Out" 4/3.
extern const std::span<const OutputTerminalRow> OutputTerminalTable;

class ISettingHandler {
public:
    virtual void SetChannelCount(int count) = 0;
    // Each flips its switch; switched on, channel copy turns the matrix
    // decoders off. A refused write puts the button back.
    virtual void ToggleChannelCopy() = 0;
    virtual void ToggleSwapLfeCenter() = 0;
    virtual void ToggleSwapSideBack() = 0;

protected:
    ~ISettingHandler() = default;
};

class CSettingHandler : public CSpeakerTestPageHandler, public ISettingHandler {
public:
    // The defaults of the feature "Setting" on a device without a channel count.
    static void InitDefaults(int endpointType);

    // The terminal list, then the page listens to the speaker test.
    void Refresh() override;
    BOOL OnClick(const std::u16string& name) override;
    // "OutputTerminalTypeControl": the chosen terminal is written; once
    // the write succeeded the application's terminal-switch flag is set.
    void OnSelectionChanged(const std::u16string& name, int index) override;
    void OnTestToneFinished(int channel) override;

    void SetChannelCount(int count) override {}
    void ToggleChannelCopy() override;
    void ToggleSwapLfeCenter() override;
    void ToggleSwapSideBack() override;

    int GetChannelCount() const { return m_nChannelCount; }
    // Whether the eight pictures take mouse presses.
    void SetSpeakerImagesClickable(BOOL clickable);

protected:
    explicit CSettingHandler(std::u16string name) : CSpeakerTestPageHandler(std::move(name)) {}

    // The channels the test plays, in order.
    virtual std::vector<int> SpeakerTestChannels() = 0;
    // Plays SpeakerTestChannels on the player.
    void StartSpeakerTest(ISpeakerTestPlayer& player);
    // The plain channel-count write: nothing for the count shown; the
    // count is kept and reported once written.
    void WriteChannelCountPlain(int count);
    // "ChannelCopy" visible when the endpoint offers copying (feature),
    // selected when the copy is on. False without the feature.
    bool ShowChannelCopy(const char16_t* feature);
    void SelectWhenOn(const char16_t* button, const WCHAR* key);
    void RedrawRoot();

    int m_nChannelCount = 2;
    LONG m_nTerminalMask = 0;

private:
    // The list and the skin's caption above it ("TerminalCaption"), which
    // shows and hides with the list.
    void RefreshTerminalList();
    void RefreshTerminalItems(CxSkinComboBox* list);
    // Flips key; switched on and with conflicts, its rivals go off.
    void ToggleSwitch(const WCHAR* key, const char16_t* button, bool conflicts);
    // The 500 ms rule; a taken click is remembered.
    bool TakeTestClick();
    void OnTestButton();
    void OnSpeakerImage(const std::u16string& name);

    DWORD m_dwLastTestClick = 0;
    bool m_bTestClicked = false;
};
