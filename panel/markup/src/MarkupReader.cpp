// Loading: the file is read whole, a UTF-8 byte-order mark dropped, the
// bytes converted to UTF-16 by the system conversion and the result parsed
// in place (MarkupParse.cpp).
#include "markup/MarkupReader.h"

#include "MarkupParse.h"
#include "base/wstring.h"
#include "win32/windows.h"

#include <algorithm>
#include <new>

namespace {

constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

// Closes a file handle when it goes.
struct FileHandle {
    HANDLE handle;
    ~FileHandle()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};

}  // namespace

bool CMarkupReader::LoadFile(const WCHAR* path)
{
    Clear();
    m_Path = path ? path : u"";
    FileHandle file{CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr)};
    if (file.handle == INVALID_HANDLE_VALUE)
        return Fail(u"Error opening file", nullptr);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.handle, &size))
        return Fail(u"Could not read file", nullptr);
    if (size.QuadPart == 0)
        return Fail(u"File is empty", nullptr);
    if (static_cast<ULONGLONG>(size.QuadPart) > kMaxFileBytes)
        return Fail(u"File too large", nullptr);
    DWORD bytes = static_cast<DWORD>(size.QuadPart);
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[bytes]);
    DWORD got = 0;
    if (!buffer || !ReadFile(file.handle, buffer.get(), bytes, &got, nullptr) || got != bytes)
        return Fail(u"Could not read file", nullptr);
    return Load(buffer.get(), bytes);
}

bool CMarkupReader::LoadBytes(const char* bytes, size_t size)
{
    Clear();
    m_Path.clear();
    return Load(bytes, size);
}

bool CMarkupReader::Load(const char* bytes, size_t size)
{
    if (size == 0)
        return Fail(u"File is empty", nullptr);
    if (size > kMaxFileBytes)
        return Fail(u"File too large", nullptr);
    if (size >= sizeof kByteOrderMark && std::equal(kByteOrderMark, kByteOrderMark + sizeof kByteOrderMark,
                                                     reinterpret_cast<const unsigned char*>(bytes))) {
        bytes += sizeof kByteOrderMark;
        size -= sizeof kByteOrderMark;
    }
    // A UTF-8 sequence of n bytes never gives more than n UTF-16 units, so
    // one conversion into a buffer of size + 1 units suffices.
    m_Text.reset(new (std::nothrow) WCHAR[size + 1]);
    if (!m_Text)
        return Fail(u"Out of memory", nullptr);
    int units = size ? MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(size), m_Text.get(),
                                           static_cast<int>(size))
                     : 0;
    if (size && units <= 0)
        return Fail(u"Could not read file", nullptr);
    m_Text[units] = 0;
    m_TextLength = static_cast<size_t>(units);
    return CMarkupParse(*this).Run();
}

void CMarkupReader::Clear()
{
    m_ErrorText[0] = 0;
    m_ErrorContext[0] = 0;
    m_Text.reset();
    m_TextLength = 0;
    m_Records.reset();
    m_AttributeStart.reset();
    m_Attributes.clear();
    m_Count = 0;
    m_Capacity = 0;
}

const WCHAR* CMarkupReader::Name(ULONG index) const
{
    return index < m_Count ? m_Text.get() + m_Records[index].name : nullptr;
}

const WCHAR* CMarkupReader::Content(ULONG index) const
{
    return index < m_Count ? m_Text.get() + m_Records[index].content : nullptr;
}

ULONG CMarkupReader::AttributeCount(ULONG index) const
{
    if (index == 0 || index >= m_Count)
        return 0;
    size_t end = index + 1 < m_Count ? m_AttributeStart[index + 1] : m_Attributes.size();
    return static_cast<ULONG>(end - m_AttributeStart[index]);
}

// Clears the reader and keeps the error text and up to 49 characters of the
// input from `at` (none for a null `at`); the context is copied first, as
// clearing frees the text it points into.
bool CMarkupReader::Fail(const WCHAR* text, const WCHAR* at)
{
    WCHAR context[kErrorContextChars + 1];
    size_t n = 0;
    for (; at && n < kErrorContextChars && at[n]; ++n)
        context[n] = at[n];
    Clear();
    kx::WideCopy(m_ErrorText, sizeof m_ErrorText / sizeof m_ErrorText[0], text);
    std::copy(context, context + n, m_ErrorContext);
    m_ErrorContext[n] = 0;
    return false;
}

// The record array grows by half its size plus 500 records: 500, 1250,
// 2375, ...
bool CMarkupReader::Grow()
{
    ULONGLONG wanted = static_cast<ULONGLONG>(m_Capacity) + m_Capacity / 2 + 500;
    if (wanted > 0xFFFFFFFFull)
        return false;
    ULONG capacity = static_cast<ULONG>(wanted);
    std::unique_ptr<MarkupRecord[]> records(new (std::nothrow) MarkupRecord[capacity]);
    std::unique_ptr<ULONG[]> starts(new (std::nothrow) ULONG[capacity]);
    if (!records || !starts)
        return false;
    std::copy(m_Records.get(), m_Records.get() + m_Count, records.get());
    std::copy(m_AttributeStart.get(), m_AttributeStart.get() + m_Count, starts.get());
    m_Records = std::move(records);
    m_AttributeStart = std::move(starts);
    m_Capacity = capacity;
    return true;
}

void MarkupAttributeList::Fill(const CMarkupReader& reader, ULONG element)
{
    m_Reader = &reader;
    m_Element = element;
    m_Count = 0;
    if (element == 0 || element >= reader.m_Count)
        return;
    size_t first = reader.m_AttributeStart[element];
    size_t end = first + reader.AttributeCount(element);
    for (size_t i = first; i < end && m_Count < kMaxAttributes; ++i, ++m_Count) {
        m_Pairs[m_Count].name = reader.m_Attributes[i].name;
        m_Pairs[m_Count].value = reader.m_Attributes[i].value;
    }
}

bool MarkupAttributeList::Contains(const WCHAR* name) const
{
    for (ULONG i = 0; i < m_Count; ++i) {
        if (kx::WideCompare(Name(i), name) == 0)
            return true;
    }
    return false;
}
