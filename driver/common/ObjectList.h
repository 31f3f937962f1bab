// A doubly linked list of plain object pointers. Nodes come from
// non-paged pool (tag "Lis"); the list takes no references. Not locked:
// callers serialise changes; only the count is interlocked.
#pragma once

#include "PoolNew.h"

struct ObjectListNode {
    ObjectListNode* next;
    ObjectListNode* previous;
    PVOID data;
};

class CObjectList : public CPoolObject {
public:
    CObjectList() { Init(); }
    ~CObjectList() { RemoveAll(); }
    CObjectList(const CObjectList&) = delete;
    CObjectList& operator=(const CObjectList&) = delete;

    VOID Init();
    // Returns the new node, or null when no node could be allocated.
    ObjectListNode* AddTail(PVOID data);
    // Inserts before `node`; at the head when node is null or has no predecessor.
    ObjectListNode* InsertBefore(ObjectListNode* node, PVOID data);
    VOID RemoveAt(ObjectListNode* node);
    BOOLEAN RemoveHead(PVOID* data);
    // Frees every node (the objects are not touched).
    VOID RemoveAll();
    // FALSE, output untouched, when index is not below the count.
    BOOLEAN GetAt(LONG index, PVOID* data) const;
    ObjectListNode* GetHeadPosition() const { return m_Head; }
    // Reads the node at *position and advances; FALSE at the end.
    BOOLEAN GetNext(ObjectListNode** position, PVOID* data) const;
    LONG GetCount() const { return m_Count; }
    BOOLEAN IsEmpty() const { return m_Count == 0 ? TRUE : FALSE; }

private:
    ObjectListNode* NewNode(PVOID data);

    ObjectListNode* m_Head;
    ObjectListNode* m_Tail;
    LONG volatile m_Count;
};
