// CUACTerminalUnit: what input and output terminal units share: the jack
// records read from the device's vendor jack block, jack presence, and
// the answers their terminal nodes (CUACTerminalNode) forward to them.
#pragma once

#include "UacUnit.h"

// One jack as GetJacks returns it (36 bytes).
struct JackRecord {
    ULONG channelMapping;
    ULONG colour;  // 0x00RRGGBB
    ULONG connectionType;
    ULONG geometricLocation;
    ULONG generalLocation;
    ULONG portConnection;
    ULONG reserved;
    ULONG connected;
    ULONG presenceDetection;
};
static_assert(sizeof(JackRecord) == kUacJackRecordBytes);

// Vendor requests of the terminals on the AudioControl interface.
inline constexpr UCHAR kTerminalVendorGet = 0x81;
inline constexpr UCHAR kTerminalVendorGetOutputTypes = 0x86;
inline constexpr USHORT kTerminalJackBlock = 0x02FF;
inline constexpr USHORT kTerminalJackPresence = 0x0200;
inline constexpr USHORT kTerminalOutputType = 0x0800;

class CUACTerminalUnit : public CUACUnit {
public:
    CUACTerminalUnit(PUNKNOWN outerUnknown, UCHAR subtype, ULONG index, USHORT classVersion);

    // Jacks of the node standing for `endpointType`, with their state now.
    virtual ULONG JackCountOf(ULONG endpointType) = 0;
    virtual NTSTATUS CopyJacksOf(ULONG endpointType, ULONG bytes, PVOID buffer) = 0;
    virtual NTSTATUS SelectEndpointType(ULONG endpointType) = 0;

    USHORT TerminalType() const { return static_cast<USHORT>(m_Descriptor[4] | m_Descriptor[5] << 8); }

protected:
    // Reads the jack block: a count byte, then 8 bytes per jack. A failed
    // or short answer leaves no jacks.
    NTSTATUS ReadJacks(JackRecord** records, ULONG* count);
    // The mask of connected channels (0 when the device does not say).
    ULONG ReadJackPresence();
    static VOID MarkConnected(JackRecord* records, ULONG count, ULONG mask);
    static VOID FreeJacks(JackRecord* records);
    // Copies min(bytes, count x 36) bytes.
    static NTSTATUS CopyRecords(const JackRecord* records, ULONG count, ULONG bytes, PVOID buffer);

    USHORT m_ClassVersion;
};

// Endpoint type of a terminal type: output terminals (and output types),
// input terminals, and the capability lookup of input terminals.
ULONG OutputEndpointType(USHORT terminalType);
ULONG InputEndpointType(USHORT terminalType);
ULONG InputCapabilityType(USHORT terminalType);
