#include "mfc/PtrArray.h"

#include "mfc/Exception.h"

IMPLEMENT_DYNAMIC(CPtrArray, CObject)

void CPtrArray::CheckIndex(INT_PTR nIndex) const
{
    if (nIndex < 0 || nIndex >= GetSize())
        AfxThrowInvalidArgException();
}

void CPtrArray::SetSize(INT_PTR nNewSize, INT_PTR)
{
    m_items.resize(nNewSize > 0 ? static_cast<size_t>(nNewSize) : 0, nullptr);
}

void* CPtrArray::GetAt(INT_PTR nIndex) const
{
    CheckIndex(nIndex);
    return m_items[static_cast<size_t>(nIndex)];
}

void CPtrArray::SetAt(INT_PTR nIndex, void* newElement)
{
    CheckIndex(nIndex);
    m_items[static_cast<size_t>(nIndex)] = newElement;
}

void*& CPtrArray::ElementAt(INT_PTR nIndex)
{
    CheckIndex(nIndex);
    return m_items[static_cast<size_t>(nIndex)];
}

void CPtrArray::SetAtGrow(INT_PTR nIndex, void* newElement)
{
    if (nIndex < 0)
        AfxThrowInvalidArgException();
    if (nIndex >= GetSize())
        SetSize(nIndex + 1);
    m_items[static_cast<size_t>(nIndex)] = newElement;
}

INT_PTR CPtrArray::Add(void* newElement)
{
    m_items.push_back(newElement);
    return GetSize() - 1;
}

INT_PTR CPtrArray::Append(const CPtrArray& src)
{
    INT_PTR first = GetSize();
    if (&src == this) {
        std::vector<void*> copy(m_items);
        m_items.insert(m_items.end(), copy.begin(), copy.end());
    } else {
        m_items.insert(m_items.end(), src.m_items.begin(), src.m_items.end());
    }
    return first;
}

void CPtrArray::Copy(const CPtrArray& src)
{
    if (&src != this)
        m_items = src.m_items;
}

void CPtrArray::InsertAt(INT_PTR nIndex, void* newElement, INT_PTR nCount)
{
    if (nIndex < 0 || nIndex > GetSize() || nCount < 0)
        AfxThrowInvalidArgException();
    m_items.insert(m_items.begin() + nIndex, static_cast<size_t>(nCount), newElement);
}

void CPtrArray::InsertAt(INT_PTR nStartIndex, const CPtrArray* pNewArray)
{
    if (pNewArray == nullptr || nStartIndex < 0 || nStartIndex > GetSize())
        AfxThrowInvalidArgException();
    std::vector<void*> copy(pNewArray->m_items);
    m_items.insert(m_items.begin() + nStartIndex, copy.begin(), copy.end());
}

void CPtrArray::RemoveAt(INT_PTR nIndex, INT_PTR nCount)
{
    if (nIndex < 0 || nCount < 0 || nIndex > GetSize() || nCount > GetSize() - nIndex)
        AfxThrowInvalidArgException();
    m_items.erase(m_items.begin() + nIndex, m_items.begin() + nIndex + nCount);
}
