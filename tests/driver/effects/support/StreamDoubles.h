// A stream engine with a format list and a configurable format answer, and
// the wave host an engine needs to exist.
#pragma once

#include "StreamEngineInterface.h"
#include "WaveHostInterface.h"

#include <cstring>
#include <vector>

namespace kx::test {

class CFakeStream : public IStreamEngine {
public:
    STDMETHODIMP QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP_(ULONG) GetDirection() override { return m_Direction; }
    STDMETHODIMP_(ULONG) GetEndpointType() override { return m_EndpointType; }
    STDMETHODIMP SetName(PCWSTR) override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP GetName(PWSTR) override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP_(ULONG) GetFormatCount() override { return static_cast<ULONG>(m_Formats.size()); }
    STDMETHODIMP GetFormat(ULONG index, WAVEFORMATEXTENSIBLE* format) override
    {
        if (index >= m_Formats.size() || index == m_FailIndex)
            return STATUS_INVALID_DEVICE_REQUEST;
        *format = m_Formats[index];
        return STATUS_SUCCESS;
    }
    STDMETHODIMP_(ULONG) GetUnitCount() override { return 0; }
    STDMETHODIMP GetUnit(ULONG, IUACNode**) override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP SetMiniportCreator(PSTREAM_MINIPORT_CREATOR, REFCLSID) override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP SetTopology(PPORT, PUNKNOWN) override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP InstallSubdevice(PDEVICE_OBJECT, PIRP, PUNKNOWN) override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP RemoveSubdevice(PDEVICE_OBJECT) override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP FindFormat(WAVEFORMATEXTENSIBLE* format) override
    {
        ++m_FindCalls;
        m_Asked = *format;
        return m_FindResult;
    }
    STDMETHODIMP RegisterCallback(PCALLBACK_FUNCTION, PVOID, PVOID*) override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP UnregisterCallback(PVOID) override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP_(ULONG) Reserved() override { return 0; }
    STDMETHODIMP Init(ULONG) override { return STATUS_SUCCESS; }

    ULONG m_Direction = StreamRender;
    ULONG m_EndpointType = 3;
    std::vector<WAVEFORMATEXTENSIBLE> m_Formats;
    ULONG m_FailIndex = ~0u;
    NTSTATUS m_FindResult = STATUS_SUCCESS;
    ULONG m_FindCalls = 0;
    WAVEFORMATEXTENSIBLE m_Asked = {};
};

class CQuietWaveHost : public IWaveHost {
public:
    STDMETHODIMP QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_Refs; }
    STDMETHODIMP_(ULONG) Release() override { return --m_Refs; }
    STDMETHODIMP CreateHardwareRenderStream(ULONG, PVOID*, IUnknown*, const WAVE_HOST_FORMAT*) override
    {
        return STATUS_NOT_IMPLEMENTED;
    }
    STDMETHODIMP SpeakerConfigChanged(ULONG) override { return S_OK; }
    STDMETHODIMP ServicePeriod() override { return S_OK; }
    ULONG m_Refs = 0;
};

// An extensible format with consistent sizes.
inline WAVEFORMATEXTENSIBLE Extensible(WORD channels, DWORD rate, WORD bits, WORD validBits, const GUID& subFormat)
{
    WAVEFORMATEXTENSIBLE f;
    memset(&f, 0, sizeof(f));
    f.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    f.Format.nChannels = channels;
    f.Format.nSamplesPerSec = rate;
    f.Format.wBitsPerSample = bits;
    f.Format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    f.Format.nAvgBytesPerSec = rate * f.Format.nBlockAlign;
    f.Format.cbSize = 22;
    f.Samples.wValidBitsPerSample = validBits;
    f.SubFormat = subFormat;
    return f;
}

}  // namespace kx::test
