// Class-library exceptions. They are thrown as pointers to heap objects
// (`throw new CSomeException`) and the catcher calls Delete().
#pragma once

#include "mfc/Object.h"

class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    // bAutoDelete: Delete() frees the object (the normal case for thrown
    // exceptions); FALSE for exceptions that live elsewhere.
    explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}

    // Copies the message into lpszError (at most nMaxError characters with
    // the terminator). The base has no message and answers FALSE.
    virtual BOOL GetErrorMessage(WCHAR* lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const;
    void Delete();

    BOOL m_bAutoDelete;
};

class CMemoryException : public CException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    BOOL GetErrorMessage(WCHAR* lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
};

class CInvalidArgException : public CException {
    DECLARE_DYNAMIC(CInvalidArgException)
public:
    BOOL GetErrorMessage(WCHAR* lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
};

class CNotSupportedException : public CException {
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    BOOL GetErrorMessage(WCHAR* lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowNotSupportedException();
