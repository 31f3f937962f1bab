// DeviceKey and DeviceRecord: one endpoint of the device as the
// configuration library reports it, with what the panel probed of it when
// the device list was built (identifier, feature words, capability flags).
#pragma once

#include "base/wintypes.h"

#include <string>

// The 16-byte key the configuration library answers for an endpoint and
// takes back with every request on it.
struct DeviceKey {
    LONG id;
    LONG type;   // endpoint type (EndpointNames.h)
    LONG flow;   // kRenderFlow or kCaptureFlow
    LONG state;  // kStateActive ...
};
static_assert(sizeof(DeviceKey) == 16);

inline constexpr LONG kRenderFlow = 0;
inline constexpr LONG kCaptureFlow = 1;

inline constexpr LONG kStateActive = 1;
inline constexpr LONG kStateDisabled = 2;
inline constexpr LONG kStateOther = 3;
inline constexpr LONG kStateNotPresent = 4;
inline constexpr LONG kStateUnplugged = 8;

// How a property value crosses IDriverInstance: 0 and 1 a 32-bit integer,
// 2 a 32-bit float, 3 (and any other code) wide text.
enum PropertyValueType : int {
    kValueInteger = 0,
    kValueInteger1 = 1,
    kValueFloat = 2,
    kValueText = 3,
    // An extra that is a small record of bytes (a format or a query record).
    kValueRecord = 4,
};

// Every value and extra crosses the configuration library in buffers of this size.
inline constexpr int kPropertyBufferBytes = 1024;
// Text reads of the device access (identifier, feature list, names).
inline constexpr int kTextReadBytes = 512;

inline bool IsIntegerValueType(int type) { return type == kValueInteger || type == kValueInteger1; }
// Types 0 to 2 carry four bytes when their size is given as 0.
inline bool IsNumericValueType(int type) { return IsIntegerValueType(type) || type == kValueFloat; }
inline int EffectiveValueSize(int size, int type) { return size == 0 && IsNumericValueType(type) ? 4 : size; }

struct DeviceRecord {
    DeviceKey key{};
    // The answer of "GetDeviceID".
    std::u16string deviceId;
    // Items 0, 4 and 6 of "GetSupportFeature" (FeatureSupport.h reads their bits).
    ULONG effectWord = 0;
    ULONG surroundWord = 0;
    ULONG extraWord = 0;
    // Capability flags, 0 or 1.
    int dolbyDigitalLive = 0;
    int dtsInteractive = 0;
    int zorvelSurround71 = 0;
    int hardwareEq = 0;
    int microphoneBoost = 0;
    int gainControl = 0;
    // The panel name the user last opened on this endpoint (SelectDeviceByName).
    std::u16string label;
    // 0 until GetMaxChannelCount accepted a count.
    int maxChannelCount = 0;
};
