/*
 * Each wrapper forwards to the matching system call and ignores a null section, so callers with an
 * optional lock need no test of their own.
 */
#include "skin/CriticalSection.h"

void CriticalSectionInit(CRITICAL_SECTION* section)
{
    if (section != nullptr)
        ::InitializeCriticalSection(section);
}

void CriticalSectionDelete(CRITICAL_SECTION* section)
{
    if (section != nullptr)
        ::DeleteCriticalSection(section);
}

void CriticalSectionEnter(CRITICAL_SECTION* section)
{
    if (section != nullptr)
        ::EnterCriticalSection(section);
}

void CriticalSectionLeave(CRITICAL_SECTION* section)
{
    if (section != nullptr)
        ::LeaveCriticalSection(section);
}
