/*
 * Keeps the virtual-speaker layout in three places: the members, the stored values and the engine.
 * Load fills the members, repairs what cannot be used and passes the result on; SetValue changes
 * one item at a time, and GetValue answers from the members, except for the level, which it asks
 * of the engine. A read takes two calls, since the selector left by a SetValue tells the next
 * GetValue what to return.
 */
#include "VirtualSpeakerProperty.h"

#include "SettingsInterfaces.h"

#include <cmath>
#include <cstring>

namespace {

constexpr ULONG kSpeakerItemPosition = 0;
constexpr ULONG kSpeakerItemFlag = 1;
constexpr ULONG kSpeakerItemLevel = 2;
constexpr ULONG kLayoutSpeaker = 8;
constexpr ULONG kLayoutItemEnable = 3;
constexpr ULONG kLayoutItemDistance = 4;
constexpr ULONG kLayoutItemCount = 5;
constexpr ULONG kHeadSpeaker = 9;

constexpr float kDefaultDistance = 0.4285714f;  // 3/7
// The defaults stand at Y = 0.5 on a circle of radius 0.718 around the origin: for speaker 0,
// 0.5077524 squared twice is about 0.5156, whose root is 0.718.
constexpr VSPEAKER_POSITION kDefaultSpeakers[kVirtualSpeakers] = {
    {-0.5077524f, 0.5f, 0.5077524f, 1, {}}, {0.5077524f, 0.5f, 0.5077524f, 1, {}},
    {0.0f, 0.5f, 0.7180703f, 0, {}},        {0.18585028f, 0.5f, 0.6936027f, 0, {}},
    {-0.7180703f, 0.5f, -0.00001f, 0, {}},  {0.7180703f, 0.5f, 0.0f, 0, {}},
    {-0.5077524f, 0.5f, -0.5077524f, 0, {}}, {0.5077524f, 0.5f, -0.5077524f, 0, {}}};
constexpr HEAD_POSITION kDefaultHead = {0.0f, 0.0f, 0.0f, 0};
constexpr ULONG kDefaultEnable = 0;

const EFFECT_VALUE kSpeakerValue = {u"VSpeakerPos", sizeof(kDefaultSpeakers), kDefaultSpeakers};
const EFFECT_VALUE kHeadValue = {u"HeadPos", sizeof(kDefaultHead), &kDefaultHead};
const EFFECT_VALUE kEnableValue = {u"EnableZorvel3D", 4, &kDefaultEnable};
const EFFECT_VALUE kDistanceValue = {u"ZorvelDist0dB", 4, &kDefaultDistance};

// The load tells the engine the speakers in this order.
constexpr ULONG kLoadOrder[kVirtualSpeakers] = {0, 1, 4, 5, 2, 3, 6, 7};

// Speaker is at byte 0, Item at 4 and Value at 8; GetValue writes its answer at the same offset 8.
struct VALUE_RECORD {
    ULONG Speaker;
    ULONG Item;
    UCHAR Value[12];
};
static_assert(sizeof(VALUE_RECORD) == kVirtualSpeakerValueBytes);

// Refuses NaN and both infinities. Callers pass &X with a count of 3, which relies on X, Y and Z
// lying next to each other.
BOOLEAN Finite(const float* v, ULONG count)
{
    for (ULONG i = 0; i < count; ++i)
        if (!std::isfinite(v[i]))
            return FALSE;
    return TRUE;
}

}  // namespace

NTSTATUS CVirtualSpeakerProperty::Create(const EFFECT_PROPERTY_CONTEXT& c, IEffectProperty** object)
{
    return Complete(new (NonPagedPool, kRenderPropertyTag) CVirtualSpeakerProperty(), c, &IID_ISpeakerPosition,
                    object);
}

// The member keeps the absolute position and only the difference goes out: X = -0.5 with the head
// at X = 0.1 is sent as -0.6. A head move therefore means placing every speaker again.
NTSTATUS CVirtualSpeakerProperty::PlaceSpeaker(ULONG speaker)
{
    const VSPEAKER_POSITION& s = m_Speakers[speaker];
    return Engine()->SetSpeakerPosition(speaker, s.X - m_Head.X, s.Y - m_Head.Y, s.Z - m_Head.Z);
}

NTSTATUS CVirtualSpeakerProperty::Load()
{
    LoadValue(kSpeakerValue, m_Speakers);
    LoadValue(kHeadValue, &m_Head);
    ULONG enable = 0;
    LoadValue(kEnableValue, &enable);
    m_Enable = static_cast<UCHAR>(enable);
    LoadValue(kDistanceValue, &m_ReferenceDistance);
    // One bad coordinate replaces the whole record, flag included, so a speaker never mixes stored
    // and default coordinates.
    for (ULONG k = 0; k < kVirtualSpeakers; ++k)
        if (!Finite(&m_Speakers[k].X, 3))
            m_Speakers[k] = kDefaultSpeakers[k];
    if (!Finite(&m_Head.X, 3))
        m_Head = kDefaultHead;
    // The engine decides whether the distance is usable. On refusal the member takes the default
    // too, so a later read does not report the refused number.
    if (!NT_SUCCESS(Engine()->SetReferenceDistance(m_ReferenceDistance))) {
        m_ReferenceDistance = kDefaultDistance;
        Engine()->SetReferenceDistance(m_ReferenceDistance);
    }
    for (ULONG speaker : kLoadOrder) {
        PlaceSpeaker(speaker);
        // The front pair starts flagged, the others not, whatever is stored.
        Engine()->SetSpeakerFlag(speaker, speaker < 2 ? 1 : 0);
    }
    // Switched last, once all eight speakers have been placed and flagged. A refusal turns the
    // layout off in the member as well, and the load still succeeds.
    if (!NT_SUCCESS(Engine()->SetSpeakerLayout(m_Enable))) {
        m_Enable = 0;
        Engine()->SetSpeakerLayout(0);
    }
    return STATUS_SUCCESS;
}

