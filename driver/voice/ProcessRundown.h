// CProcessRundown: guards what an object's processing calls use while its
// owner may free it. A call runs only while the rundown is open and holds
// it (Enter ... Leave); Close shuts it for new calls first and then waits
// until every call inside has left, so the owner may free what they use.
// Open again after rebuilding. One word: bit 0 open, the rest twice the
// number of calls inside.
//
//   processing (any IRQL)            owner (PASSIVE_LEVEL)
//   if (!Enter()) return;            Close();       // no call inside now
//   ... use the processors ...       free, rebuild
//   Leave();                         Open();
#pragma once

#include "nt/ntddk.h"

class CProcessRundown {
public:
    CProcessRundown();  // closed
    CProcessRundown(const CProcessRundown&) = delete;
    CProcessRundown& operator=(const CProcessRundown&) = delete;

    VOID Open();
    // TRUE when open: the call is inside until Leave. Never waits.
    BOOLEAN Enter();
    VOID Leave();
    // Refuses new calls, then waits for the ones inside.
    VOID Close();
    BOOLEAN IsOpen() const;

private:
    LONG volatile m_Word;
    KEVENT m_Drained;  // set by the last call to leave a closed rundown
};
