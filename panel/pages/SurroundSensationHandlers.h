// The DTS Surround Sensation page of a stereo render endpoint: the switch
// ("EnableDTSSS"), output mode (speakers 0 / headphones 1), content type
// (movie 0 / music 1), sound-stage expansion and speaker angle (speaker
// mode only), LFE mixing, and voice clarity with its gain. Switching it on
// turns the headphone surround and the virtualiser off once its own write
// succeeded. Other than two channels shows the warning. The page keeps no
// copy of the driver's values; a check box or switch whose write was
// refused shows the driver's value again.
#pragma once

#include "app/BaseHandler.h"

class IDTSSSHandler {
public:
    // Flips the switch; 0 when written, else the write's status.
    virtual int SetEnable() = 0;
    virtual int GetEnable() = 0;
    virtual int SetUseHeadphone(int on) = 0;
    virtual int GetUseHeadphone() = 0;
    virtual int SetContentType(int type) = 0;
    virtual int GetContentType() = 0;
    virtual int SetExpansionFactor(int factor) = 0;
    virtual int GetExpansionFactor() = 0;
    virtual int SetSpeakerAngle(int angle) = 0;
    virtual int GetSpeakerAngle() = 0;
    virtual int SetMixLfe(int on) = 0;
    virtual int GetMixLfe() = 0;
    virtual int SetDialogClarity(int on) = 0;
    virtual int GetDialogClarity() = 0;
    virtual int SetDialogClarityGain(int gain) = 0;
    virtual int GetDialogClarityGain() = 0;

protected:
    ~IDTSSSHandler() = default;
};

class CDTSSSHandler : public CBaseHandler, public IDTSSSHandler {
public:
    int SetEnable() override;
    int GetEnable() override { return Get(kEnable); }
    int SetUseHeadphone(int on) override;
    int GetUseHeadphone() override { return Get(kUseHeadphone); }
    int SetContentType(int type) override { return SetReported(kContentType, type); }
    int GetContentType() override { return Get(kContentType); }
    int SetExpansionFactor(int factor) override { return SetReported(kExpansion, factor); }
    int GetExpansionFactor() override { return Get(kExpansion); }
    int SetSpeakerAngle(int angle) override { return SetReported(kSpeakerAngle, angle); }
    int GetSpeakerAngle() override { return Get(kSpeakerAngle); }
    int SetMixLfe(int on) override;
    int GetMixLfe() override { return Get(kMixLfe); }
    int SetDialogClarity(int on) override;
    int GetDialogClarity() override { return Get(kDialogClarity); }
    int SetDialogClarityGain(int gain) override { return SetReported(kDialogGain, gain); }
    int GetDialogClarityGain() override { return Get(kDialogGain); }

    void Refresh() override;
    BOOL PollChanged() override;
    BOOL IsElementEnabled(const std::u16string& name) override;
    BOOL OnClick(const std::u16string& name) override;
    void OnSliderChanged(const std::u16string& name, float value, BOOL final) override;

    void UpdateDiagrams(BOOL redraw);
    static void InitDefaults(int endpointType);

protected:
    explicit CDTSSSHandler(std::u16string name) : CBaseHandler(std::move(name)) {}

private:
    static constexpr const char16_t* kEnable = u"Enable_SURRSENS_LFX";
    static constexpr const char16_t* kUseHeadphone = u"Enable_SURRSENS_USEHP";
    static constexpr const char16_t* kContentType = u"SURRSENS_CONTENTTYPE";
    static constexpr const char16_t* kExpansion = u"SURRSENS_EXPFACTOR";
    static constexpr const char16_t* kSpeakerAngle = u"SURRSENS_SPEAKERANGLE";
    static constexpr const char16_t* kMixLfe = u"SURRSENS_MIXLFE";
    static constexpr const char16_t* kDialogClarity = u"ENABLE_SURRSENS_DIALOGCLARITY";
    static constexpr const char16_t* kDialogGain = u"SURRSENS_DIALOGCLARITY_GAIN";

    int Get(const char16_t* key);
    int Set(const char16_t* key, int value);
    // Writes and reports (key, 0) whatever the status.
    int SetReported(const char16_t* key, int value);
    void Report(const char16_t* key, int flag);
    void ShowSelected(const char16_t* name, int selected, BOOL redraw);
};

class CHeadPhoneDTSSSHandler : public CDTSSSHandler {
public:
    CHeadPhoneDTSSSHandler() : CDTSSSHandler(u"HeadPhoneDTSSSHandler") {}
};

class CSpeakerDTSSSHandler : public CDTSSSHandler {
public:
    CSpeakerDTSSSHandler() : CDTSSSHandler(u"SpeakerDTSSSHandler") {}
};
