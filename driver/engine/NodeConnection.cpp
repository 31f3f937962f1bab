#include "NodeConnection.h"

#include "MixerBus.h"

CNodeConnection::CNodeConnection(CMixerBus* bus, IAudioNodeOutput* source, LONG late, LONG wide)
    : CEngineUnknown(nullptr),
      m_Newer(nullptr),
      m_Older(nullptr),
      m_Bus(bus),
      m_Source(source),
      m_Running(0),
      m_Late(late),
      m_Wide(wide),
      m_Linked(FALSE),
      m_ValueA(0),
      m_ValueB(0)
{
}

CNodeConnection::~CNodeConnection()
{
    if (m_Linked && m_Bus)
        m_Bus->UnlinkInput(this);
}

NTSTATUS CNodeConnection::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return E_INVALIDARG;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IAudioNode)) {
        *object = static_cast<IAudioNode*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT CNodeConnection::Create(CMixerBus* bus, IAudioNodeOutput* source, LONG late, LONG wide)
{
    if (!bus || !source)
        return E_INVALIDARG;
    auto* connection = new CNodeConnection(bus, source, late, wide);
    if (!connection)
        return E_OUTOFMEMORY;
    bus->LinkInput(connection);
    connection->m_Linked = TRUE;
    connection->AddRef();
    HRESULT result = source->SetSink(connection);
    // On success the source holds the only reference; else this frees it.
    connection->Release();
    return result;
}

VOID CNodeConnection::Bind(CMixerBus* bus, IAudioNodeOutput* source, ULONG valueA, ULONG valueB)
{
    m_Bus = bus;
    m_Source = source;
    m_Running = 0;
    m_ValueA = valueA;
    m_ValueB = valueB;
}

LONG CNodeConnection::ReadPair(const AUDIO_PAIR& pair, ULONG frames, ULONG pass)
{
    if (!m_Running || !m_Source)
        return 0;
    return m_Source->ReadPair(pair, frames, pass);
}

STDMETHODIMP CNodeConnection::Start()
{
    m_Running = 1;
    return S_OK;
}

STDMETHODIMP CNodeConnection::Stop()
{
    m_Running = 0;
    return S_OK;
}
