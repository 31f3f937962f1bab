// The volume pages of the line-in and microphone inputs: the volume page
// with the input's second volume path ("AA" controls), shown only while
// the driver offers it; without it the main channel group moves right by
// half the distance between the two groups and listen-to-device stays.
// A panel without "AALeft" has no AA group and skips these steps.
//
// The microphone page locks its two channels together while echo
// cancellation, beam forming or noise reduction runs, always on a
// microphone with noise cancellation, and shows one channel when the
// second cannot be read.
#pragma once

#include "pages/VolHandler.h"

#include "win32/windef.h"

#include <map>
#include <string>

class CInputVolHandler : public CVolHandler {
protected:
    explicit CInputVolHandler(std::u16string name) : CVolHandler(std::move(name)) {}

    // The AA group shown or hidden by the driver's offer, and "LeftChannel"
    // placed accordingly (the layout measured at the first refresh). The
    // other controls of each group follow: those of the AA group take the
    // visibility of "AALeft", those of the main group the place of
    // "LeftChannel" (the skin's groups are loose controls).
    void RefreshAAGroup();

private:
    int m_nFirstRefresh = 1;
    int m_nAAVisibilityChanged = 0;
    int m_nAAShift = 0;
    RECT m_savedLeftChannel{};
    std::map<std::u16string, RECT> m_savedMainGroup;
};

class CLineInVolHandler : public CInputVolHandler {
public:
    CLineInVolHandler() : CInputVolHandler(u"LineInVolHandler") {}
    void Refresh() override;
};

class CMicrophoneVolHandler : public CInputVolHandler {
public:
    CMicrophoneVolHandler() : CInputVolHandler(u"MicrophoneVolHandler") {}
    void Refresh() override;
    // The voice effects' switches first, then the common poll.
    BOOL PollChanged() override;

    // While echo cancellation, beam forming or noise reduction runs, the
    // link is disabled and on and the right channel takes the left's volume.
    void ApplyVoiceEffectLock();
    // One channel's layout when either channel's volume cannot be read.
    void CheckMonoLayout();
    void ShowMonoLayout();
};
