// Message maps: each class that declares DECLARE_MESSAGE_MAP has a static
// table of entries (BEGIN_MESSAGE_MAP ... END_MESSAGE_MAP) and a link to its
// base class's table. A window looks a message up from its own class's
// table towards the root's; the first matching entry handles it.
//
// Every entry carries a thunk: a small function made from a template for
// the handler's typed signature, which unpacks wParam/lParam, calls the
// member and packs its result into the LRESULT. A handler with the wrong
// signature therefore fails to compile. Entries for window messages live in
// Wnd.h (ON_WM_*); this header has the general ones (ON_MESSAGE,
// ON_REGISTERED_MESSAGE, ON_COMMAND, ON_CONTROL, ranges, ON_THREAD_MESSAGE).
// Their memberFxn is a member pointer: ON_COMMAND(IDOK, &CMyDialog::OnOK).
#pragma once

#include "mfc/Object.h"
#include "mfc/Resource.h"
#include "win32/windef.h"

class CCmdTarget;

typedef LRESULT (*AFX_MSGTHUNK)(CCmdTarget* pTarget, UINT nID, WPARAM wParam, LPARAM lParam);

// Marks an entry whose message number is a registered message held in a
// variable (pnRegistered) rather than a constant.
#define KX_REGISTERED_MESSAGE 0xFFFFC000u

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;             // window message; WM_COMMAND for commands; 0 ends the table
    UINT nCode;                // notification code of a command entry
    UINT nID;                  // first command or control id
    UINT nLastID;              // last id of a range (nID for one id)
    const UINT* pnRegistered;  // registered message number, for KX_REGISTERED_MESSAGE
    AFX_MSGTHUNK pfnThunk;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// The entry of map (or of its bases) for a window message, or null.
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* pMap, UINT nMessage);
// The command entry for (code, id), or null.
const AFX_MSGMAP_ENTRY* AfxFindCommandEntry(const AFX_MSGMAP* pMap, UINT nCode, UINT nID);

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;

    // Routes a command (WM_COMMAND id and notification code) through the
    // message map; TRUE when an entry handled it.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, WPARAM wParam, LPARAM lParam);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

#define DECLARE_MESSAGE_MAP()                          \
protected:                                             \
    static const AFX_MSGMAP* GetThisMessageMap();      \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                   \
    {                                                                                 \
        typedef theClass ThisClass;                                                   \
        typedef baseClass TheBaseClass;                                               \
        static_assert(sizeof(ThisClass) > 0, "complete class");                       \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                        \
            {0, 0, 0, 0, nullptr, nullptr}                                       \
        };                                                                       \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap,  \
                                              &_messageEntries[0]};              \
        return &messageMap;                                                      \
    }

// ---- Thunk building blocks --------------------------------------------------

template <typename T>
struct AfxMemberClass;
template <typename C, typename R, typename... A>
struct AfxMemberClass<R (C::*)(A...)> {
    using type = C;
    using result = R;
};

// The target as the class that declares the handler Pmf.
template <auto Pmf>
inline typename AfxMemberClass<decltype(Pmf)>::type* AfxThunkTarget(CCmdTarget* p)
{
    return static_cast<typename AfxMemberClass<decltype(Pmf)>::type*>(p);
}

struct AfxGenericThunks {
    // LRESULT fn(WPARAM, LPARAM)
    template <auto Pmf>
    static LRESULT Message(CCmdTarget* p, UINT, WPARAM w, LPARAM l)
    {
        return static_cast<LRESULT>((AfxThunkTarget<Pmf>(p)->*Pmf)(w, l));
    }
    // void fn(WPARAM, LPARAM)
    template <auto Pmf>
    static LRESULT ThreadMessage(CCmdTarget* p, UINT, WPARAM w, LPARAM l)
    {
        (AfxThunkTarget<Pmf>(p)->*Pmf)(w, l);
        return 0;
    }
    // void fn()
    template <auto Pmf>
    static LRESULT Command(CCmdTarget* p, UINT, WPARAM, LPARAM)
    {
        (AfxThunkTarget<Pmf>(p)->*Pmf)();
        return 0;
    }
    // void fn(UINT id)
    template <auto Pmf>
    static LRESULT CommandRange(CCmdTarget* p, UINT nID, WPARAM, LPARAM)
    {
        (AfxThunkTarget<Pmf>(p)->*Pmf)(nID);
        return 0;
    }
};

#define ON_MESSAGE(message, memberFxn) \
    {static_cast<UINT>(message), 0, 0, 0, nullptr, &AfxGenericThunks::Message<memberFxn>},

#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)         \
    {KX_REGISTERED_MESSAGE, 0, 0, 0, &(nMessageVariable),         \
     &AfxGenericThunks::Message<memberFxn>},

#define ON_THREAD_MESSAGE(message, memberFxn) \
    {static_cast<UINT>(message), 0, 0, 0, nullptr, &AfxGenericThunks::ThreadMessage<memberFxn>},

#define ON_REGISTERED_THREAD_MESSAGE(nMessageVariable, memberFxn) \
    {KX_REGISTERED_MESSAGE, 0, 0, 0, &(nMessageVariable),        \
     &AfxGenericThunks::ThreadMessage<memberFxn>},

#define ON_COMMAND(id, memberFxn)                                                                   \
    {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), nullptr,                          \
     &AfxGenericThunks::Command<memberFxn>},

#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                     \
    {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(idLast), nullptr,                      \
     &AfxGenericThunks::CommandRange<memberFxn>},

#define ON_CONTROL(wNotifyCode, id, memberFxn)                                                      \
    {WM_COMMAND, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), nullptr, \
     &AfxGenericThunks::Command<memberFxn>},

#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn)                                        \
    {WM_COMMAND, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(idLast),  \
     nullptr, &AfxGenericThunks::CommandRange<memberFxn>},

#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
