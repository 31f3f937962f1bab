/*
 * Plays test tones through the shared driver instance and tracks which end events count.
 * SelectChannel and PlaySequence set the current channel and start it; a driver end event then
 * reaches OnPlayFinished, which reports it, moves a sequence on, or swallows the late end of a
 * stopped tone. Stop and MarkStopped end a test early. While nothing plays, end events are
 * ignored.
 */
#include "main/SpeakerTestPlayer.h"

#include "app/AppServices.h"
#include "app/BaseHandler.h"
#include "app/DriverInstanceInterface.h"
#include "skin/SkinListeners.h"
#include "win32/winbase.h"

#include <iterator>

namespace {

// Indexed by channel code, so the order is fixed: 5 gives Subwoofer.wav.
constexpr const char16_t* kTestSoundFiles[] = {u"L-Front.wav",  u"R-Front.wav",   u"L-BackSurround.wav",
                                               u"R-BackSurround.wav", u"Center.wav", u"Subwoofer.wav",
                                               u"L-Surround.wav", u"R-Surround.wav"};
constexpr DWORD kSwitchPauseMs = 100;

IDriverInstance& Driver() { return *CBaseHandler::GetDriverInstance(); }

}  // namespace

std::u16string TestSoundPath(int code)
{
    if (code < 0 || code >= static_cast<int>(std::size(kTestSoundFiles)))
        return {};
    const std::u16string path = AppServices().ExeFolder() + u"sound\\" + kTestSoundFiles[code];
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    return path;
}

CSpeakerTestPlayer::~CSpeakerTestPlayer()
{
    Stop(0);
    Driver().CloseTestSound();
}

// m_nPreviousChannel is left alone: SelectChannel sets it before Stop, which comes through here,
// and OnPlayFinished needs it later.
void CSpeakerTestPlayer::Reset()
{
    m_nCurrentChannel = -1;
    m_bPlaying = false;
    m_bSequenceMode = false;
    m_nIndex = 0;
}

void CSpeakerTestPlayer::StartChannel(int code)
{
    m_nChannelToStart = code;
    const std::u16string path = TestSoundPath(code);
    if (path.empty())
        return;
    IDriverInstance& driver = Driver();
    driver.CloseTestSound();
    m_bPlaying = true;
    if (driver.PlayTestSound(path, code) && m_pListener != nullptr)
        m_pListener->OnTestToneStarted(code);
}

int CSpeakerTestPlayer::SelectChannel(int code)
{
    if (code == m_nCurrentChannel)
        return 0;
    if (m_bPlaying) {
        // Saved before Stop resets the current channel to -1. Going from 0 to 4 leaves previous 0
        // and current 4: the first end event only sets previous to 4, the second reports channel
        // 4.
        m_nPreviousChannel = m_nCurrentChannel;
        Stop(1);
    } else {
        m_nPreviousChannel = code;
    }
    m_nCurrentChannel = code;
    StartChannel(code);
    return 1;
}

int CSpeakerTestPlayer::PlaySequence(std::vector<int> codes)
{
    if (m_bSequenceMode)
        return 0;
    if (m_bPlaying)
        Stop(1);
    if (codes.empty())
        return 0;
    m_sequence = std::move(codes);
    m_nIndex = 0;
    m_nCurrentChannel = m_sequence.front();
    // A sequence owes no end of an earlier tone.
    m_nPreviousChannel = m_nCurrentChannel;
    StartChannel(m_nCurrentChannel);
    m_bSequenceMode = true;
    return 1;
}

void CSpeakerTestPlayer::MarkStopped()
{
    if (!m_bPlaying)
        return;
    const int stopped = m_nCurrentChannel;
    Reset();
    if (m_pListener != nullptr)
        m_pListener->OnTestToneFinished(stopped);
}

int CSpeakerTestPlayer::Stop(int wait)
{
    if (!m_bPlaying)
        return 0;
    // Copied because Reset clears it before the listener is told.
    const int stopped = m_nCurrentChannel;
    Reset();
    Driver().StopTestSound();
    if (m_pListener != nullptr)
        m_pListener->OnTestToneFinished(stopped);
    if (wait == 1)
        Sleep(kSwitchPauseMs);
    return 0;
}

void CSpeakerTestPlayer::OnPlayFinished()
{
    if (!m_bPlaying)
        return;
    if (m_bSequenceMode) {
        // With codes {0, 1} the first end reports 0 and starts 1; at the second, 1 + 1 reaches the
        // size, and the flags drop before the listener hears, so IsPlaying already answers FALSE.
        if (m_nIndex + 1 >= m_sequence.size()) {
            m_bPlaying = false;
            m_bSequenceMode = false;
        }
        if (m_pListener != nullptr)
            m_pListener->OnTestToneFinished(m_nCurrentChannel);
        // Asked again because the listener may have called Stop, after which nothing further may
        // start.
        if (m_bPlaying) {
            ++m_nIndex;
            m_nCurrentChannel = m_sequence[m_nIndex];
            StartChannel(m_nCurrentChannel);
        }
    } else if (m_nPreviousChannel == m_nCurrentChannel) {
        m_bPlaying = false;
        if (m_pListener != nullptr)
            m_pListener->OnTestToneFinished(m_nCurrentChannel);
    } else {
        // The late end of the tone the last switch stopped: Stop already
        // reported it, and the new tone still plays.
        m_nPreviousChannel = m_nCurrentChannel;
    }
    if (!m_bPlaying)
        Reset();
}
