// The settings pages of the three render endpoints.
//
// Speakers: the channel count (2, 4, 6 or 8, as far as the device plays),
// the pictures and panels of the layout, channel copy and both swaps; a
// count above two turns the virtualiser off (it works on stereo).
// Headphones: always stereo, channel copy and the headphone amplifier's
// level (one list item per step of the device's range). S/PDIF out:
// stereo and channel copy. The headphone and S/PDIF pages test the front
// pair.
#pragma once

#include "pages/SettingHandler.h"

class CSpeakerSettingHandler : public CSettingHandler {
public:
    CSpeakerSettingHandler() : CSettingHandler(u"SpeakerSettingHandler") {}

    void Refresh() override;
    BOOL PollChanged() override;
    // A speaker picture is shown from the channel count its position needs.
    BOOL IsElementVisible(const std::u16string& name) override;
    // Stops a playing tone, writes the count; above two channels the
    // virtualiser goes off; the layout follows and the count is reported.
    void SetChannelCount(int count) override;
    // The pictures and panels of the layout from IsElementVisible.
    void ApplyLayoutVisibility(BOOL redraw);

protected:
    std::vector<int> SpeakerTestChannels() override;
};

class CHeadPhoneSettingHandler : public CSettingHandler {
public:
    CHeadPhoneSettingHandler() : CSettingHandler(u"HeadPhoneSettingHandler") {}

    void Refresh() override;
    BOOL PollChanged() override;
    void SetChannelCount(int count) override { WriteChannelCountPlain(count); }
    // The terminal list, and "Amplifier": level = index × step + minimum.
    void OnSelectionChanged(const std::u16string& name, int index) override;

protected:
    std::vector<int> SpeakerTestChannels() override { return {0, 1}; }

private:
    // Hides "Amplifier" and "AmplifierTB" without an amplifier or with a
    // range that has no steps; else selects the level and trims the list
    // to the range's steps.
    void RefreshAmplifier();

    int m_nAmplifierMin = 0;
    int m_nAmplifierMax = 0;
    int m_nAmplifierStep = 0;
};

class CSPDIFOutSettingHandler : public CSettingHandler {
public:
    CSPDIFOutSettingHandler() : CSettingHandler(u"SPDIFOutSettingHandler") {}

    void Refresh() override;
    void SetChannelCount(int count) override { WriteChannelCountPlain(count); }

protected:
    std::vector<int> SpeakerTestChannels() override { return {0, 1}; }
};
