/*
 * Holds separate speaker and headphone settings and turns them into filter set, room and crosstalk
 * choices for one convolution engine. Setters store their value and pass it on if it concerns the
 * current mode, so the mode should be set before the rooms, angles and variants. Process runs the
 * engine when enabled, and otherwise a plain stereo downmix.
 */
#include "SfxVirtualizer.h"

#include "PlanarMix.h"

namespace {

constexpr LONG kDefaultRoom = 1;
constexpr LONG kDefaultAngle = 30;
constexpr LONG kDefaultSpan = 20;
constexpr LONG kSpans[] = {5, 10, 15, 20, 30};
constexpr float kBypassGain = 2.0f;
constexpr ULONG kVirtualizerChannels = 8;

}  // namespace

CSfxVirtualizer::CSfxVirtualizer()
    : m_Engine(nullptr), m_SpeakerMode(0), m_Enabled(0), m_SpeakerRoom(kDefaultRoom), m_HeadphoneRoom(kDefaultRoom),
      m_SpeakerAngle(kDefaultAngle), m_HeadphoneAngle(kDefaultAngle), m_SpeakerSpan(kDefaultSpan),
      m_SpeakerVariant(0), m_HeadphoneVariant(0)
{
    m_Engine = new CSfxEngine();
    // An engine that could not get its resources is dropped, so a null m_Engine is the one failure
    // sign the other methods test; Process then downmixes.
    if (m_Engine && !m_Engine->IsValid()) {
        delete m_Engine;
        m_Engine = nullptr;
    }
}

CSfxVirtualizer::~CSfxVirtualizer()
{
    delete m_Engine;
}

ULONG CreateSfxVirtualizer(ISfxVirtualizerStage** stage)
{
    if (stage)
        *stage = new CSfxVirtualizer();
    return 1;
}

LONG CSfxVirtualizer::FilterSetId(LONG variant, LONG angle)
{
    // Set 31 has no second variant, so it is answered before the table.
    if (angle == 31)
        return 31;
    static constexpr struct {
        LONG Index, Degrees, Variant0, Variant1;
    } kAngles[] = {{0, 25, 24, 25}, {1, 30, 29, 30}, {2, 35, 34, 35}, {3, 40, 39, 40}};
    // An angle may be given as index or in degrees: 1 and 30 both yield set 29, or 30 with the
    // variant flag. An unknown angle gives -1, which SelectRoom turns into set 24.
    for (const auto& row : kAngles)
        if (angle == row.Index || angle == row.Degrees)
            return variant ? row.Variant1 : row.Variant0;
    return -1;
}

VOID CSfxVirtualizer::LoadSpeakerSet()
{
    if (m_Engine && m_SpeakerMode)
        m_Engine->SelectRoom(m_SpeakerRoom, FilterSetId(m_SpeakerVariant, m_SpeakerAngle));
}

VOID CSfxVirtualizer::LoadHeadphoneSet()
{
    if (m_Engine && !m_SpeakerMode)
        m_Engine->SelectRoom(m_HeadphoneRoom, FilterSetId(m_HeadphoneVariant, m_HeadphoneAngle));
}

LONG CSfxVirtualizer::SetFormat(const WAVEFORMATEXTENSIBLE* format)
{
    if (!m_Engine || !format)
        return -1;
    // The engine is always told eight inputs, matching what Process passes; the format's channel
    // count sets the outputs.
    m_Engine->SetFormat(format->Format.nSamplesPerSec, kVirtualizerChannels, format->Format.nChannels);
    return 1;
}

VOID CSfxVirtualizer::SetSpeakerMode(LONG mode)
{
    m_SpeakerMode = mode;
    // Span 0 has no table row and therefore selects the pass-through. No filter set is loaded
    // here.
    if (m_Engine)
        m_Engine->SetCrosstalkFilter(mode ? m_SpeakerSpan : 0);
}

VOID CSfxVirtualizer::SetSpeakerRoom(LONG room)
{
    m_SpeakerRoom = room;
    LoadSpeakerSet();
}

VOID CSfxVirtualizer::SetSpeakerAngle(LONG angle)
{
    m_SpeakerAngle = angle;
    LoadSpeakerSet();
}

VOID CSfxVirtualizer::SetSpeakerVariant(LONG flag)
{
    m_SpeakerVariant = flag;
    LoadSpeakerSet();
}

VOID CSfxVirtualizer::SetHeadphoneRoom(LONG room)
{
    m_HeadphoneRoom = room;
    LoadHeadphoneSet();
}

VOID CSfxVirtualizer::SetHeadphoneVariant(LONG flag)
{
    m_HeadphoneVariant = flag;
    LoadHeadphoneSet();
}

LONG CSfxVirtualizer::SpanOfIndex(LONG index)
{
    // Indices 0..4 map to spans, so 3 gives 20; other values pass unchanged, so 20 also means 20
    // degrees, while 5 is taken as a span.
    return index >= 0 && index < static_cast<LONG>(sizeof(kSpans) / sizeof(kSpans[0])) ? kSpans[index] : index;
}

VOID CSfxVirtualizer::SetSpeakerSpan(LONG index)
{
    m_SpeakerSpan = SpanOfIndex(index);
    if (m_Engine)
        m_Engine->SetCrosstalkFilter(m_SpeakerMode ? m_SpeakerSpan : 0);
}

VOID CSfxVirtualizer::Process(float* const* channels, ULONG frames)
{
    // Either path works in place on the caller's array, which must hold eight channel pointers.
    if (m_Enabled && m_Engine)
        m_Engine->Process(channels, 2, channels, kVirtualizerChannels, frames);
    else
        PlanarMix(channels, 2, channels, kVirtualizerChannels, frames, kBypassGain);
}
