// What a markup load left out, kept for tests and never shown to the user,
// and the load in progress on this thread, through which the element
// classes reach their controller (an Embed builds another file with it)
// and note what they could not apply.
#pragma once

#include "base/wintypes.h"

#include <string>
#include <vector>

class ICmlController;

struct CmlLoadReport {
    // Tags no element class serves; each was skipped with its subtree.
    std::vector<std::u16string> skippedTags;
    // Elements left out (with their subtree), "Tag: why".
    std::vector<std::u16string> skippedElements;
    // "Name=Value" of every attribute no element class took.
    std::vector<std::u16string> untakenAttributes;
    // Resolved paths of pictures a control could not load.
    std::vector<std::u16string> failedImages;

    void Clear();
};

// Opens a load on this thread: while it lives, the notes below go to its
// report and CurrentController answers its controller. A scope opened
// inside another one (a nested build) keeps the outer load: one report
// covers a load with everything it embeds.
class CCmlLoadScope {
public:
    CCmlLoadScope(ICmlController* controller, CmlLoadReport& report);
    ~CCmlLoadScope();
    CCmlLoadScope(const CCmlLoadScope&) = delete;
    CCmlLoadScope& operator=(const CCmlLoadScope&) = delete;

    // True when this scope opened the load (it is not nested).
    bool IsOutermost() const { return m_bOutermost; }

    // The controller of the load in progress, or null outside any load.
    static ICmlController* CurrentController();

    // Each note is dropped outside a load.
    static void NoteSkippedTag(const WCHAR* tag);
    static void NoteSkippedElement(const std::u16string& what);
    static void NoteUntakenAttribute(const WCHAR* name, const WCHAR* value);
    static void NoteFailedImage(const std::u16string& path);

private:
    bool m_bOutermost;
};
