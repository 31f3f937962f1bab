// The text of a saved XML document: one element a line, two blanks of
// indentation per ancestor, LF line ends, no declaration. A node with
// children is written without its text (an indented parent reads back with
// a text of line break and blanks; writing it would grow every load-save
// cycle). A childless node without text closes with " />", the root with
// " >" and a closing line of its own. Attribute values and texts escape
// & < > " and '.
#pragma once

#include "markup/XmlObject.h"

#include <string>

// Appends the document of `root` (and its subtree) to `out`.
void AppendXmlDocument(IXmlObject* root, std::u16string& out);

// Appends `text` with & < > " ' written as their entity references.
void AppendXmlEscaped(const std::u16string& text, std::u16string& out);
