// What the markup controller needs of the element classes, as data: the tag
// table (a row per markup tag with the factory of its element class; two
// tags may share a factory) and the hooks that reach a skin object, which
// the markup layer never sees inside. The element classes fill it; a tag
// whose row is missing builds no element. The tables it names must outlive
// the controller that holds it.
#pragma once

#include "markup/CmlObjectInterface.h"

#include <span>
#include <string>

// Constructs an element and its skin object.
using CmlElementFactory = ICmlObject* (*)();
// Constructs an element over an existing skin object.
using CmlHostBinder = ICmlObject* (*)(IxSkinObject* host);

struct CmlTagRow {
    const WCHAR* tag;  // compared exactly, case-sensitive, whole string
    CmlElementFactory create;
};

struct CmlElementCatalog {
    std::span<const CmlTagRow> tags;
    // LoadWindow binds its host by the host's type: "Dialog" to a window
    // element, "SkinMenu" to a menu element, any other to a canvas.
    CmlHostBinder bindWindow = nullptr;
    CmlHostBinder bindMenu = nullptr;
    CmlHostBinder bindCanvas = nullptr;
    // The type of a skin object ("Dialog", "SkinMenu", ...).
    std::u16string (*hostType)(IxSkinObject* host) = nullptr;
    // Whether a control of the window that `member` belongs to carries `id`.
    bool (*windowHoldsId)(IxSkinObject* member, int id) = nullptr;
    // Whether a new element may stand under `parent` (asked before it gets
    // an id or a parent); loadRoot is set for the root of a LoadInto, whose
    // skin object goes to the caller. One refused is released and skipped
    // with its subtree. Without the hook every element is admitted.
    bool (*admitsChild)(ICmlObject* parent, ICmlObject* child, bool loadRoot) = nullptr;
};

// The row of a tag; null for an empty or unknown tag.
const CmlTagRow* FindCmlTag(std::span<const CmlTagRow> tags, const WCHAR* tag);
