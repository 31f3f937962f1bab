// CEQHandler: the equaliser page of a render endpoint. The switch
// Enable_EQ_GFX, ten band sliders (whole dB to the driver), twelve built-in
// presets and a user-defined choice, and named user profiles kept in a file
// per endpoint (EQProfileFile.h). The subclasses set the handler name,
// which selects the profile file, the list-selection setting and the
// message texts.
#pragma once

#include "app/BaseHandler.h"
#include "pages/EQProfileFile.h"

#include <string>

class IEQHandler {
public:
    // 1 when written; a failed write shows the driver's value again.
    virtual int ToggleEnable() = 0;
    // The band's key with the gain truncated toward zero; 1 when written.
    virtual int SetBandGain(int band, float gain) = 0;
    virtual int SelectPreset(int preset) = 0;
    virtual int ApplyUserProfile(int index) = 0;
    virtual int DeleteProfile(int index) = 0;
    virtual void SaveProfile() = 0;

protected:
    ~IEQHandler() = default;
};

class CEQHandler : public CBaseHandler, public IEQHandler {
public:
    static void InitDefaults(int endpointType);

    void Refresh() override;
    BOOL PollChanged() override;
    BOOL OnClick(const std::u16string& name) override;
    void OnSelectionChanged(const std::u16string& name, int index) override;
    void OnSliderChanged(const std::u16string& name, float value, BOOL final) override;

    int ToggleEnable() override;
    int SetBandGain(int band, float gain) override;
    int SelectPreset(int preset) override;
    int ApplyUserProfile(int index) override;
    int DeleteProfile(int index) override;
    void SaveProfile() override;

    // ---- State, for tests ------------------------------------------------------------------
    int GetPresetIndex() const { return m_nPreset; }
    int IsEnabledState() const { return m_nEnabled; }
    const EQGains& GetBandGains() const { return m_gains; }
    const EQProfiles& GetProfiles() const { return m_profiles; }
    int GetProfileSelection() const { return m_nProfileSelection; }
    const std::u16string& GetProfileFilePath() const { return m_strProfilePath; }

protected:
    explicit CEQHandler(std::u16string name);
    // Sets the path from the handler name, reads the file and the list selection.
    void ReadProfileFile();
    // false (and a SaveError shown) when the file could not be replaced.
    bool WriteProfileFile();

private:
    void ReadState();
    void UpdateControls(bool sliders, bool presetButtons, bool profileControls);
    void FillProfileList();
    void ReportBand(int band);
    void RedrawRoot();
    bool IsQuarter() const;
    // "SpeakerEQ", "HeadPhoneEQ" or "SPDIFOutEQ".
    std::u16string MessageWord() const;
    int ShowMessage(const char16_t* titleKey, const std::u16string& textKey, UINT type);
    bool IsPresetButtonText(const std::u16string& name);

    int m_nEnabled = 0;
    EQGains m_gains{};
    int m_nPreset = 0;
    int m_nProfileSelection = 0;
    std::u16string m_strProfilePath;
    EQProfiles m_profiles;
};

class CSpeakerEQHandler : public CEQHandler {
public:
    CSpeakerEQHandler() : CEQHandler(u"SpeakerEQHandler") { ReadProfileFile(); }
};
class CSpeakerQuarterEQHandler : public CEQHandler {
public:
    CSpeakerQuarterEQHandler() : CEQHandler(u"SpeakerQuarterEQHandler") { ReadProfileFile(); }
};
class CHeadPhoneEQHandler : public CEQHandler {
public:
    CHeadPhoneEQHandler() : CEQHandler(u"HeadPhoneEQHandler") { ReadProfileFile(); }
};
class CSPDIFOutEQHandler : public CEQHandler {
public:
    CSPDIFOutEQHandler() : CEQHandler(u"SPDIFOutEQHandler") { ReadProfileFile(); }
};
