// CSpeakerHWEQHandler: the device's own bass and treble levels
// (HWEQBassControl, HWEQTrebleControl; floats passed unchanged) on two
// sliders, "BassLevel" and "TrebleLevel". Serves the speaker, quarter and
// headphone endpoints.
#pragma once

#include "app/BaseHandler.h"

class CxSkinSlider;

// The bass slider "BassLevel" of a page (shared with the bass-management page).
CxSkinSlider* FindBassLevelSlider(CBaseHandler& page);

class CSpeakerHWEQHandler : public CBaseHandler {
public:
    CSpeakerHWEQHandler() : CBaseHandler(u"SpeakerHWEQ") {}

    void Refresh() override;
    BOOL PollChanged() override;
    void OnSliderChanged(const std::u16string& name, float value, BOOL final) override;

    // A read replaces its level; a failed read keeps the last one.
    void ReadLevels();
    // The main window hears of an accepted write; 1 when accepted.
    int SetBass(float value);
    int SetTreble(float value);
    CxSkinSlider* FindTrebleSlider();

    float GetBass() const { return m_fBass; }
    float GetTreble() const { return m_fTreble; }

private:
    int SetLevel(const char16_t* key, float value);

    float m_fBass = 0.0f;
    float m_fTreble = 0.0f;
};
