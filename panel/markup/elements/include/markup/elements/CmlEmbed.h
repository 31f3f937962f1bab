// CCmlEmbed: "Embed", a place in a markup file where another one is built.
// It has no skin object. When ended, by its name:
//   "FrameContent": the main dialog's handler shows the start panel there;
//   "PanelProfileListContent": the handler found from the parent's skin
//     object builds the profile list there;
//   any other name: the skin folder's <name>.cml is built as a sibling of
//     the Embed at its rectangle (parent coordinates), hidden when its
//     "Visibility" is "Hidden"; a file that is missing or broken builds
//     nothing. Embeds nest at most kMaxDepth deep, so a file that embeds
//     itself (directly or not) stops there.
#pragma once

#include "markup/elements/CmlObject.h"

#include <string>

class CCmlEmbed : public CCmlObject {
public:
    static constexpr int kMaxDepth = 8;

    BOOL SetAttribute(const WCHAR* name, const WCHAR* value) override;
    int EndElement() override;
    std::u16string GetType() override { return u"Embed"; }
    void SetParent(ICmlObject* parent) override;

private:
    void LoadFile(const RECT& rect);

    IxSkinObject* m_pHost = nullptr;  // the parent element's skin object
    std::u16string m_name;
    int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    bool m_visible = true;
};
