// The bass-management page ("SpeakerFlexBass"): the switch, the crossover
// frequency ("CutFrequency", stored as the slider shows it), the bass
// level ("BassLevel", stored as the slider value + 12) and one large/small
// choice per main speaker pair, stored as one mask of the speakers' channel
// bits (LargeSpeakerMask). The speaker pictures and the pair choices
// follow the configured channel count.
//
// A refused large/small write leaves the flag, the box and the pictures at
// the driver's value.
#pragma once

#include "app/BaseHandler.h"

#include <span>

class IFlexBassHandler {
public:
    // Each writes its key; 1 on success (reported), 0 when the write failed.
    virtual int SetEnable(int value) = 0;
    virtual int SetCutFrequency(int value) = 0;
    virtual int SetBassLevel(int value) = 0;
    // A pair's flag, written speaker by speaker (two writes of the mask).
    virtual int SetFrontLarge(int large) = 0;
    virtual int SetSideLarge(int large) = 0;
    virtual int SetBackLarge(int large) = 0;
    virtual int SetCenterLarge(int large) = 0;

protected:
    ~IFlexBassHandler() = default;
};

// The speakers in the page's order: FrontL, Center, FrontR, SideLS,
// SideRS, BackLB, BackRB. The channel-mask bit of each (the subwoofer's is
// never set).
enum FlexBassSpeaker { kFrontL, kCenter, kFrontR, kSideLS, kSideRS, kBackLB, kBackRB, kFlexBassSpeakerCount };
extern const std::span<const ULONG> LargeSpeakerMaskBits;
// The mask of the speakers whose flag is set.
LONG LargeSpeakerMask(const int (&large)[kFlexBassSpeakerCount]);

class CFlexBassHandler : public CBaseHandler, public IFlexBassHandler {
public:
    CFlexBassHandler();

    // Off, 100, level 0 (12) and every speaker small on a device without a switch value.
    static void InitDefaults(int endpointType);

    int SetEnable(int value) override;
    int SetCutFrequency(int value) override;
    int SetBassLevel(int value) override;
    int SetFrontLarge(int large) override { return SetPair(kFrontL, kFrontR, large); }
    int SetSideLarge(int large) override { return SetPair(kSideLS, kSideRS, large); }
    int SetBackLarge(int large) override { return SetPair(kBackLB, kBackRB, large); }
    int SetCenterLarge(int large) override { return SetSpeakerLarge(kCenter, large != 0 ? 1 : 0); }
    // 0 for an index outside the seven, or when the write failed.
    int SetSpeakerLarge(int index, int large);

    void Refresh() override;
    BOOL PollChanged() override;
    BOOL OnClick(const std::u16string& name) override;
    void OnSliderChanged(const std::u16string& name, float value, BOOL final) override;
    void OnSelectionChanged(const std::u16string& name, int index) override;

    int IsEnabled() const { return m_nEnabled; }
    int IsLarge(int index) const { return m_large[index]; }

private:
    int SetPair(int first, int second, int large);
    void LoadState();
    void ShowSpeaker(int index, BOOL redraw);
    void ShowPairChoice(const char16_t* box, const char16_t* title, int speaker, bool inLayout);
    void Report(const WCHAR* key, int flag);

    int m_nCutFrequency = 100;
    int m_nBassLevel = 0;
    int m_nEnabled = 0;
    int m_large[kFlexBassSpeakerCount] = {};
    LONG m_nChannelCount = 2;
};
