#include "markup/XmlDocumentText.h"

#include "markup/XmlEntities.h"

namespace {

void AppendIndent(int depth, std::u16string& out) { out.append(static_cast<size_t>(depth) * 2, u' '); }

void AppendClosingLine(int depth, const std::u16string& name, std::u16string& out)
{
    AppendIndent(depth, out);
    out += u"</";
    out += name;
    out += u">\n";
}

void AppendElement(IXmlObject* node, bool isRoot, std::u16string& out)
{
    int depth = node->GetDepth();
    std::u16string name = node->GetName();
    AppendIndent(depth, out);
    out += u'<';
    out += name;
    std::u16string attributeName, value;
    for (int i = 0; i < node->GetAttributeCount(); ++i) {
        node->GetAttribute(i, &attributeName, &value);
        out += u' ';
        out += attributeName;
        out += u"=\"";
        AppendXmlEscaped(value, out);
        out += u'"';
    }
    int children = node->GetChildCount();
    std::u16string text = node->GetText();
    if (children > 0) {
        out += u">\n";
        for (int i = 0; i < children; ++i) {
            if (IXmlObject* child = node->GetChild(i))
                AppendElement(child, false, out);
        }
        AppendClosingLine(depth, name, out);
    } else if (!text.empty()) {
        out += u'>';
        AppendXmlEscaped(text, out);
        out += u"</";
        out += name;
        out += u">\n";
    } else if (isRoot) {
        out += u" >\n";
        AppendClosingLine(depth, name, out);
    } else {
        out += u" />\n";
    }
}

}  // namespace

void AppendXmlEscaped(const std::u16string& text, std::u16string& out)
{
    for (WCHAR c : text) {
        const XmlEntity* entity = nullptr;
        for (const XmlEntity& e : kXmlEntities) {
            if (e.character == c)
                entity = &e;
        }
        if (entity)
            out.append(entity->reference, entity->length);
        else
            out += c;
    }
}

void AppendXmlDocument(IXmlObject* root, std::u16string& out)
{
    if (root)
        AppendElement(root, true, out);
}
