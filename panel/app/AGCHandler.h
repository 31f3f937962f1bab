// CAGCHandler: the automatic gain control page of a capture endpoint: the
// check box "BtnEnableAGC" and a slider named "AGC" switch the device's
// "AGCControl" (0 off, 1 on) of the current device. It is the smallest
// complete page: it reads the property into its controls on Refresh,
// writes it when a control changes, and reports through PollChanged when
// the driver's value moved away from the one it last read (kept in the
// value cache).
#pragma once

#include "app/BaseHandler.h"

class CAGCHandler : public CBaseHandler {
public:
    CAGCHandler();

    // On when the integer part of value is not 0; 1 when the write
    // succeeded (and that integer part is remembered), else 0.
    virtual int SetAGC(float value);
    // Writes the inverse of IsAGCOn; 1 whatever the result.
    virtual int ToggleAGC();
    // "AGCControl" reads (kept in the value cache) and is not 0.
    virtual bool IsAGCOn();

    void Refresh() override;
    // 0 without the feature "AGC"; else 1 when the driver's value differs
    // from the cached one.
    BOOL PollChanged() override;
    BOOL OnClick(const std::u16string& name) override;
    void OnSliderChanged(const std::u16string& name, float value, BOOL final) override;

    int GetLastSetValue() const { return m_nLastSet; }

private:
    int WriteAGC(int on);

    int m_nLastSet = 0;
};
