/*
 * Turns markup files into elements. The controller owns one parser and is also its listener, so a
 * load goes from LoadInto or LoadWindow into ParseWindow and comes back through CreateElement,
 * SetAttribute, EndElement and ShowElement. Tags, admission rules and host binders come from the
 * catalog, ids from the counter passed in. Start has to succeed first: without a parser, LoadInto
 * gives null and LoadWindow 0.
 */
#include "markup/CmlController.h"

#include "markup/SkinPath.h"

#include <new>

const CmlLoadReport& ICmlController::LastReport() const
{
    static const CmlLoadReport kEmpty;
    return kEmpty;
}

ICmlController* CreateCmlController(const std::u16string& skinFolder, const CmlElementCatalog& catalog,
                                    CControlIdCounter& ids)
{
    CCmlController* controller = new (std::nothrow) CCmlController(catalog, ids);
    if (controller)
        controller->Start(skinFolder);
    return controller;
}

CCmlController::CCmlController(const CmlElementCatalog& catalog, CControlIdCounter& ids)
    : m_Catalog(catalog), m_Ids(ids)
{
}

CCmlController::~CCmlController()
{
    if (m_Parser)
        m_Parser->Release();
}

void CCmlController::Start(const std::u16string& skinFolder)
{
    if (m_Parser) {
        m_Parser->Release();
        m_Parser = nullptr;
    }
    // The new parser reaches m_Parser only once the main dictionary has loaded, so a failed Start
    // leaves m_Parser null and later loads are refused.
    ICmlParser* parser = CreateCmlParser(this);
    if (!parser)
        return;
    parser->SetSkinFolder(skinFolder.c_str());
    if (!parser->LoadResourceDictionary(ResolveSkinRelative(skinFolder, kResourceDictionary).c_str())) {
        parser->Release();
        return;
    }
    m_Parser = parser;
}

IxSkinObject* CCmlController::LoadInto(const WCHAR* path, ICmlObject* parent, const RECT& rect)
{
    if (!m_Parser || !parent)
        return nullptr;
    CCmlLoadScope scope(this, m_Report);
    // Marks the next CreateElement call as the one for the file's root. It is cleared again after
    // the parse because a file that cannot be read creates no element, and the mark would then
    // pass to a later load.
    m_bAwaitingRoot = true;
    ICmlObject* root = m_Parser->ParseWindow(path, parent, &rect);
    m_bAwaitingRoot = false;
    if (!root)
        return nullptr;
    IxSkinObject* skin = root->GetSkinObject();
    root->Release();
    return skin;
}

int CCmlController::LoadWindow(const WCHAR* path, IxSkinObject* host, const RECT* rect)
{
    // A rectangle is refused: here the host's own element serves as the root, and ParseWindow
    // creates a root element only when it gets a rectangle.
    if (!m_Parser || !host || rect || !m_Catalog.hostType)
        return 0;
    CCmlLoadScope scope(this, m_Report);
    std::u16string type = m_Catalog.hostType(host);
    CmlHostBinder bind = type == u"Dialog"     ? m_Catalog.bindWindow
                         : type == u"SkinMenu" ? m_Catalog.bindMenu
                                               : m_Catalog.bindCanvas;
    ICmlObject* element = bind ? bind(host) : nullptr;
    if (!element)
        return 0;
    ICmlObject* root = m_Parser->ParseWindow(path, element, nullptr);
    element->Release();
    // Success means ParseWindow handed back the very element it was given. Only the pointer values
    // are compared, since the element has already been released.
    return root == element ? 1 : 0;
}

ICmlObject* CCmlController::CreateElement(const WCHAR* tag, ICmlObject* parent)
{
    // The mark is taken and cleared at once, so the root's children are created with loadRoot
    // false.
    const bool loadRoot = m_bAwaitingRoot;
    m_bAwaitingRoot = false;
    const CmlTagRow* row = FindCmlTag(m_Catalog.tags, tag);
    if (!row) {
        CCmlLoadScope::NoteSkippedTag(tag);
        return nullptr;
    }
    ICmlObject* element = row->create ? row->create() : nullptr;
    if (!element)
        return nullptr;
    if (m_Catalog.admitsChild && !m_Catalog.admitsChild(parent, element, loadRoot)) {
        CCmlLoadScope::NoteSkippedElement(std::u16string(tag) + u": not allowed under its parent");
        element->Release();
        return nullptr;
    }
    element->SetId(NextId(parent));
    element->SetParent(parent);
    return element;
}

// The next control id, passing over (after the counter's wrap) every id a
// control of the target window still holds: the window is the one of the
// nearest element above that drives a skin object.
int CCmlController::NextId(ICmlObject* parent)
{
    // The parent itself is asked first, then its ancestors. If none has a skin object, or the
    // catalog has no check, the next number is used unchecked.
    IxSkinObject* member = nullptr;
    for (ICmlObject* e = parent; e && !member; e = e->GetParent())
        member = e->GetSkinObject();
    if (!member || !m_Catalog.windowHoldsId)
        return m_Ids.Next();
    auto holds = m_Catalog.windowHoldsId;
    return m_Ids.Next([holds, member](int id) { return holds(member, id); });
}

void CCmlController::SetAttribute(ICmlObject* element, const WCHAR* name, const WCHAR* value)
{
    // A refused attribute is noted only when it has a value; a null or empty one passes silently.
    if (element && !element->SetAttribute(name, value) && value && *value)
        CCmlLoadScope::NoteUntakenAttribute(name, value);
}

void CCmlController::EndElement(ICmlObject* element)
{
    if (element)
        element->EndElement();
}

void CCmlController::ShowElement(ICmlObject* element)
{
    if (element)
        element->Show();
}

IXmlObject* CCmlController::CreateStyleNode(const WCHAR*) { return new CXmlObject; }
