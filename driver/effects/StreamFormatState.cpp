#include "StreamFormatState.h"

#include "EndpointType.h"
#include "Settings.h"
#include "StreamFormat.h"

#include <cstring>

namespace {

constexpr WCHAR kCurrentFormatValue[] = u"CurrentFormat";
constexpr WCHAR kEnvironmentValue[] = u"Environment";
constexpr ULONG kNoStreamEndpointType = 20;
constexpr ULONG kDefaultChannelMap[kChannelMapEntries] = {0, 1, 4, 5, 6, 7, 2, 3};

VOID Exchange(ULONG* map, ULONG a, ULONG b)
{
    for (ULONG k = 0; k < kChannelMapEntries; ++k) {
        if (map[k] == a)
            map[k] = b;
        else if (map[k] == b)
            map[k] = a;
    }
}

}  // namespace

ULONG EffectValueIndex(IStreamEngine* stream, ULONG streamIndex)
{
    const ULONG type = stream ? stream->GetEndpointType() : kNoStreamEndpointType;
    return type * 256 + streamIndex;
}

CStreamFormatState::CStreamFormatState()
    : m_Settings(nullptr), m_Stream(nullptr), m_Engine(nullptr), m_ValueIndex(0), m_EngineOpened(FALSE),
      m_PhysicalRenderEndpoint(FALSE)
{
    memset(&m_CurrentFormat, 0, sizeof(m_CurrentFormat));
    memset(m_Environment, 0, sizeof(m_Environment));
}

VOID CStreamFormatState::Init(PDEVICE_OBJECT settings, IStreamEngine* stream, ULONG streamIndex,
                              IStreamManager* engine, BOOLEAN physicalRenderEndpoint,
                              const WAVEFORMATEXTENSIBLE& defaultFormat)
{
    m_Settings = settings;
    m_Stream = stream;
    m_Engine = engine;
    m_PhysicalRenderEndpoint = physicalRenderEndpoint;
    m_ValueIndex = EffectValueIndex(stream, streamIndex);
    m_CurrentFormat = defaultFormat;
    // Registry values are outside input: only a whole, consistent format
    // that the stream offers replaces the default.
    WAVEFORMATEXTENSIBLE stored;
    memset(&stored, 0, sizeof(stored));
    if (settings &&
        NT_SUCCESS(AccessIndexedSetting(settings, SettingRead, &stored, sizeof(stored), kCurrentFormatValue,
                                        static_cast<LONG>(m_ValueIndex))) &&
        NT_SUCCESS(CheckWaveFormat(&stored.Format, sizeof(stored))) && IsSampleFormat(&stored.Format, sizeof(stored)) &&
        (!stream || NT_SUCCESS(stream->FindFormat(&stored))))
        m_CurrentFormat = stored;
    UCHAR environment[kEnvironmentBytes] = {};
    if (settings && NT_SUCCESS(AccessIndexedSetting(settings, SettingRead, environment, sizeof(environment),
                                                    kEnvironmentValue, static_cast<LONG>(m_ValueIndex))))
        for (ULONG k = 0; k < kEnvironmentBytes; ++k)
            m_Environment[k] = environment[k] ? 1 : 0;
}

VOID CStreamFormatState::CurrentFormat(WAVEFORMATEXTENSIBLE* format)
{
    CKernelMutexLock lock(m_FormatLock);
    *format = m_CurrentFormat;
}

VOID CStreamFormatState::Environment(UCHAR* bytes)
{
    CKernelMutexLock lock(m_EnvironmentLock);
    memcpy(bytes, m_Environment, kEnvironmentBytes);
}

VOID CStreamFormatState::BuildChannelMap(ULONG* map)
{
    memcpy(map, kDefaultChannelMap, sizeof(kDefaultChannelMap));
    if (m_Environment[EnvironmentSwapCentreLfe])
        Exchange(map, 4, 5);
    if (m_Environment[EnvironmentSwapSideBack]) {
        Exchange(map, 2, 6);
        Exchange(map, 3, 7);
    }
}

