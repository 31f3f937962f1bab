#include "skin/TextBuffer.h"

#include <algorithm>
#include <cstring>

std::u16string CTextBuffer::GetText() const
{
    return m_data != nullptr ? std::u16string(m_data.get(), static_cast<size_t>(m_nLength)) : std::u16string();
}

std::u16string CTextBuffer::GetRange(int from, int to) const
{
    from = std::clamp(from, 0, m_nLength);
    to = std::clamp(to, from, m_nLength);
    return m_data != nullptr ? std::u16string(m_data.get() + from, static_cast<size_t>(to - from)) : std::u16string();
}

void CTextBuffer::Clear()
{
    if (m_data != nullptr)
        m_data[0] = 0;
    m_nLength = 0;
}

void CTextBuffer::Reallocate(int capacity)
{
    auto grown = std::make_unique<WCHAR[]>(static_cast<size_t>(capacity));  // zero-filled
    if (m_data != nullptr)
        std::memcpy(grown.get(), m_data.get(), static_cast<size_t>(m_nLength) * sizeof(WCHAR));
    m_data = std::move(grown);
    m_nCapacity = capacity;
}

BOOL CTextBuffer::GrowByOne()
{
    if (m_nCapacity >= kMaxCapacity)
        return FALSE;
    Reallocate(m_nCapacity == 0 ? kFirstCapacity : std::min(kMaxCapacity, 2 * m_nCapacity));
    return TRUE;
}

BOOL CTextBuffer::GrowFor(int size)
{
    if (m_nCapacity >= kMaxCapacity || size > kMaxCapacity)
        return FALSE;
    const long long twice = 2LL * m_nCapacity;
    const long long wanted = size < twice ? twice : 2LL * size;
    Reallocate(static_cast<int>(std::min<long long>(kMaxCapacity, wanted)));
    return TRUE;
}

BOOL CTextBuffer::Reserve(int count)
{
    while (m_nCapacity < count + 1)
        if (!GrowByOne())
            return FALSE;
    return TRUE;
}

BOOL CTextBuffer::InsertChar(int index, WCHAR c)
{
    if (index < 0 || index > m_nLength || m_nLength >= kMaxLength)
        return FALSE;
    if (m_nLength + 1 >= m_nCapacity && !GrowByOne())
        return FALSE;
    std::memmove(m_data.get() + index + 1, m_data.get() + index,
                 static_cast<size_t>(m_nLength - index + 1) * sizeof(WCHAR));
    m_data[index] = c;
    ++m_nLength;
    return TRUE;
}

BOOL CTextBuffer::DeleteChar(int index)
{
    if (m_nLength == 0 || index < 0 || index >= m_nLength)
        return FALSE;
    std::memmove(m_data.get() + index, m_data.get() + index + 1, static_cast<size_t>(m_nLength - index) * sizeof(WCHAR));
    --m_nLength;
    return TRUE;
}

BOOL CTextBuffer::InsertString(int index, const std::u16string& text)
{
    const auto count = static_cast<long long>(text.size());
    if (index < 0 || index > m_nLength || m_nLength + count >= kMaxCapacity)
        return FALSE;
    const int needed = m_nLength + static_cast<int>(count) + 1;
    if (needed > m_nCapacity && !GrowFor(needed))
        return FALSE;
    std::memmove(m_data.get() + index + count, m_data.get() + index,
                 static_cast<size_t>(m_nLength - index + 1) * sizeof(WCHAR));
    std::memcpy(m_data.get() + index, text.data(), static_cast<size_t>(count) * sizeof(WCHAR));
    m_nLength += static_cast<int>(count);
    return TRUE;
}

void CTextBuffer::DeleteRange(int from, int to)
{
    from = std::clamp(from, 0, m_nLength);
    to = std::clamp(to, from, m_nLength);
    for (int i = from; i < to; ++i)
        DeleteChar(from);
}
