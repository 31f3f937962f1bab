// CVolHandler: the volume page of an endpoint. Two channel sliders with
// their dB boxes, mute, the pair's link switch and listen-to-device; line-in
// and microphone pages add the "AA" path (controls whose names begin with
// "AA" use the AA keys). Every read goes to the driver on the current
// device (a failed read gives 0), every write through SetProperty.
// The subclasses per endpoint are in VolHandlers.h.
#pragma once

#include "app/BaseHandler.h"

#include <string>

struct ChannelBalanceRow;
struct LevelLabelRow;

// The family's own writes: each answers 1 when the driver took the value.
class IVolHandler {
public:
    // "Mute" writes MuteControl, "AAMute" AAMuteControl (state 0 or 1); other names nothing.
    virtual int SetMute(const std::u16string& name, int state) = 0;
    // The app-local link flag "__" + name of one of the six link buttons.
    virtual int SetBalance(const std::u16string& name, int state) = 0;
    virtual int SetVolumeScalar(const std::u16string& name, int channel, float fraction) = 0;
    virtual int SetVolumeDb(const std::u16string& name, int channel, float db) = 0;

protected:
    ~IVolHandler() = default;
};

class CVolHandler : public CBaseHandler, public IVolHandler {
public:
    // ---- IHandler ------------------------------------------------------------------------
    void Refresh() override;
    BOOL PollChanged() override;

    // ---- Listeners -------------------------------------------------------------------------
    BOOL OnClick(const std::u16string& name) override;
    void OnSliderChanged(const std::u16string& name, float value, BOOL final) override;
    // FALSE when the entry was refused (range error shown, box restored).
    BOOL OnTextEnter(const std::u16string& name, const std::u16string& text) override;
    // An unconfirmed entry is replaced by the value in force.
    BOOL OnTextKillFocus(const std::u16string& name, const std::u16string& text) override;

    // ---- IVolHandler -------------------------------------------------------------------------
    int SetMute(const std::u16string& name, int state) override;
    int SetBalance(const std::u16string& name, int state) override;
    int SetVolumeScalar(const std::u16string& name, int channel, float fraction) override;
    int SetVolumeDb(const std::u16string& name, int channel, float db) override;

    // ---- Page operations -------------------------------------------------------------------------
    // Each answers 1 when the control exists.
    virtual int SetSliderValue(const std::u16string& name, float value);
    virtual int SetControlText(const std::u16string& name, const std::u16string& text);
    // The slider's fraction read live differs from the cached one (0.0019).
    virtual int IsChannelVolumeChanged(const std::u16string& slider);
    virtual int SetButtonChecked(const std::u16string& name, int state);
    // Shows one channel's dB text and slider; 0 when the fraction could not be read.
    virtual int RefreshChannel(const std::u16string& slider);
    virtual int GetMute(const std::u16string& name);
    virtual int GetListenFallback() { return 0; }
    virtual int GetBalance(const std::u16string& name);

    // One channel's fraction (fraction true) or dB value; 0.0 when the read fails.
    float GetChannelVolume(const std::u16string& name, int channel, bool fraction);
    // The same, false (value untouched) when the read fails.
    bool ReadChannelVolume(const std::u16string& name, int channel, bool fraction, float* value);
    // GetMaxVol / GetMinVol of the name's path; 0.0 when the read fails.
    float GetVolumeLimit(const std::u16string& name, bool upper);
    float ClampDb(const std::u16string& name, float db);
    // "%.2f", with "-0.00" shown as "0.00".
    static std::u16string FormatDb(float db);
    std::u16string FormatDbClamped(const std::u16string& name, float db);
    void ShowDbRangeError(const std::u16string& box);
    // The slider's channel: its Tag as a decimal number, 0 without the slider.
    int ChannelOf(const std::u16string& slider);

protected:
    explicit CVolHandler(std::u16string name);

    // The volume cannot be shown (S/PDIF pages): its boxes show "0.00" and the sliders 100.
    virtual bool IsVolumeUnavailable() { return false; }
    // Disables the channel controls (S/PDIF pages).
    void DisableChannelControls();
    // Main window's widgets after a change (the headphone and S/PDIF-out pages add more).
    virtual void AfterClick(const std::u16string& name) {}
    virtual void AfterDbEntry() {}
    // The main window's master volume widget (after a refresh and a slider move).
    void AfterVolumeChange();

    // Listen-to-device copies of the settings: microphone, line-in, aux.
    int m_nMicListen = 0;
    int m_nLineInListen = 0;
    int m_nAuxListen = 0;

private:
    int ListenTypeOfButton(CxSkinCtrl* button);
    int* ListenFieldOf(int endpointType);
    void ShowChannelDb(const std::u16string& slider, const std::u16string& box, int channel);
    void RestoreBox(const std::u16string& box, const std::u16string& slider);
};

// The page's entry is rejected: "-" anywhere but first, only "-", a second
// "." or only "."; characters other than digits, "-" and "." too. An empty
// text passes (as 0).
bool IsDbEntryAcceptable(const std::u16string& text);
