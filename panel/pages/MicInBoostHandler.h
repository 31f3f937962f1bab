// CMicInBoostHandler: the microphone's gain boost (BoostControl). On Vista
// and later a float with an extra integer selecting the current value (0),
// the maximum (1), the minimum (2) or the step (3); before Vista an integer
// switch. A range of two steps or more shows a slider ("ShowSlider"),
// anything else a check box ("ShowCheckBox"): always before Vista, and when
// the device's step is 0 or less.
#pragma once

#include "app/BaseHandler.h"

class CMicInBoostHandler : public CBaseHandler {
public:
    CMicInBoostHandler() : CBaseHandler(u"MicInBoostHandler") {}
    static void InitDefaults(int endpointType);

    void Refresh() override;
    BOOL PollChanged() override;
    BOOL OnClick(const std::u16string& name) override;
    void OnSliderChanged(const std::u16string& name, float value, BOOL final) override;

    // 1 when the driver took it; the value box shows the boost in force.
    int SetBoost(float value);
    // Off goes to the maximum, on to the minimum; an unreadable boost to 0.
    void ToggleBoost();
    void ShowBoostMode(bool checkBox);

    int GetBoost() const { return m_nBoost; }
    bool IsCheckBoxMode() const { return m_bCheckBox; }

private:
    void ShowBoostValue(BOOL redraw);

    int m_nBoost = 0;
    int m_nMaximum = 20;
    int m_nMinimum = 0;
    int m_nStep = 20;
    bool m_bCheckBox = true;
};
