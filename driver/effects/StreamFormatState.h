// CStreamFormatState: a render or capture stream's persisted output format
// and three-byte environment, kept by the wave miniport. The miniport
// forwards the private properties 2 (current format) and 11 (environment)
// here and calls ApplyStreamFormat when the engine has been opened.
//
// Locks: the environment lock is taken before the format lock; the current
// format is read and written only under the format lock.
#pragma once

#include "KernelMutex.h"
#include "StreamEngineInterface.h"
#include "StreamManagerInterface.h"
#include "ks/ksmedia.h"

inline constexpr ULONG kEnvironmentBytes = 3;
inline constexpr ULONG kPropertyVerbGet = 1;
inline constexpr ULONG kPropertyVerbSet = 2;

// One request of the two properties: the verb, the caller's value and its
// size (a GET answers by setting ValueSize).
struct STREAM_FORMAT_REQUEST {
    ULONG Verb;
    PVOID Value;
    ULONG ValueSize;
};

enum ENVIRONMENT_BYTE : ULONG {
    EnvironmentMatrixDecoder = 0,
    EnvironmentSwapCentreLfe = 1,
    EnvironmentSwapSideBack = 2,
};

class CStreamFormatState {
public:
    CStreamFormatState();
    CStreamFormatState(const CStreamFormatState&) = delete;
    CStreamFormatState& operator=(const CStreamFormatState&) = delete;

    // Binds the settings store, the stream and the engine (none of them
    // referenced; they outlive the miniport's use of this object) and reads
    // the persisted values; a stored format that fails CheckWaveFormat, or
    // one the stream does not offer, leaves `defaultFormat`.
    VOID Init(PDEVICE_OBJECT settings, IStreamEngine* stream, ULONG streamIndex, IStreamManager* engine,
              BOOLEAN physicalRenderEndpoint, const WAVEFORMATEXTENSIBLE& defaultFormat);
    VOID SetEngineOpened(BOOLEAN opened) { m_EngineOpened = opened; }

    NTSTATUS ApplyStreamFormat();
    NTSTATUS PropertyCurrentFormat(STREAM_FORMAT_REQUEST* request);
    NTSTATUS PropertyEnvironment(STREAM_FORMAT_REQUEST* request);
    // The engine channel for each stream channel in kernel-streaming order.
    VOID BuildChannelMap(ULONG* map);
    VOID CurrentFormat(WAVEFORMATEXTENSIBLE* format);
    VOID Environment(UCHAR* bytes);
    ULONG ValueIndex() const { return m_ValueIndex; }

private:
    PDEVICE_OBJECT m_Settings;
    IStreamEngine* m_Stream;
    IStreamManager* m_Engine;
    ULONG m_ValueIndex;
    BOOLEAN m_EngineOpened;
    BOOLEAN m_PhysicalRenderEndpoint;
    WAVEFORMATEXTENSIBLE m_CurrentFormat;
    UCHAR m_Environment[kEnvironmentBytes];
    CKernelMutex m_FormatLock;
    CKernelMutex m_EnvironmentLock;
};

// Endpoint type x 256 + stream index; endpoint type 20 without a stream.
ULONG EffectValueIndex(IStreamEngine* stream, ULONG streamIndex);
