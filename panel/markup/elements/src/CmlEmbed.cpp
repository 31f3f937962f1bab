/*
 * Puts another markup file, or one of two panels the host supplies, at the place where the embed
 * element stands. Attributes are merely stored as they arrive; EndElement turns them into a
 * rectangle and picks the target by name. An ordinary name goes on to LoadFile, which builds the
 * file under this element's parent, not under the embed itself.
 */
#include "markup/elements/CmlEmbed.h"

#include "markup/CmlController.h"
#include "markup/CmlLoadReport.h"
#include "markup/elements/CmlAttributeTable.h"
#include "markup/elements/CmlHost.h"
#include "markup/elements/CmlSkinObjects.h"
#include "skin/SkinCtrl.h"
#include "skin/SkinDialog.h"

namespace {

// How many embedded files are being built on this thread right now.
thread_local int t_EmbedDepth = 0;

}  // namespace

BOOL CCmlEmbed::SetAttribute(const WCHAR* name, const WCHAR* value)
{
    if (!value || !*value)
        return FALSE;
    const std::u16string key = name ? name : u"";
    const CmlValue v(value);
    if (key == u"Name")
        m_name = v.Text();
    else if (key == u"Left")
        m_left = v.Int();
    else if (key == u"Top")
        m_top = v.Int();
    else if (key == u"Width")
        m_width = v.Int();
    else if (key == u"Height")
        m_height = v.Int();
    else if (key == u"Visibility")
        m_visible = !v.Is(u"Hidden");
    else
        return FALSE;
    return TRUE;
}

void CCmlEmbed::SetParent(ICmlObject* parent)
{
    JoinParent(parent);
    m_pHost = parent ? parent->GetSkinObject() : nullptr;
}

int CCmlEmbed::EndElement()
{
    // The sums are formed in 64 bits, so a large Left plus a large Width cannot overflow before
    // the result is narrowed to LONG.
    const RECT rect{m_left, m_top, SaturateToLong(static_cast<long long>(m_left) + m_width),
                    SaturateToLong(static_cast<long long>(m_top) + m_height)};
    if (m_name == u"FrameContent") {
        CxSkinDialog* main = CmlHost().GetMainDialog();
        if (IHandler* handler = main ? main->FindHandler() : nullptr)
            CmlHost().ShowStartPanel(handler, m_pHost, rect);
    } else if (m_name == u"PanelProfileListContent") {
        if (IHandler* handler = m_pHost ? AsSkinObject(m_pHost)->FindHandler() : nullptr)
            CmlHost().LoadProfileList(handler, m_pHost, rect);
    } else {
        LoadFile(rect);
    }
    return 1;
}

void CCmlEmbed::LoadFile(const RECT& rect)
{
    ICmlController* controller = CCmlLoadScope::CurrentController();
    if (!controller || !GetParent())
        return;
    // A file that embeds itself, directly or through another, would recurse without end; the depth
    // limit breaks the cycle and leaves a note in the load report.
    if (t_EmbedDepth >= kMaxDepth) {
        CCmlLoadScope::NoteSkippedElement(u"Embed " + m_name + u": nested too deeply");
        return;
    }
    // The name is written without its extension, and no separator is added here, so GetSkinFolder
    // has to supply a trailing one.
    const std::u16string path = CmlHost().GetSkinFolder() + m_name + u".cml";
    ++t_EmbedDepth;
    IxSkinObject* built = controller->LoadInto(path.c_str(), GetParent(), rect);
    --t_EmbedDepth;
    if (CxSkinCtrl* control = built ? ControlOf(AsSkinObject(built)) : nullptr)
        control->SetVisible(m_visible, TRUE);
}
