// The local service of the simulated PC (`kelvanex-sim serve`): one stream
// socket, many clients, every message one frame (all integers
// little-endian):
//
//   offset  size  field
//   0       4     payload length N, 0 .. kMaxPayloadBytes
//   4       4     kind (MessageKind; a reply carries kReplyFlag)
//   8       4     id: chosen by the requester and echoed by its reply; 0 on
//                 server-sent notices (events, button reports)
//   12      N     payload
//
// A frame whose length is over the limit, or whose payload does not decode
// as its kind says, closes that connection and no other. Every request gets
// exactly one reply, in any order; its payload starts with a u32 result
// (kResult*). Payload layouts, field by field ("text" = u32 unit count, then
// that many UTF-16 units; "path" = u32 byte count, then UTF-8 bytes):
//
//   kind           request payload                         reply after the result
//   Hello          u32 version, u32 role (ClientRole),     u32 version
//                  u32 events (1: send me Event notices)
//   EndpointList   -                                       u32 count, EndpointRecord x count
//   KsProperty     KsPropertyRequest                       KsPropertyReply
//   EndpointLock   u32 endpoint                            -
//   EndpointUnlock u32 endpoint                            -
//   StoreGet       u32 endpoint, text name                 u32 value
//   StoreSet       u32 endpoint, text name, u32 value      -
//   DefaultGet     u32 flow, u32 role                      u32 endpoint (0: none)
//   DefaultSet     u32 endpoint, u32 role                  -
//   TestSoundPlay  u32 endpoint, u32 channel mask, path    -
//   TestSoundStop  u32 close (0 stop, 1 close)             -
//   ListenStart    u32 endpoint                            -
//   ListenStop     u32 endpoint                            -
//   AsioPanel      16-byte GUID                            -
//   HidStart       text vendor, text product               u32 port, u32 count, HidButton x count
//   HidState       u32 port, u32 code, u32 state           -
//   Plug, Unplug   u32 port                                -
//   Jack           u32 port, u32 jack, u32 plugged         -
//   Button         u32 port, u32 button (1 vendor 1, 2 vendor 2)  -
//   WireRecord     u32 endpoint, path (empty: stop and     -
//                  flush): the wire of the endpoint's headset
//   PlayWav        u32 endpoint, path, u32 milliseconds (0: whole file)  u32 frames played
//   ServerStatus   u32 port                                u32 asio requests, 16-byte GUID of the last,
//                                                          u32 count, {u32 code, u32 state} x count
//                                                          (state 0 off, 1 on, 2 never notified)
//
// Notices from the server:
//   Event      DeviceKey (16 bytes), u32 type, u32 kind (only to clients
//              that asked for events in Hello)
//   HidReport  u32 port, HidButton (to the HID clients that started on the
//              headset's vendor and product)
#pragma once

#include <cstdint>

