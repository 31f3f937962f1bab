// Kernel-streaming core types: identifiers, property/event/method requests,
// data formats and ranges, pin descriptors and connections, stream headers,
// the I/O control codes and the GUIDs of the core property sets.
// Layouts are those of Windows x64.
#pragma once

#include "base/wintypes.h"

// ---------------------------------------------------------------------------
// Identifiers and requests

union KSIDENTIFIER {
    struct {
        GUID Set;
        ULONG Id;
        ULONG Flags;
    };
    LONGLONG Alignment;
};
typedef KSIDENTIFIER* PKSIDENTIFIER;
typedef KSIDENTIFIER KSPROPERTY, *PKSPROPERTY;
typedef KSIDENTIFIER KSMETHOD, *PKSMETHOD;
typedef KSIDENTIFIER KSEVENT, *PKSEVENT;
typedef KSIDENTIFIER KSPIN_INTERFACE, *PKSPIN_INTERFACE;
typedef KSIDENTIFIER KSPIN_MEDIUM, *PKSPIN_MEDIUM;
static_assert(sizeof(KSIDENTIFIER) == 24);

// Verbs and modifiers of KSPROPERTY::Flags.
inline constexpr ULONG KSPROPERTY_TYPE_GET = 0x00000001;
inline constexpr ULONG KSPROPERTY_TYPE_SET = 0x00000002;
inline constexpr ULONG KSPROPERTY_TYPE_SETSUPPORT = 0x00000100;
inline constexpr ULONG KSPROPERTY_TYPE_BASICSUPPORT = 0x00000200;
inline constexpr ULONG KSPROPERTY_TYPE_RELATIONS = 0x00000400;
inline constexpr ULONG KSPROPERTY_TYPE_SERIALIZESET = 0x00000800;
inline constexpr ULONG KSPROPERTY_TYPE_DEFAULTVALUES = 0x00010000;
inline constexpr ULONG KSPROPERTY_TYPE_TOPOLOGY = 0x10000000;

// Verbs and modifiers of KSEVENT::Flags.
inline constexpr ULONG KSEVENT_TYPE_ENABLE = 0x00000001;
inline constexpr ULONG KSEVENT_TYPE_ONESHOT = 0x00000002;
inline constexpr ULONG KSEVENT_TYPE_ENABLEBUFFERED = 0x00000004;
inline constexpr ULONG KSEVENT_TYPE_SETSUPPORT = 0x00000100;
inline constexpr ULONG KSEVENT_TYPE_BASICSUPPORT = 0x00000200;
inline constexpr ULONG KSEVENT_TYPE_QUERYBUFFER = 0x00000400;
inline constexpr ULONG KSEVENT_TYPE_TOPOLOGY = 0x10000000;

// A property addressed to a node of a filter.
struct KSP_NODE {
    KSPROPERTY Property;
    ULONG NodeId;
    ULONG Reserved;
};
typedef KSP_NODE* PKSP_NODE;
static_assert(sizeof(KSP_NODE) == 32);

// A node property whose instance data starts with a channel number.
struct KSNODEPROPERTY {
    KSPROPERTY Property;
    ULONG NodeId;
    ULONG Reserved;
};
typedef KSNODEPROPERTY* PKSNODEPROPERTY;
static_assert(sizeof(KSNODEPROPERTY) == 32);

struct KSNODEPROPERTY_AUDIO_CHANNEL {
    KSNODEPROPERTY NodeProperty;
    LONG Channel;
    ULONG Reserved;
};
static_assert(sizeof(KSNODEPROPERTY_AUDIO_CHANNEL) == 40);

// A property addressed to a pin factory of a filter.
struct KSP_PIN {
    KSPROPERTY Property;
    ULONG PinId;
    union {
        ULONG Reserved;
        ULONG Flags;
    };
};
typedef KSP_PIN* PKSP_PIN;
static_assert(sizeof(KSP_PIN) == 32);