STDMETHODIMP CVirtualSpeakerProperty::SetValue(PVOID value, ULONG size)
{
    if (!value || size < kVirtualSpeakerValueBytes)
        return STATUS_UNSUCCESSFUL;
    // A read selector ends here: it changes no setting and only prepares the next GetValue.
    if (m_Selector.Take(value, size))
        return STATUS_SUCCESS;
    VALUE_RECORD r;
    // Copying into a local record removes any need for the caller's buffer to be aligned; bytes
    // past the first 20 are ignored.
    memcpy(&r, value, sizeof(r));
    float v[3];
    memcpy(v, r.Value, sizeof(v));
    if (r.Speaker < kVirtualSpeakers) {
        if (r.Item == kSpeakerItemPosition) {
            if (!Finite(v, 3))
                return STATUS_INVALID_PARAMETER;
            m_Speakers[r.Speaker].X = v[0];
            m_Speakers[r.Speaker].Y = v[1];
            m_Speakers[r.Speaker].Z = v[2];
            PlaceSpeaker(r.Speaker);
            // Writes the table of all eight records, 128 bytes, so flags changed since the last
            // write are saved along with the position.
            return StoreValue(kSpeakerValue, m_Speakers);
        }
        if (r.Item == kSpeakerItemFlag) {
            // The engine is asked first, and the member follows only when it accepts, so a refused
            // flag is not reported back by GetValue.
            const NTSTATUS status = Engine()->SetSpeakerFlag(r.Speaker, r.Value[0]);
            if (NT_SUCCESS(status))
                m_Speakers[r.Speaker].Flag = r.Value[0];  // written with the next position
            return status;
        }
        return STATUS_UNSUCCESSFUL;
    }
    if (r.Speaker == kLayoutSpeaker) {
        if (r.Item == kLayoutItemEnable) {
            const NTSTATUS status = Engine()->SetSpeakerLayout(r.Value[0]);
            if (!NT_SUCCESS(status))
                return status;
            m_Enable = r.Value[0];
            // The stored value is 4 bytes wide and the member one byte, so it is widened before
            // its address is passed.
            const ULONG stored = m_Enable;
            StoreValue(kEnableValue, &stored);
            return status;
        }
        if (r.Item == kLayoutItemDistance) {
            if (!Finite(v, 1))
                return STATUS_INVALID_PARAMETER;
            const NTSTATUS status = Engine()->SetReferenceDistance(v[0]);
            if (!NT_SUCCESS(status))
                return status;
            m_ReferenceDistance = v[0];
            StoreValue(kDistanceValue, &m_ReferenceDistance);
            return status;
        }
        return STATUS_UNSUCCESSFUL;
    }
    if (r.Speaker == kHeadSpeaker && r.Item == kSpeakerItemPosition) {
        if (!Finite(v, 3))
            return STATUS_INVALID_PARAMETER;
        m_Head.X = v[0];
        m_Head.Y = v[1];
        m_Head.Z = v[2];
        // Each position sent earlier was relative to the old head, so all eight go out again.
        for (ULONG speaker = 0; speaker < kVirtualSpeakers; ++speaker)
            PlaceSpeaker(speaker);
        return StoreValue(kHeadValue, &m_Head);
    }
    return STATUS_UNSUCCESSFUL;
}

STDMETHODIMP CVirtualSpeakerProperty::GetValue(PVOID value, ULONG size)
{
    NTSTATUS status = m_Selector.Answer(value, size);
    if (!NT_SUCCESS(status))
        return status;
    // The selector word still carries its marker bit: 0x80000003 has to become 3 before it can be
    // compared with a speaker number.
    const ULONG speaker = m_Selector.Word(0) & ~kReadSelectorBit;
    const ULONG item = m_Selector.Word(1);
    UCHAR* out = static_cast<UCHAR*>(value) + 8;
    if (speaker < kVirtualSpeakers && item == kSpeakerItemPosition) {
        memcpy(out, &m_Speakers[speaker].X, 12);
    } else if (speaker < kVirtualSpeakers && item == kSpeakerItemFlag) {
        // Only the first of the 12 value bytes is written for a flag; the same holds for the 3D
        // switch below.
        out[0] = m_Speakers[speaker].Flag;
    } else if (speaker < kVirtualSpeakers && item == kSpeakerItemLevel) {
        // The level goes through a local and is copied out only on success, so a failed query
        // leaves the value bytes as they were.
        LONG level = 0;
        status = Engine() ? Engine()->GetSpeakerPosition(speaker, &level) : STATUS_UNSUCCESSFUL;
        if (NT_SUCCESS(status))
            memcpy(out, &level, 4);
    } else if (speaker == kLayoutSpeaker && item == kLayoutItemEnable) {
        out[0] = m_Enable;
    } else if (speaker == kLayoutSpeaker && item == kLayoutItemDistance) {
        memcpy(out, &m_ReferenceDistance, 4);
    } else if (speaker == kLayoutSpeaker && item == kLayoutItemCount) {
        const ULONG count = kVirtualSpeakers;
        memcpy(out, &count, 4);
    } else if (speaker == kHeadSpeaker && item == kSpeakerItemPosition) {
        memcpy(out, &m_Head.X, 12);
    } else {
        status = STATUS_UNSUCCESSFUL;
    }
    return status;
}
