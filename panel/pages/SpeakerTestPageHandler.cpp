/*
 * Ties the speaker-test player to the test button and the speaker pictures of a page. One table,
 * indexed by channel code, converts between codes and picture names. ListenToPlayer registers the
 * page with the player; the start and finish notifications then set the button from the player's
 * state and switch the picture of the reported channel.
 */
#include "pages/SpeakerTestPageHandler.h"

#include "app/MainHandlerInterface.h"
#include "skin/SkinButton.h"

namespace {

// Indexed by channel code.
constexpr const char16_t* kSpeakerImages[kSpeakerChannelCount] = {
    u"ImgLF", u"ImgRF", u"ImgLB", u"ImgRB", u"ImgCenter", u"ImgWoofer", u"ImgLS", u"ImgRS",
};

constexpr const char16_t* kTestButton = u"BtnSpeakerTest";

}  // namespace

// An unknown name gives the same 0 as "ImgLF"; IsSpeakerImage tells the two apart.
int ChannelFromSpeakerImage(const std::u16string& name)
{
    for (int code = 0; code < kSpeakerChannelCount; ++code)
        if (name == kSpeakerImages[code])
            return code;
    return 0;
}

std::u16string SpeakerImageFromChannel(int code)
{
    // The range is tested before the table is indexed, so -1 or 8 does not read outside its eight
    // entries.
    return code >= 0 && code < kSpeakerChannelCount ? kSpeakerImages[code] : u"";
}

bool IsSpeakerImage(const std::u16string& name)
{
    for (const char16_t* image : kSpeakerImages)
        if (name == image)
            return true;
    return false;
}

void CSpeakerTestPageHandler::OnTestToneStarted(int channel)
{
    ShowTestButton(TRUE);
    SelectSpeakerImage(channel, TRUE, TRUE);
}

void CSpeakerTestPageHandler::OnTestToneFinished(int channel)
{
    // The button follows IsPlaying and is not simply cleared, so it stays selected if the player
    // still reports playing.
    ShowTestButton(TRUE);
    SelectSpeakerImage(channel, FALSE, TRUE);
}

ISpeakerTestPlayer* CSpeakerTestPageHandler::GetPlayer()
{
    IMainHandler* main = GetMainHandler();
    return main != nullptr ? main->GetSpeakerTestPlayer() : nullptr;
}

ISpeakerTestPlayer* CSpeakerTestPageHandler::ListenToPlayer()
{
    ISpeakerTestPlayer* player = GetPlayer();
    if (player != nullptr)
        player->SetListener(this);
    return player;
}

void CSpeakerTestPageHandler::ShowTestButton(BOOL redraw)
{
    ISpeakerTestPlayer* player = GetPlayer();
    const BOOL playing = player != nullptr && player->IsPlaying() ? TRUE : FALSE;
    if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(kTestButton)))
        button->SetSelected(playing, redraw);
}

void CSpeakerTestPageHandler::SelectSpeakerImage(int code, BOOL selected, BOOL redraw)
{
    const std::u16string name = SpeakerImageFromChannel(code);
    if (name.empty())
        return;
    if (auto* picture = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(name)))
        picture->SetSelected(selected, redraw);
}

void CSpeakerTestPageHandler::ClearTestHighlights()
{
    if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(kTestButton)))
        button->SetSelected(FALSE, FALSE);
    // The class keeps no record of the selected picture, so all codes are swept.
    for (int code = 0; code < kSpeakerChannelCount; ++code)
        SelectSpeakerImage(code, FALSE, FALSE);
}
