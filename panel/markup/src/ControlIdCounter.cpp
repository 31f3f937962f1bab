/*
 * Hands out control ids in rising order, restarting at kWrapId after kLastId; from the first wrap
 * on, Next also skips ids the caller reports as held.
 */
#include "markup/ControlIdCounter.h"

CControlIdCounter& CControlIdCounter::Process()
{
    static CControlIdCounter counter;
    return counter;
}

int CControlIdCounter::Advance()
{
    if (m_Last >= kLastId) {
        m_Last = kWrapId;
        m_Wrapped = true;
    } else {
        ++m_Last;
    }
    return m_Last;
}

int CControlIdCounter::Next(const std::function<bool(int id)>& held)
{
    int first = Advance();
    if (!m_Wrapped || !held)
        return first;
    int id = first;
    for (int tried = 0; held(id); ++tried) {
        // By now every id from kWrapId to kLastId has been tried and is held, so the first one is
        // given again instead of looping forever.
        if (tried == kLastId - kWrapId) {
            m_Last = first;
            return first;
        }
        id = Advance();
    }
    return id;
}
