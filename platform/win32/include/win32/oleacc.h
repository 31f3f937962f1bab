// Accessibility objects, as far as the tray code reads them: children,
// names and locations. The desktop's objects are a scriptable fake
// (win32/sim.h SetAccessibleTree).
#pragma once

#include "win32/unknwn.h"
#include "win32/windef.h"

typedef WCHAR* BSTR;
typedef USHORT VARTYPE;
#define VT_EMPTY 0
#define VT_I4 3
#define VT_BSTR 8
#define VT_DISPATCH 9
#define VT_UNKNOWN 13

// {00020400-0000-0000-C000-000000000046}
KX_DEFINE_GUID(IID_IDispatch, 0x00020400, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
// {618736E0-3C3D-11CF-810C-00AA00389B71}
KX_DEFINE_GUID(IID_IAccessible, 0x618736E0, 0x3C3D, 0x11CF, 0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71);

struct IDispatch : IUnknown {
protected:
    ~IDispatch() = default;
};

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONG lVal;
        LONGLONG llVal;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
    };
    void* pRecordPad;
};
static_assert(sizeof(VARIANT) == 24);

void VariantInit(VARIANT* v);
// Releases what the variant holds (string or object) and empties it.
HRESULT VariantClear(VARIANT* v);
BSTR SysAllocString(const WCHAR* text);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);

#define CHILDID_SELF 0
#define OBJID_WINDOW 0L
#define OBJID_CLIENT (-4L)

struct IAccessible : IDispatch {
    STDMETHOD(get_accChildCount)(LONG* count) PURE;
    // A child that is a full object answers it (S_OK); a simple element
    // answers S_FALSE and a null object.
    STDMETHOD(get_accChild)(VARIANT child, IDispatch** object) PURE;
    STDMETHOD(get_accName)(VARIANT child, BSTR* name) PURE;
    STDMETHOD(accLocation)(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) PURE;

protected:
    ~IAccessible() = default;
};

HRESULT AccessibleObjectFromWindow(HWND hwnd, DWORD objectId, REFIID riid, void** object);
// Fills children[0 .. count) from position start: VT_DISPATCH for child
// objects (referenced), VT_I4 child ids for simple elements.
HRESULT AccessibleChildren(IAccessible* container, LONG start, LONG count, VARIANT* children, LONG* obtained);
