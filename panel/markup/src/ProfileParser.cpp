#include "markup/ProfileParser.h"

#include "base/wstring.h"
#include "markup/FileReplace.h"
#include "markup/MarkupReader.h"
#include "markup/XmlDocumentText.h"
#include "markup/XmlTreeBuilder.h"

#include <new>

IProfileParser* CreateProfileParser(IProfileParserListener* listener)
{
    return new (std::nothrow) CProfileParser(listener);
}

int CProfileParser::Load(const WCHAR* path)
{
    if (!m_Listener)
        return 0;
    std::u16string failure = u"Fail to load profile file( " + std::u16string(path ? path : u"") + u" )";
    IXmlObject* root = nullptr;
    {
        CMarkupReader reader;
        if (!reader.LoadFile(path)) {
            m_Listener->OnError(failure);
            return 0;
        }
        if (!reader.HasRoot()) {
            m_Listener->OnError(u"Profile file root node is invalid");
            return 0;
        }
        root = BuildXmlTree(
            reader, [this](const WCHAR* name) { return m_Listener->CreateNode(name); }, XmlTextRule::Document);
    }
    if (!root) {
        m_Listener->OnError(failure);
        return 0;
    }
    m_Listener->OnParsed(root);
    return 1;
}

int CProfileParser::Save(const WCHAR* path, IXmlObject* root)
{
    if (!root)
        return 0;
    m_Document.clear();
    AppendXmlDocument(root, m_Document);
    std::string bytes = kx::WideToUtf8(m_Document);
    m_Document.clear();
    return ReplaceFileContents(path, bytes.data(), bytes.size()) ? 1 : 0;
}
