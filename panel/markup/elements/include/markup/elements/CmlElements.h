// The element classes as the markup controller sees them: the tag table
// (a row per markup tag with its element class's factory), the binders of
// LoadWindow's hosts and the hooks into skin objects. The application hands
// it to CreateCmlController after it installed its host (CmlHost.h):
//
//   SetCmlHost(&host);
//   ICmlController* controller = CreateCmlController(skinFolder, MarkupElementCatalog());
#pragma once

#include "markup/CmlElementCatalog.h"

const CmlElementCatalog& MarkupElementCatalog();

// The hooks, for their tests.
// A control stands under a container panel or directly under a dialog
// (the toolkit finds handlers only through those); a menu made by its tag
// only as the root of a LoadInto, whose caller takes it (anywhere else it
// would belong to nobody). Anything else is admitted (items check their
// parent when they end).
bool CmlAdmitsChild(ICmlObject* parent, ICmlObject* child, bool loadRoot);
// Whether an element of the tree that member belongs to, or an item of
// the menu it is, carries the control id.
bool CmlWindowHoldsId(IxSkinObject* member, int id);
