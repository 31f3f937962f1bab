#include "skin/SkinControlsException.h"

#include "base/wstring.h"

IMPLEMENT_DYNAMIC(CxSkinControlsException, CException)

CxSkinControlsException::CxSkinControlsException(std::u16string message) : m_strMessage(std::move(message)) {}

BOOL CxSkinControlsException::GetErrorMessage(WCHAR* buffer, UINT max, UINT* helpContext) const
{
    if (helpContext != nullptr)
        *helpContext = 0;
    if (buffer == nullptr || m_strMessage.size() >= max)
        return FALSE;
    return kx::WideCopy(buffer, max, m_strMessage.c_str()) ? TRUE : FALSE;
}
