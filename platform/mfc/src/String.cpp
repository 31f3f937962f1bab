#include "mfc/String.h"

#include "base/wformat.h"
#include "base/wstring.h"
#include "mfc/Exception.h"

#include <algorithm>

namespace {

const WCHAR kWhiteSpace[] = u" \t\r\n\v\f";

// Largest text Format produces; a longer result is cut at this length.
constexpr size_t kMaxFormatChars = size_t{1} << 20;

bool InSet(const WCHAR* set, WCHAR ch)
{
    return set != nullptr && ch != 0 && kx::WideFindChar(set, ch) != nullptr;
}

int Clamp(int value, int low, int high) { return std::min(std::max(value, low), high); }

void AppendFormatted(std::u16string& out, const WCHAR* pszFormat, va_list args)
{
    if (pszFormat == nullptr)
        return;
    std::u16string buffer(256, u'\0');
    for (;;) {
        va_list copy;
        va_copy(copy, args);
        int n = kx::FormatWideV(buffer.data(), buffer.size(), pszFormat, copy);
        va_end(copy);
        if (n >= 0) {
            out.append(buffer.data(), static_cast<size_t>(n));
            return;
        }
        if (buffer.size() >= kMaxFormatChars) {
            out.append(buffer.data(), kx::WideLengthBounded(buffer.data(), buffer.size()));
            return;
        }
        buffer.assign(buffer.size() * 2, u'\0');
    }
}

}  // namespace

CString::CString(const WCHAR* psz)
{
    if (psz != nullptr)
        m_str = psz;
}

CString::CString(const WCHAR* pch, int nLength)
{
    if (pch != nullptr && nLength > 0)
        m_str.assign(pch, static_cast<size_t>(nLength));
}

CString::CString(WCHAR ch, int nRepeat)
{
    if (nRepeat > 0)
        m_str.assign(static_cast<size_t>(nRepeat), ch);
}

CString::CString(const char* psz)
{
    if (psz != nullptr)
        m_str = kx::Utf8ToWide(psz);
}

CString& CString::operator=(const WCHAR* psz)
{
    if (psz == nullptr)
        m_str.clear();
    else
        m_str = std::u16string(psz);  // psz may point into m_str
    return *this;
}

CString& CString::operator=(WCHAR ch)
{
    m_str.assign(1, ch);
    return *this;
}

CString& CString::operator+=(const CString& s)
{
    m_str += s.m_str;
    return *this;
}

CString& CString::operator+=(const WCHAR* psz)
{
    if (psz != nullptr)
        m_str += std::u16string(psz);
    return *this;
}

CString& CString::operator+=(WCHAR ch)
{
    m_str += ch;
    return *this;
}

WCHAR CString::GetAt(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetLength())
        AfxThrowInvalidArgException();
    return m_str[static_cast<size_t>(nIndex)];
}

void CString::SetAt(int nIndex, WCHAR ch)
{
    if (nIndex < 0 || nIndex >= GetLength())
        AfxThrowInvalidArgException();
    m_str[static_cast<size_t>(nIndex)] = ch;
}

int CString::Compare(const WCHAR* psz) const
{
    return kx::WideCompare(m_str.c_str(), psz != nullptr ? psz : u"");
}

int CString::CompareNoCase(const WCHAR* psz) const
{
    return kx::WideCompareInsensitive(m_str.c_str(), psz != nullptr ? psz : u"");
}

CString CString::Mid(int iFirst) const { return Mid(iFirst, GetLength()); }

