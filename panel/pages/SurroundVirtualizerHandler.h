// CSurroundVirtualizerHandler: the base of the two views of the
// headphone/speaker virtualiser (the TERVIK_HPSPK_ keys): the
// surround-headphone page works it in headphone mode (TERVIK_HPSPK_USEHP
// 1), the surround-speakers page in loudspeaker mode (0). Both share the
// switch, the channel copy, the music/movie mode, the speaker test and the
// link to the endpoint's channel settings; each page adds its own
// settings, its refresh and its poll's keys.
//
// A refused switch or copy write leaves the page showing the driver's
// value; switching the copy on turns the matrix decoders off (the conflict
// table's channel-copy row).
#pragma once

#include "pages/SpeakerTestPageHandler.h"

#include "base/wintypes.h"

#include <initializer_list>
#include <span>

class CSurroundVirtualizerHandler : public CSpeakerTestPageHandler {
public:
    // useHeadphone: this page's TERVIK_HPSPK_USEHP value. The page's own
    // switch button is enableButton.
    CSurroundVirtualizerHandler(std::u16string name, LONG useHeadphone, const char16_t* enableButton);

    // Writes TERVIK_HPSPK_MODE (0 music, 1 movie) and reports it (flag 0);
    // after a refused write the mode buttons show the driver's mode again.
    // Always 0.
    virtual int SetMode(int mode);

    // Flips the switch. On: the rival virtualisers off and GFSControl on
    // (DisableConflictsOfVirtualizer), then this page's mode. Off:
    // DisableChannelConflictsOfVirtualizer and every test highlight
    // cleared. Then Refresh and the switch, the mode and the copy reported
    // (flag 1); 1. A refused write refreshes (the page shows the driver's
    // value) and answers 0, reporting nothing.
    int ToggleEnable();
    // Flips the channel copy; switched on, the matrix decoders go off;
    // either way GFSControl follows (on while the virtualiser is and copy is not).
    // Reported (flag 1); 1. A refused write: the field and "ChannelCopy"
    // show the driver's value again; 0.
    int ToggleChannelCopy();

    // The clicks both pages share: the switch, "ChannelCopy",
    // "BtnSpeakerTest", a speaker picture, "ChannelsSetting",
    // "BtnZorvelMusic" and "BtnZorvelMovie". FALSE for any other name.
    BOOL OnClick(const std::u16string& name) override;

    int IsShownEnabled() const { return m_nEnabled; }
    int GetChannelCopy() const { return m_nChannelCopy; }

protected:
    // The switch as this page shows it (mirrored reads, 0 when unreadable):
    // Enable_TERVIK_HPSPK_LFX, and when that is on and modeDecides, on
    // exactly when TERVIK_HPSPK_USEHP holds this page's mode. With the
    // switch on, TERVIK_HPSPK_USEHP is read either way (the poll compares
    // it with the value cache).
    int ReadShownEnabled(bool modeDecides);
    // Shows the switch button (selected = enabled) and the one diagram of
    // the pair that fits, without redraw.
    void ShowSwitch(const char16_t* diagramOn, const char16_t* diagramOff);
    // The mode buttons and their captions: hidden (redrawn) when the mode
    // cannot be read; else enabled as told and the mode's button selected.
    void ShowModeButtons(BOOL enabled);
    // The poll: the switch; while the driver holds it on, settings; then
    // in every case the channel count.
    BOOL PollVirtualizer(std::initializer_list<const WCHAR*> settings);
    // Writes one of a row of radio buttons' values (buttons indexed by
    // value) and reports it (flag 0); a refused write selects the button
    // of the driver's value again (redrawn), when it reads.
    void WriteChoice(const WCHAR* key, LONG value, std::span<const char16_t* const> buttons);
    // Selects the button of value; nothing for a value without one.
    void SelectChoice(LONG value, std::span<const char16_t* const> buttons, BOOL redraw);
    // "BtnSpeakerTest": a playing test is stopped, else every channel is
    // played in turn; the button then shows the player's state.
    void RunSpeakerTest();
    void PlaySpeakerImage(const std::u16string& name);

    int m_nEnabled = 1;
    int m_nChannelCopy = 1;

private:
    LONG m_nUseHeadphone;
    const char16_t* m_pEnableButton;
};
