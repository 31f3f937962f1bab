#include "markup/XmlTreeBuilder.h"

#include <vector>

bool IsDocumentText(const WCHAR* text)
{
    for (const WCHAR* p = text; p && *p; ++p) {
        if (*p != u'\t' && *p != u'\n' && *p != u'\r')
            return true;
    }
    return false;
}

namespace {

IXmlObject* MakeNode(const CMarkupReader& reader, ULONG index, IXmlObject* parent, const XmlNodeFactory& create,
                     XmlTextRule rule)
{
    const WCHAR* name = reader.Name(index);
    IXmlObject* node = create(name);
    if (!node)
        return nullptr;
    node->Init(name, parent);
    const WCHAR* text = reader.Content(index);
    if (rule == XmlTextRule::Document && IsDocumentText(text))
        node->SetText(text);
    MarkupAttributeList attributes;
    attributes.Fill(reader, index);
    for (ULONG i = 0; i < attributes.Count(); ++i)
        node->SetAttribute(attributes.Name(i), attributes.Value(i));
    if (parent)
        parent->AddChild(node);
    return node;
}

}  // namespace

IXmlObject* BuildXmlTree(const CMarkupReader& reader, const XmlNodeFactory& create, XmlTextRule rule)
{
    if (!reader.HasRoot())
        return nullptr;
    const MarkupRecord* records = reader.Records();
    // The open nodes from the root down to the one being built.
    std::vector<IXmlObject*> open;
    IXmlObject* root = MakeNode(reader, 1, nullptr, create, rule);
    if (!root)
        return nullptr;
    open.push_back(root);
    ULONG index = 1;
    for (;;) {
        ULONG next = records[index].firstChild;
        if (!next) {
            // Finish this node and every ancestor whose last child it closes.
            for (;;) {
                open.back()->OnLoaded();
                if (index == 1)
                    return root;
                open.pop_back();
                next = records[index].nextSibling;
                if (next)
                    break;
                index = records[index].parent;
            }
        }
        IXmlObject* node = MakeNode(reader, next, open.back(), create, rule);
        if (!node) {
            root->Release();
            return nullptr;
        }
        open.push_back(node);
        index = next;
    }
}
