// Builds a node tree from the records of a loaded markup reader: the root
// element (record 1) and everything below it, depth first in document order.
// Each node is created, given its name and parent (Init), its text (as the
// rule says), its attributes in document order (at most 64), added to its
// parent, then its children are built, then it hears OnLoaded. The walk is
// iterative, so its depth costs no stack.
#pragma once

#include "markup/MarkupReader.h"
#include "markup/XmlObject.h"

#include <functional>

enum class XmlTextRule {
    Drop,      // texts are not kept (style dictionaries)
    Document,  // a text is kept unless it is empty or only TAB, LF and CR
};

using XmlNodeFactory = std::function<IXmlObject*(const WCHAR* name)>;

// The root, or null when the reader holds no element or the factory gave no
// node (what was built is then released).
IXmlObject* BuildXmlTree(const CMarkupReader& reader, const XmlNodeFactory& create, XmlTextRule rule);

// Whether a document text is kept: it holds a character other than TAB, LF and CR.
bool IsDocumentText(const WCHAR* text);
