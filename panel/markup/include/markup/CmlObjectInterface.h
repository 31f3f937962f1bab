// The interface of every markup element: a short-lived object that drives
// one skin object of the toolkit while a markup file is built. The element
// classes implement it; the markup parser and controller only call it.
#pragma once

#include "base/wintypes.h"
#include "win32/windef.h"

#include <string>

class IxSkinObject;  // the skin toolkit's object; the markup layer only passes it on

class ICmlObject {
public:
    // One attribute of the element; TRUE when the element took the name.
    virtual BOOL SetAttribute(const WCHAR* name, const WCHAR* value) = 0;
    // Every attribute is set: the element creates its control.
    virtual int EndElement() = 0;
    // The whole tree below the root is built (called on the root only).
    virtual void Show() = 0;
    // The type of the skin object; empty without one.
    virtual std::u16string GetType() = 0;
    virtual void SetId(int id) = 0;
    virtual void SetParent(ICmlObject* parent) = 0;
    virtual IxSkinObject* GetSkinObject() = 0;
    virtual ICmlObject* GetParent() = 0;
    virtual SIZE GetSize() = 0;
    // Releases the element and its children; the skin objects stay.
    virtual void Release() = 0;
    virtual void CreateSkinObject() = 0;

protected:
    ~ICmlObject() = default;
};
