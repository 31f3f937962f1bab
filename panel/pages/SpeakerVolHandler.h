// CSpeakerVolHandler: the volume page of the multichannel speaker output:
// a master slider with its dB box, up to four linked channel groups
// (front, rear, centre/woofer, side) of which as many are shown as the
// channel count needs, centred in the row of four, the speaker mute and
// the choice of the device's jack (headphone or line).
#pragma once

#include "pages/VolHandler.h"

#include "win32/windef.h"

class CSpeakerVolHandler : public CVolHandler {
public:
    CSpeakerVolHandler() : CVolHandler(u"SpeakerVolHandler") {}

    void Refresh() override;
    BOOL PollChanged() override;
    BOOL OnClick(const std::u16string& name) override;
    void OnSliderChanged(const std::u16string& name, float value, BOOL final) override;
    BOOL OnTextEnter(const std::u16string& name, const std::u16string& text) override;
    BOOL OnTextKillFocus(const std::u16string& name, const std::u16string& text) override;

    // 0 headphone jack, 1 line jack; a refused choice shows the jack in force again.
    virtual void SetDeviceSpecificControl(int value);

    // The group panels' places, measured once.
    void CaptureGroupRects();
    // The groups the channel count needs, centred in the row of four.
    void LayoutChannelGroups();
    // "MasterdB" and every shown channel's box and slider from the driver. 1.
    int RefreshSpeakerTexts(const std::u16string& slider);
    // The driver's value of the channel (-1 for "MasterVol") differs from
    // the cache: fraction by 0.0019, dB by 0.0009.
    int IsSpeakerChannelChanged(const std::u16string& slider, bool fraction);

    int GetChannelCount() const { return m_nChannelCount; }

private:
    // The channel sliders the count shows.
    int ShownChannels() const;
    float MasterDb() { return GetChannelVolume(u"MasterVol", -1, false); }
    // "MasterdB" with the master's dB value, clamped to the limits.
    void ShowMasterDbClamped();
    void RedrawRoot();
    void SelectJack(LONG value, BOOL redraw);

    int m_nChannelCount = 8;
    int m_nFirstRefresh = 1;
    int m_nGroupPitch = 0;
    RECT m_groupRects[4] = {};
    bool m_groupMeasured[4] = {};
};
