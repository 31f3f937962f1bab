// CSpeakerTestPlayer: the program's one speaker test. It plays a short
// test tone on one loudspeaker channel, or a sequence of channels one
// after another, through the configuration library's test sound; the
// library reports each tone's end as a driver event that reaches
// OnPlayFinished on the user-interface thread.
//
// Channel codes: 0 front left, 1 front right, 2 back left, 3 back right,
// 4 centre, 5 low-frequency effects, 6 side left, 7 side right.
//
// Threads: everything runs on the user-interface thread except the
// driver stop of a page being taken down, which runs on a short worker
// while the user-interface thread waits (CBaseHandler::StopSpeakerTestAndWait);
// that worker never touches the player, so the listener is only ever
// called on the user-interface thread.
#pragma once

#include "app/MainHandlerInterface.h"

#include <string>
#include <vector>

// The program folder's "sound\" file of the code, only when it exists;
// empty for a missing file or a code outside 0..7.
std::u16string TestSoundPath(int code);

class CSpeakerTestPlayer final : public ISpeakerTestPlayer {
public:
    CSpeakerTestPlayer() = default;
    // Stops a tone (without the pause) and closes the test sound.
    ~CSpeakerTestPlayer();
    CSpeakerTestPlayer(const CSpeakerTestPlayer&) = delete;
    CSpeakerTestPlayer& operator=(const CSpeakerTestPlayer&) = delete;

    // Plays one channel, stopping what plays; 0 when it is the current channel.
    int SelectChannel(int code) override;
    // 1 when the sequence started; 0 while one runs or for an empty list.
    int PlaySequence(std::vector<int> codes) override;
    // Stops the tone (the listener hears its end), then with wait 1 pauses
    // 100 ms. 0.
    int Stop(int wait) override;
    // One end-of-tone event of the library.
    void OnPlayFinished();

    // ---- ISpeakerTestPlayer ---------------------------------------------------------
    BOOL IsPlaying() override { return m_bPlaying ? TRUE : FALSE; }
    void SetListener(ISoundPlayListener* listener) override { m_pListener = listener; }
    void MarkStopped() override;

    ISoundPlayListener* GetListener() const { return m_pListener; }
    int GetCurrentChannel() const { return m_nCurrentChannel; }
    BOOL IsSequenceRunning() override { return m_bSequenceMode ? TRUE : FALSE; }

private:
    void StartChannel(int code);
    void Reset();

    ISoundPlayListener* m_pListener = nullptr;
    bool m_bPlaying = false;
    bool m_bSequenceMode = false;
    std::vector<int> m_sequence;
    size_t m_nIndex = 0;
    int m_nCurrentChannel = -1;
    int m_nChannelToStart = -1;
    // The channel whose end the library still owes after a switch; equal
    // to the current channel when no such end is outstanding.
    int m_nPreviousChannel = -1;
};
