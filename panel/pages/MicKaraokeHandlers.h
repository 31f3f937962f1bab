// The microphone karaoke page: the singing echo (switch, level slider,
// reset) and the voice changer (switch, four voices), which exclude each
// other. Each half shows only when the current device offers it; with the
// voice changer alone its group takes the echo group's place. Switching
// one on turns the other off only once its own write succeeded; a refused
// switch keeps the driver's value.
#pragma once

#include "app/BaseHandler.h"

#include <span>

class IMicInKaraokeHandler {
public:
    virtual int ToggleEcho() = 0;
    virtual int SetEchoLevel(float value) = 0;
    virtual int ToggleMagicVoice() = 0;
    virtual int SetMagicVoice(int index) = 0;

protected:
    ~IMicInKaraokeHandler() = default;
};

// The voice buttons; a name's position is its MagicVoice_Selection value.
extern const std::span<const char16_t* const> VoiceChangerButtons;
extern const std::span<const char16_t* const> EchoLevelLabels;

class CMicInKaraokeHandler : public CBaseHandler, public IMicInKaraokeHandler {
public:
    CMicInKaraokeHandler() : CBaseHandler(u"MicInKaraokeHandler") {}

    int ToggleEcho() override;
    int SetEchoLevel(float value) override;
    int ToggleMagicVoice() override;
    int SetMagicVoice(int index) override;

    void Refresh() override;
    BOOL PollChanged() override;
    BOOL OnClick(const std::u16string& name) override;
    void OnSliderChanged(const std::u16string& name, float value, BOOL final) override;

    void ReadState();
    void UpdateControls(bool echoHalf, bool voiceHalf);
    static void InitDefaults(int endpointType, int echoOffered, int voiceOffered);

private:
    // Flips one switch; on success a switch-on turns the other off.
    int Toggle(bool echo);
    void Report(const char16_t* key, int flag);

    int m_nEcho = 0;
    int m_nVoice = 0;
    float m_fEchoLevel = 0.0f;
    int m_nVoiceSelection = 0;
    int m_nEchoOffered = 0;
    int m_nVoiceOffered = 0;
};
