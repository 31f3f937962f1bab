/*
 * Walks a window's control tree and swaps each translated text for its key or back again,
 * depending on the phase. The controls themselves carry the keys between the two passes, so both
 * passes must run, in order, over the same tree.
 */
#include "app/RetranslateControls.h"

#include "app/AppServices.h"
#include "skin/SkinButton.h"
#include "skin/SkinStatic.h"

namespace {

// Phase 0: the key of a text of the current table; phase 1: the text of a key.
std::u16string Retranslated(const std::u16string& text, int phase)
{
    return phase == 0 ? AppServices().FindLanguageKey(text) : AppServices().GetLanguageText(text);
}

void RetranslateControl(CxSkinCtrl* control, int phase)
{
    if (control->IsTextTranslated() && !control->GetText().empty()) {
        const std::u16string text = Retranslated(control->GetText(), phase);
        // A text with no key stays as it is in phase 0, and phase 1 then looks that text up as if
        // it were a key.
        if (!text.empty()) {
            control->SetText(text);
            CxSkinStatic* label = DYNAMIC_DOWNCAST(CxSkinStatic, control);
            // Sizing waits for phase 1, because in phase 0 the control holds a key, not the text
            // to be shown.
            if (phase == 1 && label != nullptr && label->IsSizedFromText())
                control->AutoSize();
        }
    }
    // Phase 0 can leave the tooltip alone because its key is kept apart from the shown text.
    if (phase == 1 && !control->GetToolTip().empty()) {
        const std::u16string& key = control->GetToolTipKey();
        const std::u16string shown = AppServices().TranslateText(key.empty() ? control->GetToolTip() : key);
        control->SetToolTip(shown);
        control->UpdateToolTipText(shown);
    }
    CxSkinButton* button = DYNAMIC_DOWNCAST(CxSkinButton, control);
    if (button == nullptr || button->GetCheckToolTip().empty())
        return;
    const std::u16string checked = Retranslated(button->GetCheckToolTip(), phase);
    if (checked.empty())
        return;
    button->SetCheckToolTip(checked);
    // Comes after the plain tooltip was registered above, so a checked button ends up showing its
    // checked text.
    if (phase == 1 && button->GetCheck())
        button->UpdateToolTipText(checked);
}

}  // namespace

void RetranslateControls(CLayerWnd* window, int phase)
{
    if (window == nullptr)
        return;
    for (int i = 0; i < window->GetChildCount(); ++i) {
        CxSkinCtrl* control = DYNAMIC_DOWNCAST(CxSkinCtrl, window->GetChild(i));
        // Children that are not skinned controls are passed over together with whatever lies below
        // them.
        if (control == nullptr)
            continue;
        RetranslateControl(control, phase);
        if (control->IsContainerControl())
            RetranslateControls(control, phase);
    }
}
