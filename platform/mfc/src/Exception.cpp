#include "mfc/Exception.h"

#include "base/wstring.h"

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)

namespace {

BOOL CopyMessage(const WCHAR* text, WCHAR* lpszError, UINT nMaxError, UINT* pnHelpContext)
{
    if (pnHelpContext != nullptr)
        *pnHelpContext = 0;
    if (lpszError == nullptr || nMaxError == 0)
        return FALSE;
    kx::WideCopy(lpszError, nMaxError, text);
    return TRUE;
}

}  // namespace

BOOL CException::GetErrorMessage(WCHAR* lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext != nullptr)
        *pnHelpContext = 0;
    if (lpszError != nullptr && nMaxError > 0)
        lpszError[0] = 0;
    return FALSE;
}

void CException::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

BOOL CMemoryException::GetErrorMessage(WCHAR* lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    return CopyMessage(u"Out of memory.", lpszError, nMaxError, pnHelpContext);
}

BOOL CInvalidArgException::GetErrorMessage(WCHAR* lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    return CopyMessage(u"Invalid argument.", lpszError, nMaxError, pnHelpContext);
}

BOOL CNotSupportedException::GetErrorMessage(WCHAR* lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    return CopyMessage(u"Operation not supported.", lpszError, nMaxError, pnHelpContext);
}

void AfxThrowMemoryException() { throw new CMemoryException; }
void AfxThrowInvalidArgException() { throw new CInvalidArgException; }
void AfxThrowNotSupportedException() { throw new CNotSupportedException; }
