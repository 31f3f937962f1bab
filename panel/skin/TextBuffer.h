// CTextBuffer: the text box's content, a zero-terminated array of 16-bit
// characters, or none before the first text. It grows by fixed rules and
// never beyond kMaxCapacity characters, so a text holds at most
// kMaxLength; every refused edit leaves it as it was.
//
//   growing by one:  0 -> 256, then twice the capacity
//   growing for n:   twice the capacity while n is below that, else 2 x n
//   (both at most kMaxCapacity)
#pragma once

#include "base/wintypes.h"

#include <memory>
#include <string>

class CTextBuffer {
public:
    static constexpr int kMaxCapacity = 65535;
    static constexpr int kMaxLength = kMaxCapacity - 1;
    static constexpr int kFirstCapacity = 256;

    BOOL HasArray() const { return m_data != nullptr; }
    int GetLength() const { return m_nLength; }
    int GetCapacity() const { return m_nCapacity; }
    BOOL IsEmpty() const { return m_nLength == 0; }
    // The characters (no terminator counted); empty without an array.
    std::u16string GetText() const;
    std::u16string GetRange(int from, int to) const;

    // Empties the text; the array stays.
    void Clear();
    // Grows (by one) until the text holds count characters and the
    // terminator; FALSE when the capacity cannot grow that far.
    BOOL Reserve(int count);
    // Refused outside 0..length, at kMaxLength characters, or when the
    // array cannot grow.
    BOOL InsertChar(int index, WCHAR c);
    // Refused when index is not below the length.
    BOOL DeleteChar(int index);
    // Refused outside 0..length or when the text would reach kMaxCapacity.
    BOOL InsertString(int index, const std::u16string& text);
    // Deletes [from, to).
    void DeleteRange(int from, int to);

private:
    BOOL GrowByOne();
    BOOL GrowFor(int size);
    void Reallocate(int capacity);

    std::unique_ptr<WCHAR[]> m_data;
    int m_nCapacity = 0;
    int m_nLength = 0;
};
