// CCmlObject: the base of every markup element class. An element lives
// while its file is built: it creates (or is bound to) one skin object, turns
// the element's attributes into calls on it, creates it when the attributes
// are complete and links it under its parent element's skin object. The
// skin object outlives the element; the element keeps only what the build
// needs (children, parent, the last accepted Width and Height).
//
// It also applies the common attributes every skinned control shares (the
// table in CmlObject.cpp), which each element class over a control offers
// before its own.
//
// Ownership: children are owned (released with the element). A skin object
// the element made is the element's until it has joined a parent (its
// Create placed it in a parent's tree, or a menu took the item); one that
// never did is deleted with the element, so a skipped or failed element
// leaves nothing behind. A skin object the element was bound to is never
// the element's.
#pragma once

#include "markup/CmlObjectInterface.h"

#include <vector>

class CxSkinCtrl;
class CxSkinObject;

class CCmlObject : public ICmlObject {
public:
    // The common attributes: TRUE when the name is one of them (also when
    // its value is then rejected); FALSE without a control or for an
    // empty value.
    BOOL SetAttribute(const WCHAR* name, const WCHAR* value) override;
    // Creates the skin object under its parent; answers 0.
    int EndElement() override;
    // On the root once the tree is built: a dialog with a handler is
    // created (its surface built); any other skin object's handler refreshes.
    void Show() override;
    std::u16string GetType() override;
    void SetId(int id) override;
    // Links the element under parent (it joins parent's children, which
    // release it) and the skin object under parent's skin object.
    void SetParent(ICmlObject* parent) override;
    IxSkinObject* GetSkinObject() override;
    ICmlObject* GetParent() override { return m_pParent; }
    SIZE GetSize() override { return m_size; }
    void Release() override;
    void CreateSkinObject() override {}

    // The skinned control this element drives; null when its skin object is
    // no control (a dialog, a menu, a menu item) or it has none.
    CxSkinCtrl* GetControl() const { return m_pControl; }
    CxSkinObject* GetSkinObjectBase() const { return m_pSkinObject; }
    // Whether the element was bound to an existing skin object.
    bool IsHostBound() const { return m_bHostBound; }
    const std::vector<ICmlObject*>& GetChildren() const { return m_children; }

protected:
    CCmlObject() = default;
    // Elements are released, never deleted from outside.
    virtual ~CCmlObject();
    CCmlObject(const CCmlObject&) = delete;
    CCmlObject& operator=(const CCmlObject&) = delete;

    // A new skin object made by the element (control: its control part, or
    // null); an earlier one the element still owns is deleted.
    void AdoptSkinObject(CxSkinObject* object, CxSkinCtrl* control);
    // An existing skin object the element drives but never owns.
    void BindSkinObject(CxSkinObject* object, CxSkinCtrl* control);
    // The skin object now belongs to its parent (or the menu that took it).
    void HandOver() { m_bOwnsSkinObject = false; }
    bool OwnsSkinObject() const { return m_bOwnsSkinObject; }

    // Whether an attribute with this value can act: a skin object and a
    // non-empty value.
    bool CanTake(const WCHAR* value) const { return m_pSkinObject != nullptr && value != nullptr && *value != 0; }
    // Links the element under parent (parent, children list) without touching
    // any skin object.
    void JoinParent(ICmlObject* parent);
    // The last accepted "Width" and "Height".
    SIZE& SizeCopy() { return m_size; }

private:
    void DeleteOwnedSkinObject();

    std::vector<ICmlObject*> m_children;
    ICmlObject* m_pParent = nullptr;
    CxSkinObject* m_pSkinObject = nullptr;
    CxSkinCtrl* m_pControl = nullptr;
    bool m_bOwnsSkinObject = false;
    bool m_bHostBound = false;
    SIZE m_size{0, 0};
};

// The factory of an element class: constructs it, then its skin object.
template <class Element>
ICmlObject* MakeCmlElement()
{
    Element* element = new Element;
    element->CreateSkinObject();
    return element;
}
