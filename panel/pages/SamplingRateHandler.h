// CSamplingRateHandler: the sample rate and bit depth of the shown
// endpoint and, on an S/PDIF output that encodes, its Dolby Digital Live or
// DTS Interactive stream. Only the rates and depths the driver accepts at
// the current channel count are shown; the supported rate canvases are
// packed into the places the markup gave them, in rising rate order.
//
// The two encoders exclude each other, and a rate button turns a running
// encoder off before it writes the rate (an encoder could otherwise never
// be left from this page).
#pragma once

#include "app/BaseHandler.h"

#include "win32/windef.h"

#include <span>

// One rate of the page and the elements named after it.
struct SampleRateRow {
    int rate;
    const char16_t* canvas;
    const char16_t* button;
    const char16_t* diagram;
};
// 44100, 48000, 88200, 96000, 176400, 192000.
extern const std::span<const SampleRateRow> SampleRatePageTable;

class ISamplingRateHandler {
public:
    virtual int SetSampleRate(int rate) = 0;
    // 0 when unreadable.
    virtual int GetSampleRate() = 0;
    // Writes the depth (2 bytes) and reports it (flag 0); the write's result.
    virtual int SetBitDepth(int bits) = 0;
    virtual short GetBitDepth() = 0;
    virtual int IsSupportDolbyDigitalLive() = 0;
    virtual int SetDolbyDigitalLive(int on) = 0;
    // 1 when supported and the switch reads 1.
    virtual int GetDolbyDigitalLive() = 0;
    virtual int IsSupportDTSInteractive() = 0;
    virtual int SetDTSInteractive(int on) = 0;
    virtual int GetDTSInteractive() = 0;

protected:
    ~ISamplingRateHandler() = default;
};

class CSamplingRateHandler : public CBaseHandler, public ISamplingRateHandler {
public:
    explicit CSamplingRateHandler(std::u16string name = u"SamplingRateHandler") : CBaseHandler(std::move(name)) {}

    void Refresh() override;
    BOOL PollChanged() override;
    BOOL OnClick(const std::u16string& name) override;

    int SetSampleRate(int rate) override;
    int GetSampleRate() override;
    int SetBitDepth(int bits) override;
    short GetBitDepth() override;
    int IsSupportDolbyDigitalLive() override;
    // Switched on, DTS Interactive goes off.
    int SetDolbyDigitalLive(int on) override;
    int GetDolbyDigitalLive() override;
    int IsSupportDTSInteractive() override;
    // Switched on, Dolby Digital Live goes off.
    int SetDTSInteractive(int on) override;
    int GetDTSInteractive() override;

private:
    void CaptureRatePositions();
    void ShowSupportedRates();
    void ShowBitDepths(BOOL enable);
    void SelectBitDepthButton();
    // which 1: the rate's diagram; 0: the depth's.
    void ShowDiagram(int which);
    void RedrawRoot();
    // 1 when the device takes the format at the current channel count.
    bool IsFormatSupported(LONG channels, int bits, int rate);
    // An encoder that reads on is written off first (the rate buttons).
    void StopEncoders();
    int WriteEncoder(const WCHAR* key, int on);

    static constexpr int kSlots = 6;
    POINT m_positions[kSlots] = {};
    // Whether the markup had the slot's canvas (a slot without one is never filled).
    bool m_slotTaken[kSlots] = {};
    int m_nPositionsTaken = 0;
};

class CHDMISamplingRateHandler : public CSamplingRateHandler {
public:
    CHDMISamplingRateHandler() : CSamplingRateHandler(u"HDMISamplingRateHandler") {}
};
class CHeadPhoneSamplingRateHandler : public CSamplingRateHandler {
public:
    CHeadPhoneSamplingRateHandler() : CSamplingRateHandler(u"HeadPhoneSamplingRateHandler") {}
};
class CLineInSamplingRateHandler : public CSamplingRateHandler {
public:
    CLineInSamplingRateHandler() : CSamplingRateHandler(u"LineInSamplingRateHandler") {}
};
class CMicInSamplingRateHandler : public CSamplingRateHandler {
public:
    CMicInSamplingRateHandler() : CSamplingRateHandler(u"MicInSamplingRateHandler") {}
};
class CSPDIFInSamplingRateHandler : public CSamplingRateHandler {
public:
    CSPDIFInSamplingRateHandler() : CSamplingRateHandler(u"SPDIFInSamplingRateHandler") {}
};
class CSPDIFOutSamplingRateHandler : public CSamplingRateHandler {
public:
    CSPDIFOutSamplingRateHandler() : CSamplingRateHandler(u"SPDIFOutSamplingRateHandler") {}
};
class CSpeakerSamplingRateHandler : public CSamplingRateHandler {
public:
    CSpeakerSamplingRateHandler() : CSamplingRateHandler(u"SpeakerSamplingRateHandler") {}
};
class CStereoMixSamplingRateHandler : public CSamplingRateHandler {
public:
    CStereoMixSamplingRateHandler() : CSamplingRateHandler(u"StereoMixSamplingRateHandler") {}
};
