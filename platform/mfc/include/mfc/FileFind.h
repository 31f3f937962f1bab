// CFileFind: enumerates the files matching a pattern ("C:\Data\*.*").
// FindFile starts the search; each FindNextFile moves to the next entry
// and answers whether another one follows it, so the usual loop is
//     BOOL more = finder.FindFile(pattern);
//     while (more) { more = finder.FindNextFile(); ... use the entry ... }
// The entry's path is the pattern's folder (up to its last '\' or '/')
// followed by the entry's name.
#pragma once

#include "mfc/Object.h"
#include "mfc/String.h"
#include "win32/winbase.h"

class CFileFind : public CObject {
    DECLARE_DYNAMIC(CFileFind)
public:
    CFileFind() = default;
    ~CFileFind() override;
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    // Null pattern: "*.*" in the current folder. FALSE when nothing matches.
    virtual BOOL FindFile(LPCWSTR pstrName = nullptr, DWORD dwUnused = 0);
    virtual BOOL FindNextFile();
    void Close();

    // Valid after a FindNextFile.
    virtual CString GetFileName() const;
    virtual CString GetFilePath() const;
    // The name without its extension.
    virtual CString GetFileTitle() const;
    virtual CString GetRoot() const;
    ULONGLONG GetLength() const;
    BOOL MatchesMask(DWORD dwMask) const;
    BOOL IsDots() const;
    BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
    BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
    BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
    BOOL IsSystem() const { return MatchesMask(FILE_ATTRIBUTE_SYSTEM); }
    BOOL IsArchived() const { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }
    BOOL IsNormal() const { return MatchesMask(FILE_ATTRIBUTE_NORMAL); }

private:
    HANDLE m_hFind = nullptr;
    WIN32_FIND_DATAW m_found = {};  // the entry FindNextFile moved to
    WIN32_FIND_DATAW m_next = {};   // the entry after it
    bool m_haveFound = false;
    bool m_haveNext = false;
    CString m_strRoot;
};
