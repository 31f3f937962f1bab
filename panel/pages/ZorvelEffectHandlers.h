// The Zorvel effect pages of a render endpoint: audio brilliance, dynamic
// bass, smart volume and voice clarity. Each has a master switch, a slider
// with a companion text box per level, reset buttons for some levels and,
// for smart volume, a mode combo box. One class serves every endpoint; the
// handler name is empty.
//
// The pages differ only in ZorvelPage (their keys, controls and ranges).
// Brilliance and voice-clarity levels are shown 0..6 while the driver
// holds 0 or 5..10 (ZorvelStoredLevel / ZorvelShownLevel). A typed value
// is the text's leading decimal number; one outside the box's range
// (negative or past the range, however long) restores the box and shows
// the page's message; nothing is written.
#pragma once

#include "app/BaseHandler.h"

#include <span>

struct ZorvelLevel {
    const char16_t* key;
    const char16_t* slider;
    const char16_t* textBox;
    const char16_t* resetButton;  // null without one
    LONG minimum, maximum;        // the box's range (shown values)
    const char16_t* message;      // shown for a typed value out of range
    bool shownAsLevel;            // shown 0..6, stored 0 or 5..10
    LONG initial;                 // shown; also the reset value
};

struct ZorvelPage {
    const char16_t* feature;
    const char16_t* enableKey;
    const char16_t* switchButton;
    const char16_t* logo;
    std::span<const ZorvelLevel> levels;
    const char16_t* modeKey;      // smart volume's mode; null elsewhere
    bool writesBassMode;          // switching on also writes VIRTUALBASS_Mode 1
};

// Stored 0 or 5..10 from shown 0..6, and back (a stored 1..4 shows 0).
LONG ZorvelStoredLevel(LONG shown);
LONG ZorvelShownLevel(LONG stored);

class CZorvelEffectHandler : public CBaseHandler {
public:
    void Refresh() override;
    BOOL PollChanged() override;
    BOOL OnClick(const std::u16string& name) override;
    void OnSliderChanged(const std::u16string& name, float value, BOOL final) override;
    BOOL OnTextEnter(const std::u16string& name, const std::u16string& text) override;
    BOOL OnTextKillFocus(const std::u16string& name, const std::u16string& text) override;

    // Writes the switch; 1 when it succeeded (then refreshed and reported).
    int SetEnable(int on);
    // The level's slider setter: writes the (stored) value; 1 on success.
    int SetLevelAt(size_t level, int shown);
    int IsEnabled() const { return m_nEnabled; }
    // The shown value the page holds for a level.
    LONG LevelAt(size_t level) const { return m_levels[level]; }

protected:
    explicit CZorvelEffectHandler(const ZorvelPage& page);
    static void RunDefaults(const ZorvelPage& page, int endpointType);
    void Report(const char16_t* key, int flag);

    const ZorvelPage& m_page;
    int m_nEnabled = 0;
    int m_nMode = 0;

private:
    static constexpr size_t kMaxLevels = 3;
    // Writes the shown value of a level and, on success, reports it and keeps it.
    bool WriteLevel(size_t level, LONG shown);
    void SetBoxText(const ZorvelLevel& level, LONG shown, BOOL redraw);
    void SetSliderValue(const ZorvelLevel& level, LONG shown, BOOL redraw);
    int FindLevelByBox(const std::u16string& name) const;

    LONG m_levels[kMaxLevels] = {};
};

class IZorvelAudioBrilliantHandler {
public:
    virtual int SetEnable(int on) = 0;
    virtual int SetLevel(int shown) = 0;
protected:
    ~IZorvelAudioBrilliantHandler() = default;
};

class IZorvelDynamicBassHandler {
public:
    virtual int SetEnable(int on) = 0;
    virtual int NoOperation() = 0;
    virtual int SetLevel(int level) = 0;
    virtual int SetCutOffFrequency(int hertz) = 0;
protected:
    ~IZorvelDynamicBassHandler() = default;
};

class IZorvelSmartVolHandler {
public:
    virtual int SetEnable(int on) = 0;
    virtual int SetMode(int index) = 0;
    virtual int SetLevel(int level) = 0;
protected:
    ~IZorvelSmartVolHandler() = default;
};

class IZorvelVoiceClarityHandler {
public:
    virtual int SetEnable(int on) = 0;
    virtual int SetLevel(int shown) = 0;
    virtual int SetNoiseSuppressionLevel(int level) = 0;
protected:
    ~IZorvelVoiceClarityHandler() = default;
};

class CZorvelAudioBrilliantHandler : public CZorvelEffectHandler, public IZorvelAudioBrilliantHandler {
public:
    CZorvelAudioBrilliantHandler();
    int SetEnable(int on) override { return CZorvelEffectHandler::SetEnable(on); }
    int SetLevel(int shown) override { return SetLevelAt(0, shown); }
    static void InitDefaults(int endpointType);
};

class CZorvelDynamicBassHandler : public CZorvelEffectHandler, public IZorvelDynamicBassHandler {
public:
    CZorvelDynamicBassHandler();
    int SetEnable(int on) override { return CZorvelEffectHandler::SetEnable(on); }
    int NoOperation() override { return 0; }
    int SetLevel(int level) override { return SetLevelAt(0, level); }
    int SetCutOffFrequency(int hertz) override { return SetLevelAt(1, hertz); }
    static void InitDefaults(int endpointType);
};

class CZorvelSmartVolHandler : public CZorvelEffectHandler, public IZorvelSmartVolHandler {
public:
    CZorvelSmartVolHandler();
    int SetEnable(int on) override { return CZorvelEffectHandler::SetEnable(on); }
    // Writes the mode's item index; reported on success.
    int SetMode(int index) override;
    int SetLevel(int level) override { return SetLevelAt(0, level); }
    void OnSelectionChanged(const std::u16string& name, int index) override;
    static void InitDefaults(int endpointType);
};

class CZorvelVoiceClarityHandler : public CZorvelEffectHandler, public IZorvelVoiceClarityHandler {
public:
    CZorvelVoiceClarityHandler();
    int SetEnable(int on) override { return CZorvelEffectHandler::SetEnable(on); }
    int SetLevel(int shown) override { return SetLevelAt(0, shown); }
    int SetNoiseSuppressionLevel(int level) override { return SetLevelAt(1, level); }
    static void InitDefaults(int endpointType);
};