// An event addressed to a node.
struct KSE_NODE {
    KSEVENT Event;
    ULONG NodeId;
    ULONG Reserved;
};
typedef KSE_NODE* PKSE_NODE;
static_assert(sizeof(KSE_NODE) == 32);

struct KSE_PIN {
    KSEVENT Event;
    ULONG PinId;
    ULONG Reserved;
};
static_assert(sizeof(KSE_PIN) == 32);


// Header of a variable-length answer: total size in bytes, then Count items.
struct KSMULTIPLE_ITEM {
    ULONG Size;
    ULONG Count;
};
typedef KSMULTIPLE_ITEM* PKSMULTIPLE_ITEM;
static_assert(sizeof(KSMULTIPLE_ITEM) == 8);

// ---------------------------------------------------------------------------
// Property descriptions (basic support answers)

struct KSPROPERTY_DESCRIPTION {
    ULONG AccessFlags;
    ULONG DescriptionSize;
    KSIDENTIFIER PropTypeSet;
    ULONG MembersListCount;
    ULONG Reserved;
};
typedef KSPROPERTY_DESCRIPTION* PKSPROPERTY_DESCRIPTION;
static_assert(sizeof(KSPROPERTY_DESCRIPTION) == 40);
static_assert(offsetof(KSPROPERTY_DESCRIPTION, PropTypeSet) == 8 && offsetof(KSPROPERTY_DESCRIPTION, MembersListCount) == 32);

struct KSPROPERTY_MEMBERSHEADER {
    ULONG MembersFlags;
    ULONG MembersSize;
    ULONG MembersCount;
    ULONG Flags;
};
typedef KSPROPERTY_MEMBERSHEADER* PKSPROPERTY_MEMBERSHEADER;
static_assert(sizeof(KSPROPERTY_MEMBERSHEADER) == 16);

inline constexpr ULONG KSPROPERTY_MEMBER_RANGES = 0x00000001;
inline constexpr ULONG KSPROPERTY_MEMBER_STEPPEDRANGES = 0x00000002;
inline constexpr ULONG KSPROPERTY_MEMBER_VALUES = 0x00000003;
inline constexpr ULONG KSPROPERTY_MEMBER_FLAG_DEFAULT = 0x00000001;
inline constexpr ULONG KSPROPERTY_MEMBER_FLAG_BASICSUPPORT_MULTICHANNEL = 0x00000002;
inline constexpr ULONG KSPROPERTY_MEMBER_FLAG_BASICSUPPORT_UNIFORM = 0x00000004;

union KSPROPERTY_BOUNDS_LONG {
    struct {
        LONG SignedMinimum;
        LONG SignedMaximum;
    };
    struct {
        ULONG UnsignedMinimum;
        ULONG UnsignedMaximum;
    };
};
static_assert(sizeof(KSPROPERTY_BOUNDS_LONG) == 8);

union KSPROPERTY_BOUNDS_LONGLONG {
    struct {
        LONGLONG SignedMinimum;
        LONGLONG SignedMaximum;
    };
    struct {
        ULONGLONG UnsignedMinimum;
        ULONGLONG UnsignedMaximum;
    };
};
static_assert(sizeof(KSPROPERTY_BOUNDS_LONGLONG) == 16);

struct KSPROPERTY_STEPPING_LONG {
    ULONG SteppingDelta;
    ULONG Reserved;
    KSPROPERTY_BOUNDS_LONG Bounds;
};
typedef KSPROPERTY_STEPPING_LONG* PKSPROPERTY_STEPPING_LONG;
static_assert(sizeof(KSPROPERTY_STEPPING_LONG) == 16);

struct KSPROPERTY_STEPPING_LONGLONG {
    ULONGLONG SteppingDelta;
    KSPROPERTY_BOUNDS_LONGLONG Bounds;
};
static_assert(sizeof(KSPROPERTY_STEPPING_LONGLONG) == 24);

