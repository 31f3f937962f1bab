// CString: the class library's wide (UTF-16) string.
//
// Positions and lengths are in WCHAR units and, as in the class library,
// ints. Out-of-range arguments are clamped rather than trusted: Mid/Left/
// Right never read outside the text, Find with a start past the end answers
// -1, Insert/Delete clamp their index. GetAt/SetAt/operator[] throw
// CInvalidArgException* for an index outside 0..GetLength()-1.
//
// Format follows kx::FormatWideV (%s is wide, %S narrow). A CString cannot
// travel through "..." itself: pass GetString().
#pragma once

#include "base/wintypes.h"

#include <concepts>
#include <cstdarg>
#include <string>

class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(const WCHAR* psz);
    CString(const WCHAR* pch, int nLength);
    CString(WCHAR ch, int nRepeat = 1);
    // Narrow text is taken as UTF-8.
    CString(const char* psz);
    CString(const std::u16string& s) : m_str(s) {}
    ~CString() = default;

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const WCHAR* psz);
    CString& operator=(WCHAR ch);

    CString& operator+=(const CString& s);
    CString& operator+=(const WCHAR* psz);
    CString& operator+=(WCHAR ch);

    int GetLength() const { return static_cast<int>(m_str.size()); }
    BOOL IsEmpty() const { return m_str.empty() ? TRUE : FALSE; }
    void Empty() { m_str.clear(); }
    const WCHAR* GetString() const { return m_str.c_str(); }
    operator const WCHAR*() const { return m_str.c_str(); }
    const std::u16string& Str() const { return m_str; }

    WCHAR GetAt(int nIndex) const;
    void SetAt(int nIndex, WCHAR ch);
    template <std::integral I>
    WCHAR operator[](I nIndex) const
    {
        return GetAt(static_cast<int>(nIndex));
    }

    // Ordinal comparison, <0, 0 or >0; NoCase folds as kx::WideToUpper.
    int Compare(const WCHAR* psz) const;
    int CompareNoCase(const WCHAR* psz) const;

    CString Mid(int iFirst) const;
    CString Mid(int iFirst, int nCount) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString SpanIncluding(const WCHAR* pszCharSet) const;
    CString SpanExcluding(const WCHAR* pszCharSet) const;

    // Index of the first match at or after iStart, or -1.
    int Find(WCHAR ch, int iStart = 0) const;
    int Find(const WCHAR* pszSub, int iStart = 0) const;
    int ReverseFind(WCHAR ch) const;
    int FindOneOf(const WCHAR* pszCharSet) const;

    // Number of replacements / removals made.
    int Replace(WCHAR chOld, WCHAR chNew);
    int Replace(const WCHAR* pszOld, const WCHAR* pszNew);
    int Remove(WCHAR ch);
    // New length.
    int Insert(int iIndex, WCHAR ch);
    int Insert(int iIndex, const WCHAR* psz);
    int Delete(int iIndex, int nCount = 1);

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    // Without arguments trims white space (space, tab, CR, LF, VT, FF).
    CString& Trim();
    CString& Trim(WCHAR chTarget);
    CString& Trim(const WCHAR* pszTargets);
    CString& TrimLeft();
    CString& TrimLeft(WCHAR chTarget);
    CString& TrimLeft(const WCHAR* pszTargets);
    CString& TrimRight();
    CString& TrimRight(WCHAR chTarget);
    CString& TrimRight(const WCHAR* pszTargets);

    // The next token after iStart delimited by any of pszTokens; iStart moves
    // past it, and becomes -1 (with an empty result) when none is left.
    CString Tokenize(const WCHAR* pszTokens, int& iStart) const;

    // A writable buffer of at least nMinBufLength characters plus the
    // terminator, keeping the current text. ReleaseBuffer(-1) takes the
    // length up to the first terminator; ReleaseBuffer(n) keeps n characters.
    WCHAR* GetBuffer();
    WCHAR* GetBuffer(int nMinBufLength);
    WCHAR* GetBufferSetLength(int nNewLength);
    void ReleaseBuffer(int nNewLength = -1);

    void Format(const WCHAR* pszFormat, ...);
    void FormatV(const WCHAR* pszFormat, va_list args);
    void AppendFormat(const WCHAR* pszFormat, ...);
    void AppendFormatV(const WCHAR* pszFormat, va_list args);

    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, const WCHAR* b);
    friend CString operator+(const WCHAR* a, const CString& b);
    friend CString operator+(const CString& a, WCHAR b);
    friend CString operator+(WCHAR a, const CString& b);

    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, const WCHAR* b) { return a.Compare(b) == 0; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const WCHAR* b) { return !(a == b); }
    friend bool operator<(const CString& a, const CString& b) { return a.m_str < b.m_str; }
    friend bool operator>(const CString& a, const CString& b) { return b.m_str < a.m_str; }
    friend bool operator<=(const CString& a, const CString& b) { return !(b.m_str < a.m_str); }
    friend bool operator>=(const CString& a, const CString& b) { return !(a.m_str < b.m_str); }

private:
    std::u16string m_str;
};

typedef CString CStringW;
