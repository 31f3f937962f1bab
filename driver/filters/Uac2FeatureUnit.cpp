#include "Uac2FeatureUnit.h"

#include "AudioControlDescriptors.h"
#include "TopologyTables.h"
#include "usb/usbaudio.h"

namespace {

constexpr ULONG kTag20 = KX_POOL_TAG("UA20");
constexpr UCHAR kBlockSelector = 0x80;
// The parameter block: a 16-byte header, its total length at byte 16 and
// one 32-bit control word per channel from byte 18.
constexpr USHORT kBlockLengthOffset = 16;
constexpr ULONG kBlockWordsOffset = 18;
// Master and up to 32 channels; a longer claim is not a parameter block.
constexpr ULONG kMaxBlockBytes = kBlockWordsOffset + 4 * 33;

constexpr FeatureControl kControls20[] = {
    {uac::FU_MUTE, UacNodeMute, FALSE},
    {uac::FU_VOLUME, UacNodeVolume, TRUE},
    {uac::FU_BASS, UacNodeBass, TRUE},
    {uac::FU_MID, UacNodeMid, TRUE},
    {uac::FU_TREBLE, UacNodeTreble, TRUE},
    {uac::FU_AUTOMATIC_GAIN, UacNodeAgc, FALSE},
    {uac::FU_LOUDNESS, UacNodeLoudness, FALSE},
    // The input gain amplifies the unit's input (a microphone's preamplifier):
    // it is the microphone boost of the topology.
    {uac::FU_INPUT_GAIN, TopologyNodeMicBoost, TRUE},
    {12, UacNodeDeviceLevel, TRUE},
    {0x90, UacNodeDeviceSwitch, FALSE},
    {0x82, UacNodeDeviceLevel, TRUE},
};

ULONG Word(const UCHAR* p) { return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16 | ULONG(p[3]) << 24; }


}  // namespace

CUAC2FeatureUnit::CUAC2FeatureUnit(PUNKNOWN outerUnknown, ULONG index) : CUACFeatureUnit(outerUnknown, index, kTag20)
{
}

CUAC2FeatureUnit::~CUAC2FeatureUnit()
{
    if (m_Block)
        ExFreePoolWithTag(m_Block, kTag20);
}

NTSTATUS CUAC2FeatureUnit::Init(const UCHAR* descriptor, IUSBAudioFunction* function)
{
    NTSTATUS status = InitBase(descriptor, function);
    if (NT_SUCCESS(status)) {
        ReadParameterBlock();
        status = BuildNodes(function);
    }
    if (NT_SUCCESS(status))
        LinkNodes();
    else
        DbgPrint("CUAC2FeatureUnit::Init: unit %u failed, ntStatus = %x\n", m_Id, status);
    return status;
}

VOID CUAC2FeatureUnit::ReadParameterBlock()
{
    UCHAR header[2] = {};
    if (!NT_SUCCESS(GetExact(URB_FUNCTION_CLASS_INTERFACE, uac::MEM, kBlockLengthOffset, header, sizeof(header))))
        return;
    ULONG length = ULONG(header[0]) | ULONG(header[1]) << 8;
    if (length < kBlockWordsOffset + 4 || length > kMaxBlockBytes) {
        DbgPrint("CUAC2FeatureUnit::ReadParameterBlock: unit %u block length %u ignored\n", m_Id, length);
        return;
    }
    m_Block = static_cast<UCHAR*>(AllocateZeroedPool(NonPagedPool, length, kTag20));
    if (!m_Block)
        return;
    if (!NT_SUCCESS(GetExact(URB_FUNCTION_CLASS_INTERFACE, uac::MEM, 0, m_Block, length))) {
        ExFreePoolWithTag(m_Block, kTag20);
        m_Block = nullptr;
        return;
    }
    m_BlockBytes = length;
    m_BlockWords = (length - kBlockWordsOffset) / 4;
}

ULONG CUAC2FeatureUnit::ChannelEntries() const { return FeatureUnitControlCount(kAudioClass20, m_Descriptor); }

BOOLEAN CUAC2FeatureUnit::HasControl(ULONG number, ULONG controlSelector) const
{
    ULONG c = controlSelector & ~ULONG(kBlockSelector);
    if (c < 1 || c > 16)
        return FALSE;
    ULONG pair = 3u << (2 * (c - 1));
    if (controlSelector & kBlockSelector) {
        if (!m_Block || number >= m_BlockWords)
            return FALSE;
        return (Word(m_Block + kBlockWordsOffset + 4 * number) & pair) ? TRUE : FALSE;
    }
    return (FeatureUnitControls(kAudioClass20, m_Descriptor, number) & pair) ? TRUE : FALSE;
}

const FeatureControl* CUAC2FeatureUnit::Controls(ULONG* count) const
{
    *count = sizeof(kControls20) / sizeof(kControls20[0]);
    return kControls20;
}

NTSTATUS CUAC2FeatureUnit::ReadCurrent(ULONG controlSelector, ULONG number, LONG* value)
{
    UCHAR wire[2] = {};
    USHORT wValue = static_cast<USHORT>(controlSelector << 8 | number);
    NTSTATUS status = GetExact(URB_FUNCTION_CLASS_INTERFACE, uac::CUR, wValue, wire, FeatureWireBytes(controlSelector));
    if (NT_SUCCESS(status))
        *value = FeatureWireToLevel(controlSelector, wire);
    return status;
}

NTSTATUS CUAC2FeatureUnit::WriteCurrent(ULONG controlSelector, ULONG number, LONG value)
{
    UCHAR wire[2] = {};
    FeatureLevelToWire(controlSelector, value, wire);
    USHORT wValue = static_cast<USHORT>(controlSelector << 8 | number);
    return SendRequest(URB_FUNCTION_CLASS_INTERFACE, FALSE, uac::CUR, wValue, wire, FeatureWireBytes(controlSelector));
}

// RANGE: wNumSubRanges, then {MIN, MAX, RES} in the control's wire width;
// the first sub-range is the range.
NTSTATUS CUAC2FeatureUnit::ReadRange(ULONG controlSelector, ULONG number, LONG* maximum, LONG* minimum, LONG* step)
{
    ULONG bytes = FeatureWireBytes(controlSelector);
    UCHAR answer[2 + 3 * 2] = {};
    ULONG length = 2 + 3 * bytes;
    USHORT wValue = static_cast<USHORT>(controlSelector << 8 | number);
    NTSTATUS status = GetExact(URB_FUNCTION_CLASS_INTERFACE, uac::RANGE, wValue, answer, length);
    if (!NT_SUCCESS(status))
        return status;
    if ((answer[0] | answer[1] << 8) == 0)
        return STATUS_DEVICE_DATA_ERROR;
    UCHAR wire[2] = {};
    LONG* outputs[3] = {minimum, maximum, step};
    for (ULONG i = 0; i < 3; ++i) {
        for (ULONG b = 0; b < bytes; ++b)
            wire[b] = answer[2 + i * bytes + b];
        *outputs[i] = FeatureWireToLevel(controlSelector, wire);
    }
    if (*step <= 0)
        *step = *step < 0 ? -*step : 1;
    return STATUS_SUCCESS;
}