// Variant type codes used in PropTypeSet.Id.
inline constexpr ULONG VT_EMPTY = 0;
inline constexpr ULONG VT_I2 = 2;
inline constexpr ULONG VT_I4 = 3;
inline constexpr ULONG VT_R4 = 4;
inline constexpr ULONG VT_BOOL = 11;
inline constexpr ULONG VT_UI1 = 17;
inline constexpr ULONG VT_UI2 = 18;
inline constexpr ULONG VT_UI4 = 19;
inline constexpr ULONG VT_I8 = 20;
inline constexpr ULONG VT_UI8 = 21;
inline constexpr ULONG VT_ILLEGAL = 0xFFFF;
inline constexpr ULONG VT_ARRAY = 0x2000;

// ---------------------------------------------------------------------------
// Data formats and ranges

union KSDATAFORMAT {
    struct {
        ULONG FormatSize;
        ULONG Flags;
        ULONG SampleSize;
        ULONG Reserved;
        GUID MajorFormat;
        GUID SubFormat;
        GUID Specifier;
    };
    LONGLONG Alignment;
};
typedef KSDATAFORMAT* PKSDATAFORMAT;
typedef KSDATAFORMAT KSDATARANGE, *PKSDATARANGE;
static_assert(sizeof(KSDATAFORMAT) == 64);
static_assert(offsetof(KSDATAFORMAT, MajorFormat) == 16 && offsetof(KSDATAFORMAT, Specifier) == 48);

inline constexpr ULONG KSDATAFORMAT_ATTRIBUTES = 0x00000002;
inline constexpr ULONG KSDATARANGE_ATTRIBUTES = 0x00000002;
inline constexpr ULONG KSDATARANGE_REQUIRED_ATTRIBUTES = 0x00000001;

// ---------------------------------------------------------------------------
// Pins

enum KSPIN_DATAFLOW : INT {
    KSPIN_DATAFLOW_IN = 1,
    KSPIN_DATAFLOW_OUT = 2,
};
typedef KSPIN_DATAFLOW* PKSPIN_DATAFLOW;

enum KSPIN_COMMUNICATION : INT {
    KSPIN_COMMUNICATION_NONE = 0,
    KSPIN_COMMUNICATION_SINK = 1,
    KSPIN_COMMUNICATION_SOURCE = 2,
    KSPIN_COMMUNICATION_BOTH = 3,
    KSPIN_COMMUNICATION_BRIDGE = 4,
};
typedef KSPIN_COMMUNICATION* PKSPIN_COMMUNICATION;

struct KSPIN_DESCRIPTOR {
    ULONG InterfacesCount;
    const KSPIN_INTERFACE* Interfaces;
    ULONG MediumsCount;
    const KSPIN_MEDIUM* Mediums;
    ULONG DataRangesCount;
    const PKSDATARANGE* DataRanges;
    KSPIN_DATAFLOW DataFlow;
    KSPIN_COMMUNICATION Communication;
    const GUID* Category;
    const GUID* Name;
    union {
        LONGLONG Reserved;
        struct {
            ULONG ConstrainedDataRangesCount;
            PKSMULTIPLE_ITEM* ConstrainedDataRanges;
        };
    };
};
typedef KSPIN_DESCRIPTOR* PKSPIN_DESCRIPTOR;
static_assert(sizeof(KSPIN_DESCRIPTOR) == 88);
static_assert(offsetof(KSPIN_DESCRIPTOR, DataFlow) == 48 && offsetof(KSPIN_DESCRIPTOR, Category) == 56);

struct KSPIN_CINSTANCES {
    ULONG PossibleCount;
    ULONG CurrentCount;
};
static_assert(sizeof(KSPIN_CINSTANCES) == 8);

