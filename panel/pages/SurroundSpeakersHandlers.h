// The surround-speakers page: the headphone/speaker virtualiser in its
// loudspeaker mode (TERVIK_HPSPK_USEHP 0), with a sound-field expansion
// slider, a speaker-angle slider, the music/movie mode, channel copy, the
// speaker test and the link to the channel settings. Usable on two
// channels only: any other count greys the content and shows the warning.
//
// The switch shows on only while the effect runs in loudspeaker mode (an
// unreadable mode counts as off); switching it on moves the effect there.
//
// The angle slider offers 5, 10, 15, 20 and 30 (degrees either side),
// stored as the index 0..4; other positions are clamped into that range
// (below 5 is index 0, 25 and up index 4).
#pragma once

#include "pages/SurroundVirtualizerHandler.h"

#include <span>

class IZorvelSurroundSpeakersHandler {
public:
    // 1 when written, 0 when the write failed (the page then shows the driver's value).
    virtual int ToggleEnable() = 0;
    virtual int ToggleChannelCopy() = 0;
    // Writes and reports (flag 0) the value; 0 when the write failed.
    virtual int SetSoundFieldExpansion(float value) = 0;
    virtual int SetSpeakerAngle(float value) = 0;

protected:
    ~IZorvelSurroundSpeakersHandler() = default;
};

// The 19 decorations that follow the switch.
extern const std::span<const char16_t* const> SurroundSpeakersElementNames;

// The stored angle index (0..4) of a slider position, and the position of an index.
LONG SpeakerAngleIndexFromSlider(float value);
float SpeakerAngleSliderFromIndex(LONG index);

class CZorvelSurroundSpeakersHandler : public CSurroundVirtualizerHandler, public IZorvelSurroundSpeakersHandler {
public:
    // The defaults of the feature "ZorvelSurroundSpeakers" on a device
    // that has no switch value yet.
    static void InitDefaults(int endpointType);

    int ToggleEnable() override { return CSurroundVirtualizerHandler::ToggleEnable(); }
    int ToggleChannelCopy() override { return CSurroundVirtualizerHandler::ToggleChannelCopy(); }
    int SetSoundFieldExpansion(float value) override;
    int SetSpeakerAngle(float value) override;

    void Refresh() override;
    BOOL PollChanged() override;
    void OnSliderChanged(const std::u16string& name, float value, BOOL final) override;

    float GetSoundFieldExpansion() const { return m_soundFieldExpansion; }
    float GetSpeakerAngle() const { return m_speakerAngle; }

protected:
    explicit CZorvelSurroundSpeakersHandler(std::u16string name);

private:
    void LoadState();

    float m_soundFieldExpansion = 0;
    float m_speakerAngle = 0;
};

class CHeadPhoneZorvelSurroundSpeakersHandler : public CZorvelSurroundSpeakersHandler {
public:
    CHeadPhoneZorvelSurroundSpeakersHandler() : CZorvelSurroundSpeakersHandler(u"HeadPhoneZorvelSurroundSpeakers") {}
};

class CSpeakerZorvelSurroundSpeakersHandler : public CZorvelSurroundSpeakersHandler {
public:
    CSpeakerZorvelSurroundSpeakersHandler() : CZorvelSurroundSpeakersHandler(u"SpeakerZorvelSurroundSpeakersHandler") {}
};