CString CString::Mid(int iFirst, int nCount) const
{
    int first = Clamp(iFirst, 0, GetLength());
    int count = Clamp(nCount, 0, GetLength() - first);
    return CString(m_str.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Left(int nCount) const { return Mid(0, nCount); }

CString CString::Right(int nCount) const
{
    int count = Clamp(nCount, 0, GetLength());
    return Mid(GetLength() - count, count);
}

CString CString::SpanIncluding(const WCHAR* pszCharSet) const
{
    size_t n = 0;
    while (n < m_str.size() && InSet(pszCharSet, m_str[n]))
        ++n;
    return CString(m_str.substr(0, n));
}

CString CString::SpanExcluding(const WCHAR* pszCharSet) const
{
    size_t n = 0;
    while (n < m_str.size() && !InSet(pszCharSet, m_str[n]))
        ++n;
    return CString(m_str.substr(0, n));
}

int CString::Find(WCHAR ch, int iStart) const
{
    if (iStart < 0 || iStart >= GetLength())
        return -1;
    size_t pos = m_str.find(ch, static_cast<size_t>(iStart));
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(const WCHAR* pszSub, int iStart) const
{
    if (pszSub == nullptr || iStart < 0 || iStart > GetLength())
        return -1;
    size_t pos = m_str.find(pszSub, static_cast<size_t>(iStart));
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(WCHAR ch) const
{
    size_t pos = m_str.rfind(ch);
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::FindOneOf(const WCHAR* pszCharSet) const
{
    for (size_t i = 0; i < m_str.size(); ++i)
        if (InSet(pszCharSet, m_str[i]))
            return static_cast<int>(i);
    return -1;
}

int CString::Replace(WCHAR chOld, WCHAR chNew)
{
    int count = 0;
    for (WCHAR& c : m_str)
        if (c == chOld) {
            c = chNew;
            ++count;
        }
    return count;
}

int CString::Replace(const WCHAR* pszOld, const WCHAR* pszNew)
{
    if (pszOld == nullptr || *pszOld == 0)
        return 0;
    const std::u16string from(pszOld);
    const std::u16string to(pszNew != nullptr ? pszNew : u"");
    std::u16string result;
    int count = 0;
    size_t pos = 0;
    for (;;) {
        size_t hit = m_str.find(from, pos);
        if (hit == std::u16string::npos)
            break;
        result.append(m_str, pos, hit - pos);
        result += to;
        pos = hit + from.size();
        ++count;
    }
    result.append(m_str, pos, std::u16string::npos);
    m_str.swap(result);
    return count;
}

int CString::Remove(WCHAR ch)
{
    size_t before = m_str.size();
    m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
    return static_cast<int>(before - m_str.size());
}

int CString::Insert(int iIndex, WCHAR ch)
{
    m_str.insert(static_cast<size_t>(Clamp(iIndex, 0, GetLength())), 1, ch);
    return GetLength();
}

int CString::Insert(int iIndex, const WCHAR* psz)
{
    if (psz != nullptr)
        m_str.insert(static_cast<size_t>(Clamp(iIndex, 0, GetLength())), std::u16string(psz));
    return GetLength();
}

int CString::Delete(int iIndex, int nCount)
{
    if (iIndex < 0) {
        nCount += iIndex;
        iIndex = 0;
    }
    if (nCount > 0 && iIndex < GetLength())
        m_str.erase(static_cast<size_t>(iIndex), static_cast<size_t>(Clamp(nCount, 0, GetLength() - iIndex)));
    return GetLength();
}

CString& CString::MakeUpper()
{
    for (WCHAR& c : m_str)
        c = kx::WideToUpper(c);
    return *this;
}

CString& CString::MakeLower()
{
    for (WCHAR& c : m_str)
        c = kx::WideToLower(c);
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(WCHAR chTarget) { return TrimRight(chTarget).TrimLeft(chTarget); }
CString& CString::Trim(const WCHAR* pszTargets) { return TrimRight(pszTargets).TrimLeft(pszTargets); }
CString& CString::TrimLeft() { return TrimLeft(kWhiteSpace); }
CString& CString::TrimRight() { return TrimRight(kWhiteSpace); }

CString& CString::TrimLeft(WCHAR chTarget)
{
    const WCHAR set[2] = {chTarget, 0};
    return TrimLeft(set);
}

CString& CString::TrimRight(WCHAR chTarget)
{
    const WCHAR set[2] = {chTarget, 0};
    return TrimRight(set);
}

CString& CString::TrimLeft(const WCHAR* pszTargets)
{
    size_t n = 0;
    while (n < m_str.size() && InSet(pszTargets, m_str[n]))
        ++n;
    m_str.erase(0, n);
    return *this;
}

CString& CString::TrimRight(const WCHAR* pszTargets)
{
    size_t n = m_str.size();
    while (n > 0 && InSet(pszTargets, m_str[n - 1]))
        --n;
    m_str.resize(n);
    return *this;
}

CString CString::Tokenize(const WCHAR* pszTokens, int& iStart) const
{
    if (iStart < 0 || iStart >= GetLength()) {
        iStart = -1;
        return CString();
    }
    size_t begin = static_cast<size_t>(iStart);
    while (begin < m_str.size() && InSet(pszTokens, m_str[begin]))
        ++begin;
    if (begin >= m_str.size()) {
        iStart = -1;
        return CString();
    }
    size_t end = begin;
    while (end < m_str.size() && !InSet(pszTokens, m_str[end]))
        ++end;
    iStart = static_cast<int>(end < m_str.size() ? end + 1 : end);
    return CString(m_str.substr(begin, end - begin));
}

WCHAR* CString::GetBuffer() { return m_str.data(); }

WCHAR* CString::GetBuffer(int nMinBufLength)
{
    if (nMinBufLength > GetLength())
        m_str.resize(static_cast<size_t>(nMinBufLength), u'\0');
    return m_str.data();
}

WCHAR* CString::GetBufferSetLength(int nNewLength)
{
    m_str.resize(static_cast<size_t>(std::max(nNewLength, 0)), u'\0');
    return m_str.data();
}

void CString::ReleaseBuffer(int nNewLength)
{
    size_t length = nNewLength < 0 ? kx::WideLengthBounded(m_str.data(), m_str.size())
                                   : std::min(static_cast<size_t>(nNewLength), m_str.size());
    m_str.resize(length);
}

void CString::Format(const WCHAR* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::FormatV(const WCHAR* pszFormat, va_list args)
{
    std::u16string result;
    AppendFormatted(result, pszFormat, args);
    m_str.swap(result);
}

void CString::AppendFormat(const WCHAR* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    AppendFormatV(pszFormat, args);
    va_end(args);
}

void CString::AppendFormatV(const WCHAR* pszFormat, va_list args)
{
    std::u16string result;
    AppendFormatted(result, pszFormat, args);
    m_str += result;
}

CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }

CString operator+(const CString& a, const WCHAR* b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const WCHAR* a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, WCHAR b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(WCHAR a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}
