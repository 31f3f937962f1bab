#include "mfc/FileFind.h"

#include "base/wstring.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CFileFind, CObject)

CFileFind::~CFileFind() { Close(); }

void CFileFind::Close()
{
    if (m_hFind != nullptr && m_hFind != INVALID_HANDLE_VALUE)
        ::FindClose(m_hFind);
    m_hFind = nullptr;
    m_haveFound = false;
    m_haveNext = false;
    m_strRoot.Empty();
}

BOOL CFileFind::FindFile(LPCWSTR pstrName, DWORD)
{
    Close();
    CString pattern(pstrName != nullptr ? pstrName : u"*.*");
    if (pattern.GetLength() >= MAX_PATH)
        return FALSE;
    HANDLE hFind = ::FindFirstFileW(pattern, &m_next);
    if (hFind == nullptr || hFind == INVALID_HANDLE_VALUE)
        return FALSE;
    m_hFind = hFind;
    m_haveNext = true;
    int slash = pattern.FindOneOf(u"\\/") >= 0 ? std::max(pattern.ReverseFind(u'\\'), pattern.ReverseFind(u'/')) : -1;
    m_strRoot = pattern.Left(slash + 1);
    return TRUE;
}

BOOL CFileFind::FindNextFile()
{
    if (!m_haveNext)
        return FALSE;
    m_found = m_next;
    m_haveFound = true;
    m_haveNext = ::FindNextFileW(m_hFind, &m_next) != FALSE;
    return m_haveNext ? TRUE : FALSE;
}

CString CFileFind::GetFileName() const
{
    if (!m_haveFound)
        return CString();
    return CString(m_found.cFileName,
                   static_cast<int>(kx::WideLengthBounded(m_found.cFileName, MAX_PATH)));
}

CString CFileFind::GetFilePath() const { return m_haveFound ? m_strRoot + GetFileName() : CString(); }

CString CFileFind::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind(u'.');
    return dot > 0 ? name.Left(dot) : name;
}

CString CFileFind::GetRoot() const { return m_strRoot; }

ULONGLONG CFileFind::GetLength() const
{
    if (!m_haveFound)
        return 0;
    return (static_cast<ULONGLONG>(m_found.nFileSizeHigh) << 32) | m_found.nFileSizeLow;
}

BOOL CFileFind::MatchesMask(DWORD dwMask) const
{
    return (m_haveFound && (m_found.dwFileAttributes & dwMask) != 0) ? TRUE : FALSE;
}

BOOL CFileFind::IsDots() const
{
    if (!m_haveFound || !IsDirectory())
        return FALSE;
    const WCHAR* n = m_found.cFileName;
    return (n[0] == u'.' && (n[1] == 0 || (n[1] == u'.' && n[2] == 0))) ? TRUE : FALSE;
}