struct KSPRIORITY {
    ULONG PriorityClass;
    ULONG PrioritySubClass;
};
static_assert(sizeof(KSPRIORITY) == 8);
inline constexpr ULONG KSPRIORITY_LOW = 0x00000001;
inline constexpr ULONG KSPRIORITY_NORMAL = 0x40000000;
inline constexpr ULONG KSPRIORITY_HIGH = 0x80000000;
inline constexpr ULONG KSPRIORITY_EXCLUSIVE = 0xFFFFFFFF;

// Creation record of a pin; the pin's KSDATAFORMAT follows it directly.
struct KSPIN_CONNECT {
    KSPIN_MEDIUM Interface;
    KSPIN_MEDIUM Medium;
    ULONG PinId;
    HANDLE PinToHandle;
    KSPRIORITY Priority;
};
typedef KSPIN_CONNECT* PKSPIN_CONNECT;
static_assert(sizeof(KSPIN_CONNECT) == 72);
static_assert(offsetof(KSPIN_CONNECT, PinId) == 48 && offsetof(KSPIN_CONNECT, PinToHandle) == 56);

// Answer of KSPROPERTY_PIN_PHYSICALCONNECTION: the pin on the other side
// and the symbolic link of its filter (SymbolicLinkName is Size-8 bytes).
struct KSPIN_PHYSICALCONNECTION {
    ULONG Size;
    ULONG Pin;
    WCHAR SymbolicLinkName[1];
};
static_assert(sizeof(KSPIN_PHYSICALCONNECTION) == 12);

enum KSSTATE : INT {
    KSSTATE_STOP = 0,
    KSSTATE_ACQUIRE = 1,
    KSSTATE_PAUSE = 2,
    KSSTATE_RUN = 3,
};
typedef KSSTATE* PKSSTATE;
static_assert(sizeof(KSSTATE) == 4);

// ---------------------------------------------------------------------------
// Topology

struct KSTOPOLOGY_CONNECTION {
    ULONG FromNode;
    ULONG FromNodePin;
    ULONG ToNode;
    ULONG ToNodePin;
};
typedef KSTOPOLOGY_CONNECTION* PKSTOPOLOGY_CONNECTION;
static_assert(sizeof(KSTOPOLOGY_CONNECTION) == 16);

inline constexpr ULONG KSFILTER_NODE = 0xFFFFFFFF;

struct KSCOMPONENTID {
    GUID Manufacturer;
    GUID Product;
    GUID Component;
    GUID Name;
    ULONG Version;
    ULONG Revision;
};
typedef KSCOMPONENTID* PKSCOMPONENTID;
static_assert(sizeof(KSCOMPONENTID) == 72);

// ---------------------------------------------------------------------------
// Events

inline constexpr ULONG KSEVENTF_EVENT_HANDLE = 0x00000001;
inline constexpr ULONG KSEVENTF_SEMAPHORE_HANDLE = 0x00000002;
inline constexpr ULONG KSEVENTF_EVENT_OBJECT = 0x00000004;
inline constexpr ULONG KSEVENTF_SEMAPHORE_OBJECT = 0x00000008;
inline constexpr ULONG KSEVENTF_DPC = 0x00000010;
inline constexpr ULONG KSEVENTF_WORKITEM = 0x00000020;
inline constexpr ULONG KSEVENTF_KSWORKITEM = 0x00000080;

