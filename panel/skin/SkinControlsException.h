// CxSkinControlsException: what a skin setter throws (as a pointer to a
// heap object) when it cannot apply a value; the markup layer catches it
// and deletes it.
#pragma once

#include "mfc/Exception.h"

#include <string>

class CxSkinControlsException : public CException {
    DECLARE_DYNAMIC(CxSkinControlsException)
public:
    explicit CxSkinControlsException(std::u16string message);

    // FALSE for a null buffer or a message not shorter than max (nothing is
    // truncated); otherwise the whole message with its terminator.
    BOOL GetErrorMessage(WCHAR* buffer, UINT max, UINT* helpContext = nullptr) const override;
    const std::u16string& GetMessage() const { return m_strMessage; }

private:
    std::u16string m_strMessage;
};
