// CSfxVirtualizer: the SFX virtualiser's settings and its convolution
// engine (CSfxEngine). It turns an eight-channel block (node order FL, FR,
// C, LFE, BL, BR, SL, SR, at +-1.0 scale) into two channels for headphones
// (headphone branch) or a pair of speakers (speaker branch, the crosstalk
// filter of the speaker span), in place into channels 0 and 1. Disabled,
// or without an engine, it is the plain stereo fold
//   L = (FL + 0.707 C + LFE + BL + SL) / 2, R = (FR + 0.707 C + LFE + BR + SR) / 2
// without delay.
//
// The driver context creates it on the first enable and keeps it; the
// render chain compares the settings record with the getters before each
// block and calls the setters on a change. The setters store values
// unchecked (the driver context's setters refuse out-of-range values); a
// room, angle or variant setter of the active branch reloads the engine's
// filter set, which the speaker branch picks by (speaker room, variant,
// angle) and the headphone branch by (headphone room, variant, 30 degrees).
#pragma once

#include "NodeStageInterfaces.h"
#include "SfxEngine.h"

class CSfxVirtualizer : public CEngineObject, public ISfxVirtualizerStage {
public:
    CSfxVirtualizer();
    virtual ~CSfxVirtualizer();
    CSfxVirtualizer(const CSfxVirtualizer&) = delete;
    CSfxVirtualizer& operator=(const CSfxVirtualizer&) = delete;

    // Eight planar channels in node order; the result in channels 0 and 1.
    VOID Process(float* const* channels, ULONG frames);

    // ISfxVirtualizerStage
    VOID SetEnabled(LONG flag) override { m_Enabled = flag; }
    VOID SetSpeakerMode(LONG mode) override;
    LONG SetFormat(const WAVEFORMATEXTENSIBLE* format) override;
    VOID SetSpeakerRoom(LONG room) override;
    VOID SetHeadphoneRoom(LONG room) override;
    VOID Destroy() override { delete this; }

    VOID SetSpeakerAngle(LONG angle);
    VOID SetSpeakerVariant(LONG flag);
    VOID SetHeadphoneVariant(LONG flag);
    // Index 0..4 -> span 5, 10, 15, 20, 30; another value is kept as it is.
    VOID SetSpeakerSpan(LONG index);

    LONG GetEnabled() const { return m_Enabled; }
    LONG GetSpeakerMode() const { return m_SpeakerMode; }
    LONG GetSpeakerRoom() const { return m_SpeakerRoom; }
    LONG GetHeadphoneRoom() const { return m_HeadphoneRoom; }
    LONG GetSpeakerAngle() const { return m_SpeakerAngle; }
    LONG GetSpeakerSpan() const { return m_SpeakerSpan; }
    LONG GetSpeakerVariant() const { return m_SpeakerVariant; }
    LONG GetHeadphoneVariant() const { return m_HeadphoneVariant; }
    CSfxEngine* Engine() const { return m_Engine; }

    // Angle index 0..3 or value 25, 30, 35, 40 (31: the separate set) to a
    // filter set id of the variant's family; -1 for anything else.
    static LONG FilterSetId(LONG variant, LONG angle);
    // Span index 0..4 to 5, 10, 15, 20, 30 degrees; another value as it is.
    static LONG SpanOfIndex(LONG index);

private:
    VOID LoadSpeakerSet();
    VOID LoadHeadphoneSet();

    CSfxEngine* m_Engine;
    LONG m_SpeakerMode;
    LONG m_Enabled;
    LONG m_SpeakerRoom;
    LONG m_HeadphoneRoom;
    LONG m_SpeakerAngle;
    LONG m_HeadphoneAngle;
    LONG m_SpeakerSpan;
    LONG m_SpeakerVariant;
    LONG m_HeadphoneVariant;
};

// Makes the virtualiser (null when it cannot be allocated); returns 1.
ULONG CreateSfxVirtualizer(ISfxVirtualizerStage** stage);
