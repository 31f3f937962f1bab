// The microphone clean-up pages: echo cancellation, beam forming of the
// microphone array, environmental noise cancellation (ENC) and noise
// reduction. Each page has one on/off button and a pair of pictures (on /
// off), some a logo; a click of that button toggles its function (other
// names do nothing). Echo cancellation and beam forming turn ENC off once their own
// switch-on succeeded.
//
// The members differ only in the names of MicSwitchPage below. The echo,
// ENC and noise-reduction pages keep their switch in one flag per family
// shared by every page of it (reloaded by each refresh); beam forming keeps
// it in a field of the page and writes it from the click itself.
#pragma once

#include "app/BaseHandler.h"

struct MicSwitchPage {
    const char16_t* handlerName;
    const char16_t* key;
    const char16_t* button;
    const char16_t* pictureOn;
    const char16_t* pictureOff;
    const char16_t* logo;       // null when the page has none
    bool logoFirst;             // the logo is updated before the pictures
    bool turnsEncOff;           // switching on turns ENC off
    const char16_t* feature;    // the feature word of its default writer
};

class CMicSwitchHandler : public CBaseHandler {
public:
    void Refresh() override;
    // The driver's value differs from the value cache's.
    BOOL PollChanged() override;
    BOOL OnClick(const std::u16string& name) override;

    BOOL IsOn() const { return SwitchState() != 0; }

protected:
    CMicSwitchHandler(const MicSwitchPage& page, int* sharedFlag);

    // Writes the key := (on != 0): 1 when it succeeded, else 0; a
    // successful switch-on of a page that turns ENC off turns it off.
    int WriteSwitch(int on);
    static void RunDefaults(const MicSwitchPage& page, int endpointType);

    int SwitchState() const { return m_pShared != nullptr ? *m_pShared : m_nOwn; }
    int& Switch() { return m_pShared != nullptr ? *m_pShared : m_nOwn; }

    const MicSwitchPage& m_page;

private:
    void ShowSwitch(BOOL on);

    int* m_pShared;
    int m_nOwn = 0;
};

class IMicInAECHandler {
public:
    virtual int SetEnable(const std::u16string& button, int on) = 0;
protected:
    ~IMicInAECHandler() = default;
};
class IMicInENCHandler {
public:
    virtual int SetEnable(const std::u16string& button, int on) = 0;
protected:
    ~IMicInENCHandler() = default;
};
class IMicInNoiseReductionHandler {
public:
    virtual int SetEnable(const std::u16string& button, int on) = 0;
protected:
    ~IMicInNoiseReductionHandler() = default;
};
class IMicInBeamFormingHandler {
public:
    virtual int SetEnable(const std::u16string& button, int on) = 0;
protected:
    ~IMicInBeamFormingHandler() = default;
};

class CMicInAECHandler : public CMicSwitchHandler, public IMicInAECHandler {
public:
    CMicInAECHandler();
    int SetEnable(const std::u16string&, int on) override { return WriteSwitch(on); }
    static void InitDefaults(int endpointType);
};

class CMicInENCHandler : public CMicSwitchHandler, public IMicInENCHandler {
public:
    CMicInENCHandler();
    int SetEnable(const std::u16string&, int on) override { return WriteSwitch(on); }
    static void InitDefaults(int endpointType);
};

class CMicInNoiseReductionHandler : public CMicSwitchHandler, public IMicInNoiseReductionHandler {
public:
    CMicInNoiseReductionHandler();
    int SetEnable(const std::u16string&, int on) override { return WriteSwitch(on); }
    static void InitDefaults(int endpointType);
};

// Its own operation does nothing (0); the click writes the key itself.
class CMicInBeamFormingHandler : public CMicSwitchHandler, public IMicInBeamFormingHandler {
public:
    CMicInBeamFormingHandler();
    int SetEnable(const std::u16string&, int) override { return 0; }
    static void InitDefaults(int endpointType);
};
