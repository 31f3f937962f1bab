// The virtual bass cut-offs the panel offers and the nodes' tables cover:
// the property takes these only, and every node keeps its cut-off for any
// other value.
#pragma once

#include "base/wintypes.h"

inline constexpr ULONG kBassCutOffs[5] = {100, 150, 200, 300, 400};

inline BOOLEAN IsBassCutOff(LONG hz)
{
    for (ULONG f : kBassCutOffs)
        if (hz == static_cast<LONG>(f))
            return TRUE;
    return FALSE;
}
