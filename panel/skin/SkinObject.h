// IxSkinObject and CxSkinObject: the markup-made identity of every skinned
// thing (controls, dialogs, menu items): created, typed, numbered and
// parented the same way, carrying the page handler attached to it.
#pragma once

#include "base/wintypes.h"

#include <string>

class CLayerWnd;
class IHandler;

class IxSkinObject {
public:
    virtual BOOL Create() = 0;
    virtual std::u16string GetType() = 0;
    virtual void SetId(int id) = 0;
    virtual void SetParent(IxSkinObject* parent) = 0;

protected:
    ~IxSkinObject() = default;
};

class CxSkinObject : public IxSkinObject {
public:
    CxSkinObject() = default;
    // Releases the handler.
    virtual ~CxSkinObject();
    CxSkinObject(const CxSkinObject&) = delete;
    CxSkinObject& operator=(const CxSkinObject&) = delete;

    BOOL Create() override { return FALSE; }
    std::u16string GetType() override { return std::u16string(); }
    void SetId(int) override {}
    void SetParent(IxSkinObject*) override {}

    // Takes ownership of handler (a previous one is released).
    void SetHandler(IHandler* handler);
    IHandler* GetHandler() const { return m_pHandler; }
    // Releases and forgets the handler.
    void ReleaseHandler();
    CLayerWnd* GetLayer() const { return m_pLayer; }
    void SetLayer(CLayerWnd* layer) { m_pLayer = layer; }

    // The nearest handler: this object's, else that of the nearest skin
    // object up the element tree (a container panel, any control, or the
    // dialog at the root); null when none carries one.
    IHandler* FindHandler();
    // The element whose skin object carries that handler, or null.
    CLayerWnd* FindHandlerElement();
    // The skin object an element is: a skinned control, or the dialog whose
    // root it is; null for any other element.
    static CxSkinObject* FromElement(CLayerWnd* element);

protected:
    IHandler* m_pHandler = nullptr;
    CLayerWnd* m_pLayer = nullptr;
};
