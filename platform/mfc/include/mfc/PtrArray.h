// CPtrArray: a growable array of untyped pointers. The array owns only its
// slots, never what they point to. Indexes outside the array throw
// CInvalidArgException* (GetAt, SetAt, ElementAt, operator[], RemoveAt,
// InsertAt past the end); SetAtGrow grows the array instead.
#pragma once

#include "mfc/Object.h"

#include <vector>

class CPtrArray : public CObject {
    DECLARE_DYNAMIC(CPtrArray)
public:
    CPtrArray() = default;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_items.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    BOOL IsEmpty() const { return m_items.empty() ? TRUE : FALSE; }
    // New slots are null. A negative size empties the array.
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1);
    void FreeExtra() { m_items.shrink_to_fit(); }
    void RemoveAll() { m_items.clear(); }

    void* GetAt(INT_PTR nIndex) const;
    void SetAt(INT_PTR nIndex, void* newElement);
    void*& ElementAt(INT_PTR nIndex);
    void* operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    void*& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
    void** GetData() { return m_items.data(); }
    const void* const* GetData() const { return m_items.data(); }

    void SetAtGrow(INT_PTR nIndex, void* newElement);
    // Index of the new element.
    INT_PTR Add(void* newElement);
    // Index of the first appended element.
    INT_PTR Append(const CPtrArray& src);
    void Copy(const CPtrArray& src);
    // nIndex may be GetSize() (append); nCount copies of newElement.
    void InsertAt(INT_PTR nIndex, void* newElement, INT_PTR nCount = 1);
    void InsertAt(INT_PTR nStartIndex, const CPtrArray* pNewArray);
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1);

private:
    void CheckIndex(INT_PTR nIndex) const;

    std::vector<void*> m_items;
};
