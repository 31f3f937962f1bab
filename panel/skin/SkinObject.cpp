/*
 * Keeps the handler a skin object owns and finds the one that serves an object without its own.
 * The search climbs from the object's layer through its parent elements, turning each into a skin
 * object where it is one, and stops at the first that carries a handler.
 */
#include "skin/SkinObject.h"

#include "skin/Handler.h"
#include "skin/SkinCtrl.h"
#include "skin/SkinDialog.h"

CxSkinObject::~CxSkinObject() { ReleaseHandler(); }

void CxSkinObject::SetHandler(IHandler* handler)
{
    if (handler == m_pHandler)
        return;
    // Reached only for a different pointer; releasing first for the same one would drop the
    // handler being kept.
    ReleaseHandler();
    m_pHandler = handler;
}

void CxSkinObject::ReleaseHandler()
{
    IHandler* handler = m_pHandler;
    // Cleared before Release, so code run by the release no longer finds this handler here.
    m_pHandler = nullptr;
    if (handler != nullptr)
        handler->Release();
}

CxSkinObject* CxSkinObject::FromElement(CLayerWnd* element)
{
    if (element == nullptr)
        return nullptr;
    if (element->IsKindOf(RUNTIME_CLASS(CxSkinCtrl)))
        return static_cast<CxSkinCtrl*>(element);
    if (element->GetTopLayer() == element) {
        CxSkinDialog* dialog = DYNAMIC_DOWNCAST(CxSkinDialog, element->GetOwnerDialog());
        if (dialog != nullptr && dialog->GetLayer() == element)
            return dialog;
    }
    return nullptr;
}

CLayerWnd* CxSkinObject::FindHandlerElement()
{
    if (m_pHandler != nullptr)
        return m_pLayer;
    if (m_pLayer == nullptr)
        return nullptr;
    // Walk up with a type test: panels, other controls (a combo box's drop
    // button sits under the combo box) and the dialog at the root.
    for (CLayerWnd* e = m_pLayer->GetParentElement(); e != nullptr; e = e->GetParentElement()) {
        CxSkinObject* object = FromElement(e);
        if (object != nullptr && object->m_pHandler != nullptr)
            return e;
    }
    return nullptr;
}

IHandler* CxSkinObject::FindHandler()
{
    // Tested directly because m_pLayer, which FindHandlerElement would return, may be null.
    if (m_pHandler != nullptr)
        return m_pHandler;
    CxSkinObject* object = FromElement(FindHandlerElement());
    return object != nullptr ? object->m_pHandler : nullptr;
}