// What the client hands with an enable request: how to tell it the event
// fired. The client keeps this record alive until the event is disabled;
// its address identifies the enabled event.
struct KSEVENTDATA {
    ULONG NotificationType;
    union {
        struct {
            HANDLE Event;
            ULONG_PTR Reserved[2];
        } EventHandle;
        struct {
            HANDLE Semaphore;
            ULONG Reserved;
            LONG Adjustment;
        } SemaphoreHandle;
        struct {
            PVOID Event;
            LONG Increment;
            ULONG_PTR Reserved;
        } EventObject;
        struct {
            PVOID Semaphore;
            LONG Increment;
            LONG Adjustment;
        } SemaphoreObject;
        struct {
            PVOID Dpc;
            ULONG ReferenceCount;
            ULONG_PTR Reserved;
        } Dpc;
        struct {
            PVOID WorkQueueItem;
            INT WorkQueueType;
            ULONG_PTR Reserved;
        } WorkItem;
        struct {
            PVOID KsWorkItem;
            ULONG_PTR Reserved[2];
        } KsWorkItem;
        struct {
            PVOID Unused;
            LONG_PTR Alignment[2];
        } Alignment;
    };
};
typedef KSEVENTDATA* PKSEVENTDATA;
static_assert(sizeof(KSEVENTDATA) == 32);
static_assert(offsetof(KSEVENTDATA, EventHandle.Event) == 8);

// ---------------------------------------------------------------------------
// Streaming

union KSTIME {
    struct {
        LONGLONG Time;
        ULONG Numerator;
        ULONG Denominator;
    };
};
static_assert(sizeof(KSTIME) == 16);

// One data packet of IOCTL_KS_WRITE_STREAM / IOCTL_KS_READ_STREAM.
struct KSSTREAM_HEADER {
    ULONG Size;
    ULONG TypeSpecificFlags;
    KSTIME PresentationTime;
    LONGLONG Duration;
    ULONG FrameExtent;
    ULONG DataUsed;
    PVOID Data;
    ULONG OptionsFlags;
    ULONG Reserved;
};
typedef KSSTREAM_HEADER* PKSSTREAM_HEADER;
static_assert(sizeof(KSSTREAM_HEADER) == 56);
static_assert(offsetof(KSSTREAM_HEADER, DataUsed) == 36 && offsetof(KSSTREAM_HEADER, Data) == 40);

inline constexpr ULONG KSSTREAM_HEADER_OPTIONSF_DATADISCONTINUITY = 0x00000004;
inline constexpr ULONG KSSTREAM_HEADER_OPTIONSF_ENDOFSTREAM = 0x00000200;

// ---------------------------------------------------------------------------
// I/O control codes (device type FILE_DEVICE_KS, METHOD_NEITHER): the input
// buffer is the request (KSPROPERTY, KSEVENT, ...), the output buffer the
// value.

inline constexpr ULONG KsControlCode(ULONG function, ULONG access)
{
    return (0x2Fu << 16) | (access << 14) | (function << 2) | 3u;  // FILE_DEVICE_KS, METHOD_NEITHER
}
inline constexpr ULONG IOCTL_KS_PROPERTY = KsControlCode(0x000, 0);
inline constexpr ULONG IOCTL_KS_ENABLE_EVENT = KsControlCode(0x001, 0);
inline constexpr ULONG IOCTL_KS_DISABLE_EVENT = KsControlCode(0x002, 0);
inline constexpr ULONG IOCTL_KS_METHOD = KsControlCode(0x003, 0);
inline constexpr ULONG IOCTL_KS_WRITE_STREAM = KsControlCode(0x004, 2);
inline constexpr ULONG IOCTL_KS_READ_STREAM = KsControlCode(0x005, 1);
inline constexpr ULONG IOCTL_KS_RESET_STATE = KsControlCode(0x006, 0);
static_assert(IOCTL_KS_PROPERTY == 0x002F0003);
static_assert(IOCTL_KS_WRITE_STREAM == 0x002F8013);

// Pin creation: the create request's file name is this string (after an
// optional leading backslash), followed directly by KSPIN_CONNECT and the
// KSDATAFORMAT of the pin.
inline constexpr WCHAR KSSTRING_Pin[] = u"{146F1A80-4791-11D0-A5D6-28DB04C10000}";

// ---------------------------------------------------------------------------
// Property sets and ids of the core sets

KX_DEFINE_GUID(KSPROPSETID_General, 0x1464EDA5, 0x6A8F, 0x11D1, 0x9A, 0xA7, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96);
inline constexpr ULONG KSPROPERTY_GENERAL_COMPONENTID = 0;

