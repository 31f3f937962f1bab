#include "ObjectList.h"

namespace {
constexpr ULONG kListTag = KX_POOL_TAG("Lis\0");
}

VOID CObjectList::Init()
{
    m_Head = nullptr;
    m_Tail = nullptr;
    m_Count = 0;
}

ObjectListNode* CObjectList::NewNode(PVOID data)
{
    auto* node = static_cast<ObjectListNode*>(AllocateZeroedPool(NonPagedPool, sizeof(ObjectListNode), kListTag));
    if (node)
        node->data = data;
    return node;
}

ObjectListNode* CObjectList::AddTail(PVOID data)
{
    ObjectListNode* node = NewNode(data);
    if (!node)
        return nullptr;
    node->previous = m_Tail;
    if (m_Tail)
        m_Tail->next = node;
    else
        m_Head = node;
    m_Tail = node;
    InterlockedIncrement(&m_Count);
    return node;
}

ObjectListNode* CObjectList::InsertBefore(ObjectListNode* position, PVOID data)
{
    ObjectListNode* node = NewNode(data);
    if (!node)
        return nullptr;
    if (!position || !position->previous) {
        node->next = m_Head;
        if (m_Head)
            m_Head->previous = node;
        else
            m_Tail = node;
        m_Head = node;
    } else {
        node->previous = position->previous;
        node->next = position;
        position->previous->next = node;
        position->previous = node;
    }
    InterlockedIncrement(&m_Count);
    return node;
}

VOID CObjectList::RemoveAt(ObjectListNode* node)
{
    if (!node)
        return;
    if (node->previous)
        node->previous->next = node->next;
    else
        m_Head = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        m_Tail = node->previous;
    ExFreePoolWithTag(node, kListTag);
    InterlockedDecrement(&m_Count);
}

BOOLEAN CObjectList::RemoveHead(PVOID* data)
{
    if (!data || !m_Head)
        return FALSE;
    *data = m_Head->data;
    RemoveAt(m_Head);
    return TRUE;
}

VOID CObjectList::RemoveAll()
{
    while (m_Head)
        RemoveAt(m_Head);
}

BOOLEAN CObjectList::GetAt(LONG index, PVOID* data) const
{
    if (!data || index < 0 || index >= m_Count)
        return FALSE;
    ObjectListNode* node = m_Head;
    for (LONG i = 0; i < index && node; ++i)
        node = node->next;
    if (!node)
        return FALSE;
    *data = node->data;
    return TRUE;
}

BOOLEAN CObjectList::GetNext(ObjectListNode** position, PVOID* data) const
{
    if (!position || !*position)
        return FALSE;
    if (data)
        *data = (*position)->data;
    *position = (*position)->next;
    return TRUE;
}
