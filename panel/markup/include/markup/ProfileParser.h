// Reading and writing whole XML documents (profiles, language files, the
// device defaults). Loading reports the finished tree, or the failure text,
// to a listener; saving writes UTF-8 without byte-order mark or declaration
// (see XmlDocumentText.h for the layout).
#pragma once

#include "markup/XmlObject.h"

#include <string>

class IProfileParserListener {
public:
    // A new node for an element of that name.
    virtual IXmlObject* CreateNode(const WCHAR* name) = 0;
    // The whole tree was built; the listener owns it from now on.
    virtual void OnParsed(IXmlObject* root) = 0;
    // Loading failed.
    virtual void OnError(std::u16string message) = 0;

protected:
    ~IProfileParserListener() = default;
};

class IProfileParser {
public:
    // 1 when the document was read and handed to the listener; 0 (and
    // OnError) otherwise. A failed load creates no node.
    virtual int Load(const WCHAR* path) = 0;
    // 1 when the file now holds the document of `root`; 0 without a root or
    // when the file could not be created or finished, the old file then
    // left as it was.
    virtual int Save(const WCHAR* path, IXmlObject* root) = 0;
    virtual void Release() = 0;
    virtual ~IProfileParser() = default;
};

class CProfileParser final : public IProfileParser {
public:
    explicit CProfileParser(IProfileParserListener* listener) : m_Listener(listener) {}

    int Load(const WCHAR* path) override;
    int Save(const WCHAR* path, IXmlObject* root) override;
    void Release() override { delete this; }

private:
    IProfileParserListener* m_Listener;  // not owned
    std::u16string m_Document;           // Save assembles the document here
};

IProfileParser* CreateProfileParser(IProfileParserListener* listener);