KX_DEFINE_GUID(KSPROPSETID_Pin, 0x8C134960, 0x51AD, 0x11CF, 0x87, 0x8A, 0x94, 0xF8, 0x01, 0xC1, 0x00, 0x00);
enum : ULONG {
    KSPROPERTY_PIN_CINSTANCES = 0,
    KSPROPERTY_PIN_CTYPES = 1,
    KSPROPERTY_PIN_DATAFLOW = 2,
    KSPROPERTY_PIN_DATARANGES = 3,
    KSPROPERTY_PIN_DATAINTERSECTION = 4,
    KSPROPERTY_PIN_INTERFACES = 5,
    KSPROPERTY_PIN_MEDIUMS = 6,
    KSPROPERTY_PIN_COMMUNICATION = 7,
    KSPROPERTY_PIN_GLOBALCINSTANCES = 8,
    KSPROPERTY_PIN_NECESSARYINSTANCES = 9,
    KSPROPERTY_PIN_PHYSICALCONNECTION = 10,
    KSPROPERTY_PIN_CATEGORY = 11,
    KSPROPERTY_PIN_NAME = 12,
    KSPROPERTY_PIN_CONSTRAINEDDATARANGES = 13,
    KSPROPERTY_PIN_PROPOSEDATAFORMAT = 14,
};

KX_DEFINE_GUID(KSPROPSETID_Topology, 0x720D4AC0, 0x7533, 0x11D0, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00);
enum : ULONG {
    KSPROPERTY_TOPOLOGY_CATEGORIES = 0,
    KSPROPERTY_TOPOLOGY_NODES = 1,
    KSPROPERTY_TOPOLOGY_CONNECTIONS = 2,
    KSPROPERTY_TOPOLOGY_NAME = 3,
};

KX_DEFINE_GUID(KSPROPSETID_Connection, 0x1D58C920, 0xAC9B, 0x11CF, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00);
enum : ULONG {
    KSPROPERTY_CONNECTION_STATE = 0,
    KSPROPERTY_CONNECTION_PRIORITY = 1,
    KSPROPERTY_CONNECTION_DATAFORMAT = 2,
    KSPROPERTY_CONNECTION_ALLOCATORFRAMING = 3,
    KSPROPERTY_CONNECTION_PROPOSEDATAFORMAT = 4,
    KSPROPERTY_CONNECTION_ACQUIREORDERING = 5,
    KSPROPERTY_CONNECTION_ALLOCATORFRAMING_EX = 6,
    KSPROPERTY_CONNECTION_STARTAT = 7,
};

KX_DEFINE_GUID(KSPROPTYPESETID_General, 0x97E99BA0, 0xBDEA, 0x11CF, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00);

KX_DEFINE_GUID(KSINTERFACESETID_Standard, 0x1A8766A0, 0x62CE, 0x11CF, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00);
inline constexpr ULONG KSINTERFACE_STANDARD_STREAMING = 0;
KX_DEFINE_GUID(KSMEDIUMSETID_Standard, 0x4747B320, 0x62CE, 0x11CF, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00);
inline constexpr ULONG KSMEDIUM_TYPE_ANYINSTANCE = 0;

KX_DEFINE_GUID(GUID_NULL, 0x00000000, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00);

// Wildcards of data ranges.
KX_DEFINE_GUID(KSDATAFORMAT_TYPE_WILDCARD, 0x00000000, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00);
KX_DEFINE_GUID(KSDATAFORMAT_SUBTYPE_WILDCARD, 0x00000000, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00);
KX_DEFINE_GUID(KSDATAFORMAT_SPECIFIER_WILDCARD, 0x00000000, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00);
KX_DEFINE_GUID(KSDATAFORMAT_SPECIFIER_NONE, 0x0F6417D6, 0xC318, 0x11D0, 0xA4, 0x3F, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96);
