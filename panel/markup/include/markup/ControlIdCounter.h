// Control ids of markup elements: one process-wide counter shared by every
// markup load. The first id is 10001; after 60001 the next is 30001 and
// counting goes on from there, so ids below 30001 are handed out once per
// process. After that wrap an id may still be held by a control built
// earlier; the caller names the ids its target window holds and they are
// passed over.
#pragma once

#include <functional>

class CControlIdCounter {
public:
    static constexpr int kFirstId = 10001;
    static constexpr int kLastId = 60001;
    static constexpr int kWrapId = 30001;

    // The counter all markup loads of the process share.
    static CControlIdCounter& Process();

    // The next id. After the wrap, ids for which `held` answers true are
    // skipped (when every id of the wrapped range is held, the first one
    // tried is given all the same).
    int Next(const std::function<bool(int id)>& held = {});

private:
    int Advance();

    int m_Last = kFirstId - 1;
    bool m_Wrapped = false;
};
