// CSpeakerTestPageHandler: the base of the pages that carry the speaker
// test (a test button and one picture per speaker). It becomes the
// listener of the main window's speaker-test player and keeps the button
// and the pictures highlighted while their tone plays.
//
// Speaker pictures and the player's channel codes:
//   "ImgLF" 0 front left    "ImgRF" 1 front right   "ImgLB" 2 back left
//   "ImgRB" 3 back right    "ImgCenter" 4 centre    "ImgWoofer" 5 subwoofer
//   "ImgLS" 6 side left     "ImgRS" 7 side right
#pragma once

#include "app/BaseHandler.h"

#include <string>

class ISpeakerTestPlayer;

// The code of a speaker picture; 0 for any other name.
int ChannelFromSpeakerImage(const std::u16string& name);
// The picture of a channel code; empty for a code outside 0..7.
std::u16string SpeakerImageFromChannel(int code);
// Whether name is one of the eight speaker pictures.
bool IsSpeakerImage(const std::u16string& name);

inline constexpr int kSpeakerChannelCount = 8;

class CSpeakerTestPageHandler : public CBaseHandler {
public:
    explicit CSpeakerTestPageHandler(std::u16string name) : CBaseHandler(std::move(name)) {}

    // Detaches the page from the player and stops a playing tone (waiting for it).
    void Deactivate() override { StopSpeakerTestAndWait(0); }
    // "BtnSpeakerTest" selected while the player plays, the code's picture
    // selected; both redrawn.
    void OnTestToneStarted(int channel) override;
    // "BtnSpeakerTest" as the player plays, the code's picture unselected; both redrawn.
    void OnTestToneFinished(int channel) override;

protected:
    // The main window's speaker-test player; null without a main window.
    ISpeakerTestPlayer* GetPlayer();
    // The player with this page as its listener; null without a player.
    ISpeakerTestPlayer* ListenToPlayer();
    // "BtnSpeakerTest" selected exactly while the player plays.
    void ShowTestButton(BOOL redraw);
    void SelectSpeakerImage(int code, BOOL selected, BOOL redraw);
    // The test button and every picture lose their highlight, without redraw.
    void ClearTestHighlights();
};
