// The panel's locks: thin wrappers of the system's critical sections on a
// section the caller owns. Every lock of the toolkit, the markup layer and
// the application goes through them.
#pragma once

#include "win32/winbase.h"

void CriticalSectionInit(CRITICAL_SECTION* section);
void CriticalSectionDelete(CRITICAL_SECTION* section);
void CriticalSectionEnter(CRITICAL_SECTION* section);
void CriticalSectionLeave(CRITICAL_SECTION* section);

// Holds a section for a scope.
class CriticalSectionScope {
public:
    explicit CriticalSectionScope(CRITICAL_SECTION* section) : m_pSection(section) { CriticalSectionEnter(section); }
    ~CriticalSectionScope() { CriticalSectionLeave(m_pSection); }
    CriticalSectionScope(const CriticalSectionScope&) = delete;
    CriticalSectionScope& operator=(const CriticalSectionScope&) = delete;

private:
    CRITICAL_SECTION* m_pSection;
};
