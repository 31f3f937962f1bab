#include "TerminalUnit.h"

#include "EndpointType.h"

#include <cstring>

namespace {

constexpr ULONG kJackTag = KX_POOL_TAG("Jack");
constexpr ULONG kJackBlockEntryBytes = 8;
constexpr ULONG kJackColours[16] = {0,        0,        0x808080, 0x0000FF, 0x00FF00, 0xFF0000, 0xFF8000, 0xFFFF00,
                                    0x800080, 0xFF0080, 0,        0,        0,        0,        0xFFFFFF, 0};

ULONG Word(const UCHAR* p) { return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16 | ULONG(p[3]) << 24; }

}  // namespace

ULONG OutputEndpointType(USHORT terminalType)
{
    switch (terminalType) {
    case 0x0101:
        return EndpointStream;
    case 0x0302:
        return EndpointHeadphones;
    case 0x0401:
        return EndpointHandset;
    case 0x0402:
        return EndpointHeadset;
    case 0x0601:
    case 0x0603:
        return EndpointLine;
    case 0x0605:
        return EndpointSpdif;
    default:
        return EndpointSpeaker;
    }
}

ULONG InputEndpointType(USHORT terminalType)
{
    if (terminalType >= 0x0201 && terminalType <= 0x0206)
        return EndpointMic;
    if (terminalType >= 0x0403 && terminalType <= 0x0405)
        return EndpointSpeakerphone;
    switch (terminalType) {
    case 0x0101:
        return EndpointStream;
    case 0x0401:
        return EndpointHandset;
    case 0x0402:
        return EndpointHeadset;
    case 0x0603:
        return EndpointLine;
    case 0x0605:
        return EndpointSpdif;
    default:
        return EndpointAux;
    }
}

ULONG InputCapabilityType(USHORT terminalType)
{
    switch (terminalType) {
    case 0x0201:
        return EndpointMic;
    case 0x0202:
        return EndpointDesktopMic;
    case 0x0302:
        return EndpointHeadphones;
    case 0x0401:
        return EndpointHandset;
    case 0x0402:
        return EndpointHeadset;
    case 0x0605:
        return EndpointSpdif;
    default:
        return EndpointLine;
    }
}

CUACTerminalUnit::CUACTerminalUnit(PUNKNOWN outerUnknown, UCHAR subtype, ULONG index, USHORT classVersion)
    : CUACUnit(outerUnknown, subtype, index), m_ClassVersion(classVersion)
{
}

NTSTATUS CUACTerminalUnit::ReadJacks(JackRecord** records, ULONG* count)
{
    *records = nullptr;
    *count = 0;
    UCHAR first[1 + kJackBlockEntryBytes] = {};
    ULONG moved = 0;
    NTSTATUS status = SendRequest(URB_FUNCTION_VENDOR_INTERFACE, TRUE, kTerminalVendorGet, kTerminalJackBlock, first,
                                  sizeof(first), &moved);
    if (!NT_SUCCESS(status) || moved < 1 || first[0] == 0)
        return STATUS_SUCCESS;
    ULONG jacks = first[0];
    ULONG bytes = 1 + jacks * kJackBlockEntryBytes;
    auto* block = static_cast<UCHAR*>(AllocateZeroedPool(NonPagedPool, bytes, kJackTag));
    auto* out = static_cast<JackRecord*>(AllocateZeroedPool(NonPagedPool, jacks * sizeof(JackRecord), kJackTag));
    if (!block || !out) {
        if (block)
            ExFreePoolWithTag(block, kJackTag);
        FreeJacks(out);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    status = SendRequest(URB_FUNCTION_VENDOR_INTERFACE, TRUE, kTerminalVendorGet, kTerminalJackBlock, block, bytes,
                         &moved);
    // The second answer must hold every jack the first one counted.
    if (!NT_SUCCESS(status) || moved != bytes || block[0] != jacks) {
        DbgPrint("CUACTerminalUnit::ReadJacks: terminal %u jack block refused (%u of %u bytes)\n", m_Id, moved, bytes);
        ExFreePoolWithTag(block, kJackTag);
        FreeJacks(out);
        return STATUS_SUCCESS;
    }
    for (ULONG j = 0; j < jacks; ++j) {
        const UCHAR* entry = block + 1 + j * kJackBlockEntryBytes;
        ULONG config = Word(entry + 4);
        JackRecord& r = out[j];
        r.channelMapping = Word(entry);
        r.colour = kJackColours[(config >> 12) & 0xF];
        r.connectionType = (config >> 16) & 0xFF;
        r.geometricLocation = (config >> 24) & 0xF;
        r.generalLocation = (config >> 28) & 0xF;
        r.presenceDetection = ((config >> 8) & 0xF) == 0 ? 1 : 0;
    }
    ExFreePoolWithTag(block, kJackTag);
    *records = out;
    *count = jacks;
    return STATUS_SUCCESS;
}

ULONG CUACTerminalUnit::ReadJackPresence()
{
    UCHAR answer[6] = {};
    ULONG moved = 0;
    NTSTATUS status = SendRequest(URB_FUNCTION_VENDOR_INTERFACE, TRUE, kTerminalVendorGet, kTerminalJackPresence,
                                  answer, sizeof(answer), &moved);
    return NT_SUCCESS(status) && moved >= 5 ? Word(answer + 1) : 0;
}

VOID CUACTerminalUnit::MarkConnected(JackRecord* records, ULONG count, ULONG mask)
{
    for (ULONG j = 0; j < count; ++j)
        records[j].connected = (records[j].channelMapping & mask) || !records[j].presenceDetection ? 1 : 0;
}

VOID CUACTerminalUnit::FreeJacks(JackRecord* records)
{
    if (records)
        ExFreePoolWithTag(records, kJackTag);
}

NTSTATUS CUACTerminalUnit::CopyRecords(const JackRecord* records, ULONG count, ULONG bytes, PVOID buffer)
{
    if (!buffer || !bytes || !count)
        return STATUS_INVALID_PARAMETER;
    ULONG all = count * kUacJackRecordBytes;
    std::memcpy(buffer, records, bytes < all ? bytes : all);
    return STATUS_SUCCESS;
}
