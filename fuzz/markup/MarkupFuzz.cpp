// The markup reader and the document builder on arbitrary bytes. Whatever
// the input, the load ends with success or an error text and an empty
// reader; the records of a success are linked in document order inside the
// text; and the tree built from it saves to a document that reads back to
// the same tree (names, attributes in order, and the texts of childless
// nodes; a parent's own text is not saved). The one shape a saved document
// cannot repeat is an element without a name that has attributes ("<" then
// blanks then the first attribute would read as the name): such trees are
// not compared.
#include "base/wstring.h"
#include "markup/MarkupReader.h"
#include "markup/XmlDocumentText.h"
#include "markup/XmlTreeBuilder.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Require(bool condition)
{
    if (!condition)
        abort();
}

void CheckRecords(const CMarkupReader& reader)
{
    ULONG count = reader.RecordCount();
    Require(count >= 1 && count <= reader.RecordCapacity());
    const MarkupRecord* records = reader.Records();
    for (ULONG i = 1; i < count; ++i) {
        const MarkupRecord& r = records[i];
        Require(r.parent < i);
        Require(r.firstChild == 0 || (r.firstChild > i && r.firstChild < count && records[r.firstChild].parent == i));
        Require(r.nextSibling == 0 || (r.nextSibling > i && r.nextSibling < count &&
                                       records[r.nextSibling].parent == r.parent));
        kx::WideLength(reader.Name(i));
        kx::WideLength(reader.Content(i));
        MarkupAttributeList attributes;
        attributes.Fill(reader, i);
        Require(attributes.Count() <= MarkupAttributeList::kMaxAttributes);
        for (ULONG a = 0; a < attributes.Count(); ++a)
            kx::WideLength(attributes.Value(a));
    }
}

IXmlObject* Build(const CMarkupReader& reader)
{
    return BuildXmlTree(reader, [](const WCHAR*) -> IXmlObject* { return new CProfileObject; }, XmlTextRule::Document);
}

bool HasUnnamedElementWithAttributes(IXmlObject* node)
{
    if (node->GetName().empty() && node->GetAttributeCount() > 0)
        return true;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        if (HasUnnamedElementWithAttributes(node->GetChild(i)))
            return true;
    }
    return false;
}

bool SameTree(IXmlObject* a, IXmlObject* b)
{
    if (a->GetName() != b->GetName() || a->GetAttributeCount() != b->GetAttributeCount() ||
        a->GetChildCount() != b->GetChildCount())
        return false;
    std::u16string nameA, valueA, nameB, valueB;
    for (int i = 0; i < a->GetAttributeCount(); ++i) {
        a->GetAttribute(i, &nameA, &valueA);
        b->GetAttribute(i, &nameB, &valueB);
        if (nameA != nameB || valueA != valueB)
            return false;
    }
    if (a->GetChildCount() == 0)
        return a->GetText() == b->GetText();
    for (int i = 0; i < a->GetChildCount(); ++i) {
        if (!SameTree(a->GetChild(i), b->GetChild(i)))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMarkupReader reader;
    if (!reader.LoadBytes(reinterpret_cast<const char*>(data), size)) {
        Require(reader.RecordCount() == 0 && reader.Text() == nullptr && reader.ErrorText()[0] != 0);
        return 0;
    }
    CheckRecords(reader);
    IXmlObject* tree = Build(reader);
    Require((tree != nullptr) == reader.HasRoot());
    if (!tree)
        return 0;
    std::u16string document;
    AppendXmlDocument(tree, document);
    std::string saved = kx::WideToUtf8(document);
    if (saved.size() <= CMarkupReader::kMaxFileBytes && !HasUnnamedElementWithAttributes(tree)) {
        CMarkupReader again;
        Require(again.LoadBytes(saved.data(), saved.size()));
        IXmlObject* back = Build(again);
        Require(back && SameTree(tree, back));
        back->Release();
    }
    tree->Release();
    return 0;
}
