// The program's single entry to the markup layer: every window, dialog,
// popup menu and panel is built by handing it a markup path and a host. It
// owns the markup parser, listens to it, and is the element factory: each
// tag becomes an element of its class (the catalog), with the next control
// id and its parent.
#pragma once

#include "markup/CmlElementCatalog.h"
#include "markup/CmlLoadReport.h"
#include "markup/CmlParser.h"
#include "markup/ControlIdCounter.h"

class ICmlController {
public:
    // Builds the file as a child of `parent`, placed by `rect` (parent
    // coordinates); answers the new root's skin object, or null when the
    // controller has no parser, the parent is null or the build failed.
    virtual IxSkinObject* LoadInto(const WCHAR* path, ICmlObject* parent, const RECT& rect) = 0;
    // Applies the file to an existing skin object: the file's root element
    // configures the host. 1 on success; 0 when the controller has no parser,
    // the host is null, the build failed, or a rectangle was given (that
    // would build a child and still report failure, so it is refused and
    // nothing is built).
    virtual int LoadWindow(const WCHAR* path, IxSkinObject* host, const RECT* rect) = 0;
    virtual void Release() = 0;
    virtual ~ICmlController() = default;
    // What the last load (with everything it embedded) left out: for tests,
    // never shown to the user. A controller that keeps no report (a test's
    // stand-in) answers an empty one.
    virtual const CmlLoadReport& LastReport() const;
};

class CCmlController final : public ICmlController, private ICmlParserListener {
public:
    static constexpr const WCHAR* kResourceDictionary = u"DesignDictResource.cml";

    CCmlController(const CmlElementCatalog& catalog, CControlIdCounter& ids);
    ~CCmlController() override;

    // Creates the parser for the skin folder and loads its resource
    // dictionary; without a readable one the controller keeps no parser and
    // every later load fails.
    void Start(const std::u16string& skinFolder);
    bool HasParser() const { return m_Parser != nullptr; }

    IxSkinObject* LoadInto(const WCHAR* path, ICmlObject* parent, const RECT& rect) override;
    int LoadWindow(const WCHAR* path, IxSkinObject* host, const RECT* rect) override;
    void Release() override { delete this; }
    const CmlLoadReport& LastReport() const override { return m_Report; }

private:
    ICmlObject* CreateElement(const WCHAR* tag, ICmlObject* parent) override;
    void SetAttribute(ICmlObject* element, const WCHAR* name, const WCHAR* value) override;
    void EndElement(ICmlObject* element) override;
    void ShowElement(ICmlObject* element) override;
    IXmlObject* CreateStyleNode(const WCHAR* name) override;

    int NextId(ICmlObject* parent);

    CmlElementCatalog m_Catalog;
    CControlIdCounter& m_Ids;
    ICmlParser* m_Parser = nullptr;  // owned; null without a resource dictionary
    CmlLoadReport m_Report;
    // Set while LoadInto waits for its root element (the first one created).
    bool m_bAwaitingRoot = false;
};

// The application's controller over the skin folder (ending with a backslash).
ICmlController* CreateCmlController(const std::u16string& skinFolder, const CmlElementCatalog& catalog,
                                    CControlIdCounter& ids = CControlIdCounter::Process());
