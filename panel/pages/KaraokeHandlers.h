// The karaoke page of a render endpoint: key shifting and vocal
// cancellation, each with a switch, a slider, its value as a number, a
// reset button and its labels; the shared logo is enabled while either is
// on. The page keeps a copy of the four values (switches off, key shift 0,
// vocal cancel 50 until the first refresh). A half whose feature the
// device does not offer is shown off and its switch disabled. A refused
// switch write leaves the copy at the driver's value.
#pragma once

#include "app/BaseHandler.h"

#include <span>

class IKaraokeHandler {
public:
    virtual int ToggleKeyShift() = 0;
    virtual int SetKeyShiftLevel(float value) = 0;
    virtual int ToggleVocalCancel() = 0;
    virtual int SetVocalCancelLevel(float value) = 0;

protected:
    ~IKaraokeHandler() = default;
};

// Ten rows of {key-shift name, vocal-cancel name}: switch, slider, value
// box, five ticks, two end labels.
struct KaraokeNameRow {
    const char16_t* keyShift;
    const char16_t* vocalCancel;
};
extern const std::span<const KaraokeNameRow> KaraokePageNames;

class CKaraokeHandler : public CBaseHandler, public IKaraokeHandler {
public:
    int ToggleKeyShift() override { return Toggle(m_halves[0]); }
    int SetKeyShiftLevel(float value) override { return SetLevel(m_halves[0], static_cast<int>(value)); }
    int ToggleVocalCancel() override { return Toggle(m_halves[1]); }
    int SetVocalCancelLevel(float value) override { return SetLevel(m_halves[1], static_cast<int>(value)); }

    void Refresh() override;
    BOOL PollChanged() override;
    BOOL OnClick(const std::u16string& name) override;
    void OnSliderChanged(const std::u16string& name, float value, BOOL final) override;

    void ReadState();
    void UpdateControls(bool keyShiftHalf, bool vocalCancelHalf);
    static void InitDefaults(int endpointType);

protected:
    explicit CKaraokeHandler(std::u16string name);

private:
    struct Half {
        size_t column;
        const char16_t* switchKey;
        const char16_t* levelKey;
        int levelWriteType;
        const char16_t* feature;
        const char16_t* resetButton;
        LONG resetLevel;
        int on;
        LONG level;
    };
    int Toggle(Half& half);
    int SetLevel(Half& half, int level);
    void Reset(Half& half);
    void UpdateHalf(Half& half);
    const char16_t* NameOf(const Half& half, size_t row) const;
    void ShowLevel(const Half& half);
    bool WriteLevel(const Half& half, LONG level, int type);
    void Report(const char16_t* key, int flag);

    Half m_halves[2];
};

class CHeadPhoneKaraokeHandler : public CKaraokeHandler {
public:
    CHeadPhoneKaraokeHandler() : CKaraokeHandler(u"HeadPhoneKaraokeHandler") {}
};

class CSPDIFOutKaraokeHandler : public CKaraokeHandler {
public:
    CSPDIFOutKaraokeHandler() : CKaraokeHandler(u"SPDIFOutKaraokeHandler") {}
};

class CSpeakerKaraokeHandler : public CKaraokeHandler {
public:
    CSpeakerKaraokeHandler() : CKaraokeHandler(u"SpeakerKaraokeHandler") {}
};