NTSTATUS CStreamFormatState::ApplyStreamFormat()
{
    CKernelMutexLock lock(m_FormatLock);
    if (!m_EngineOpened || !m_Engine)
        return STATUS_SUCCESS;
    const WAVEFORMATEXTENSIBLE format = m_CurrentFormat;
    ULONG config = 4;
    SpeakerConfigForEndpoint(&format.Format, m_Stream ? m_Stream->GetEndpointType() : EndpointSpeaker, &config);
    m_Engine->SetSampleFormat(SampleClassOf(&format));
    ULONG map[kChannelMapEntries];
    BuildChannelMap(map);
    m_Engine->SetChannelMap(map);
    return m_Engine->SetOutputRate(config, format.Format.nSamplesPerSec);
}

NTSTATUS CStreamFormatState::PropertyCurrentFormat(STREAM_FORMAT_REQUEST* request)
{
    if (!request || !request->Value || request->ValueSize < sizeof(WAVEFORMATEXTENSIBLE))
        return STATUS_INVALID_PARAMETER;
    if (request->Verb == kPropertyVerbGet) {
        CKernelMutexLock lock(m_FormatLock);
        memcpy(request->Value, &m_CurrentFormat, sizeof(m_CurrentFormat));
        request->ValueSize = sizeof(m_CurrentFormat);
        return STATUS_SUCCESS;
    }
    if (request->Verb != kPropertyVerbSet)
        return STATUS_INVALID_PARAMETER;
    WAVEFORMATEXTENSIBLE format;
    memcpy(&format, request->Value, sizeof(format));
    NTSTATUS status = CheckWaveFormat(&format.Format, sizeof(format));
    if (!NT_SUCCESS(status))
        return status;
    // The endpoint format is what the engine renders into: a compressed
    // format the stream also carries belongs to the pass-through pin.
    if (!IsSampleFormat(&format.Format, sizeof(format)))
        return STATUS_INVALID_PARAMETER;
    if (m_Stream) {
        status = m_Stream->FindFormat(&format);
        if (!NT_SUCCESS(status))
            return status;
    }
    {
        CKernelMutexLock lock(m_FormatLock);
        m_CurrentFormat = format;
    }
    status = m_Settings ? AccessIndexedSetting(m_Settings, SettingWrite, &format, sizeof(format), kCurrentFormatValue,
                                               static_cast<LONG>(m_ValueIndex))
                        : STATUS_UNSUCCESSFUL;
    return m_PhysicalRenderEndpoint ? ApplyStreamFormat() : status;
}

NTSTATUS CStreamFormatState::PropertyEnvironment(STREAM_FORMAT_REQUEST* request)
{
    if (!request || !request->Value || request->ValueSize < kEnvironmentBytes)
        return STATUS_INVALID_PARAMETER;
    auto* value = static_cast<UCHAR*>(request->Value);
    if (request->Verb == kPropertyVerbGet) {
        CKernelMutexLock lock(m_EnvironmentLock);
        memcpy(value, m_Environment, kEnvironmentBytes);
        request->ValueSize = kEnvironmentBytes;
        return STATUS_SUCCESS;
    }
    if (request->Verb != kPropertyVerbSet)
        return STATUS_INVALID_PARAMETER;
    UCHAR wanted[kEnvironmentBytes];
    for (ULONG k = 0; k < kEnvironmentBytes; ++k)
        wanted[k] = value[k] ? 1 : 0;
    CKernelMutexLock lock(m_EnvironmentLock);
    if (memcmp(wanted, m_Environment, kEnvironmentBytes) == 0)
        return STATUS_SUCCESS;
    UCHAR old[kEnvironmentBytes];
    memcpy(old, m_Environment, kEnvironmentBytes);
    memcpy(m_Environment, wanted, kEnvironmentBytes);
    if (m_Engine)
        m_Engine->EnableMatrixDecoder(wanted[EnvironmentMatrixDecoder]);
    const NTSTATUS status = ApplyStreamFormat();
    if (NT_SUCCESS(status)) {
        if (m_Settings)
            AccessIndexedSetting(m_Settings, SettingWrite, m_Environment, kEnvironmentBytes, kEnvironmentValue,
                                 static_cast<LONG>(m_ValueIndex));
    } else {
        memcpy(m_Environment, old, kEnvironmentBytes);
    }
    return status;
}