namespace kx::simlink {

inline constexpr uint32_t kFrameHeaderBytes = 12;
inline constexpr uint32_t kMaxPayloadBytes = 64 * 1024;
inline constexpr uint32_t kReplyFlag = 0x80000000u;
inline constexpr uint32_t kProtocolVersion = 1;

enum class MessageKind : uint32_t {
    Hello = 1,
    EndpointList = 2,
    KsProperty = 3,
    EndpointLock = 4,
    EndpointUnlock = 5,
    StoreGet = 6,
    StoreSet = 7,
    DefaultGet = 8,
    DefaultSet = 9,
    TestSoundPlay = 10,
    TestSoundStop = 11,
    ListenStart = 12,
    ListenStop = 13,
    AsioPanel = 14,
    HidStart = 15,
    HidState = 16,
    Plug = 20,
    Unplug = 21,
    Jack = 22,
    Button = 23,
    WireRecord = 24,
    PlayWav = 25,
    ServerStatus = 26,
    Event = 0x100,
    HidReport = 0x101,
};

enum class ClientRole : uint32_t {
    Configuration = 0,  // the configuration library
    Hid = 1,            // the HID library
    Command = 2,        // the command line
};

// Results: HRESULTs, as the configuration library reports them.
inline constexpr uint32_t kResultOk = 0;
inline constexpr uint32_t kResultFailed = 0x80004005u;           // the driver refused
inline constexpr uint32_t kResultInvalidArgument = 0x80070057u;  // bad name, extra, size or range
inline constexpr uint32_t kResultNotActive = 0x8007048Fu;        // the endpoint is not active
inline constexpr uint32_t kResultNotFound = 0x80070490u;         // no such value, node or endpoint
inline constexpr uint32_t kResultNoServer = 0x800706BAu;         // no server answers

// Endpoint states (DeviceKey.state).
inline constexpr uint32_t kStateActive = 1;
inline constexpr uint32_t kStateUnplugged = 4;  // the device is gone; still listed
inline constexpr uint32_t kStateJacksOut = 8;   // every jack of the endpoint is out

// Event types and, for type 3, the change kinds.
inline constexpr uint32_t kEventRenderVolume = 0;   // a volume or mute node of a render endpoint
inline constexpr uint32_t kEventCaptureVolume = 2;  // the same on a capture endpoint
inline constexpr uint32_t kEventDevice = 3;
inline constexpr uint32_t kEventBoost = 5;
inline constexpr uint32_t kEventTestSoundEnded = 8;
inline constexpr uint32_t kEventValueSet = 12;      // a value set by another client
inline constexpr uint32_t kEventFormat = 13;        // format or environment
inline constexpr uint32_t kEventAgc = 14;
inline constexpr uint32_t kDeviceArrived = 1;
inline constexpr uint32_t kDeviceRemoved = 2;
inline constexpr uint32_t kDeviceJackOut = 8;
inline constexpr uint32_t kDeviceReactivated = 16;
inline constexpr uint32_t kDeviceDefault = 64;
inline constexpr uint32_t kDeviceResume = 256;
inline constexpr uint32_t kDeviceFormat = 512;

// What a topology node on an endpoint's path is, as the server classifies it.
enum class NodeRole : uint32_t {
    Other = 0,
    Volume = 1,
    Mute = 2,
    Bass = 3,
    Mid = 4,
    Treble = 5,
    Agc = 6,
    Loudness = 7,
    MicBoost = 8,
    DeviceLevel = 9,
    OutputType = 10,
    DeviceSwitch = 11,  // either of the two device switch kinds
    DeviceRange = 12,
};

// Which path of the endpoint a node lies on.
enum class NodePath : uint32_t {
    Main = 0,     // between the wave filter's bridge pin and the connector
    Monitor = 1,  // an input mixed into a render path ("AA")
};

// Targets of a KsPropertyRequest.
enum class KsTarget : uint32_t {
    Wave = 0,      // the endpoint's wave filter
    Topology = 1,  // its topology filter
};

inline constexpr uint32_t kNoNode = 0xFFFFFFFFu;
inline constexpr uint32_t kNoPin = 0xFFFFFFFFu;
inline constexpr uint32_t kMaxInstanceBytes = 256;
inline constexpr uint32_t kMaxValueBytes = 4096;
inline constexpr uint32_t kMaxTextUnits = 1024;
inline constexpr uint32_t kMaxPathBytes = 4096;
inline constexpr uint32_t kMaxPathNodes = 64;
inline constexpr uint32_t kMaxEndpoints = 256;
inline constexpr uint32_t kMaxHidButtons = 16;

// The 16-byte key of an endpoint, as the libraries hand it out.
struct DeviceKey {
    int32_t id;
    int32_t type;
    int32_t flow;  // 0 render, 1 capture
    int32_t state;
};
static_assert(sizeof(DeviceKey) == 16);

// The 32-byte record the HID library exchanges with its caller.
struct HidButton {
    int32_t code;  // 105 vendor button 1, 108 vendor button 2
    int32_t reserved1;
    int32_t reserved2;
    int32_t state;  // written by the caller: 1 on, 0 off
    int32_t endpointType;
    int32_t flow;
    int32_t report;  // nonzero: the caller writes the state and notifies
    int32_t reserved3;
};
static_assert(sizeof(HidButton) == 32);

}  // namespace kx::simlink
