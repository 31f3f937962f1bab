#include "markup/ProfileControl.h"

#include "win32/windows.h"

#include <cassert>
#include <new>

namespace {

CProfileControl* g_Instance = nullptr;

}  // namespace

IProfileControllerListener::~IProfileControllerListener() { CProfileControl::ForgetListener(this); }

IProfileController* CProfileControl::GetInstance()
{
    if (!g_Instance)
        g_Instance = new CProfileControl;
    assert(g_Instance->OnOwnerThread());
    return g_Instance;
}

void CProfileControl::ForgetListener(IProfileControllerListener* listener)
{
    if (g_Instance && g_Instance->m_Listener == listener)
        g_Instance->m_Listener = nullptr;
}

CProfileControl::CProfileControl()
    : m_Parser(CreateProfileParser(this)), m_OwnerThread(GetCurrentThreadId())
{
}

CProfileControl::~CProfileControl()
{
    if (m_Parser)
        m_Parser->Release();
}

bool CProfileControl::OnOwnerThread() const { return GetCurrentThreadId() == m_OwnerThread; }

void CProfileControl::SetListener(IProfileControllerListener* listener)
{
    assert(OnOwnerThread());
    m_Listener = listener;
}

int CProfileControl::Load(const WCHAR* path)
{
    assert(OnOwnerThread());
    return m_Parser ? m_Parser->Load(path) : 0;
}

int CProfileControl::Save(const WCHAR* path, IXmlObject* root)
{
    assert(OnOwnerThread());
    return m_Parser ? m_Parser->Save(path, root) : 0;
}

IXmlObject* CProfileControl::CreateNode()
{
    assert(OnOwnerThread());
    return new CProfileObject;
}

void CProfileControl::Destroy()
{
    assert(OnOwnerThread());
    if (g_Instance == this)
        g_Instance = nullptr;
    delete this;
}

IXmlObject* CProfileControl::CreateNode(const WCHAR*) { return new CProfileObject; }

// Without a listener nobody would own the tree: it is released.
void CProfileControl::OnParsed(IXmlObject* root)
{
    if (m_Listener)
        m_Listener->OnLoaded(root);
    else
        root->Release();
}

void CProfileControl::OnError(std::u16string message)
{
    if (m_Listener)
        m_Listener->OnError(std::move(message));
}
