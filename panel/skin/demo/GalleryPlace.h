// How the gallery makes a control the way markup does: name, layout box
// and parent first; the caller's setters and Create follow. And a white,
// left-aligned label made so.
#pragma once

#include "skin/SkinDialog.h"
#include "skin/SkinStatic.h"

template <typename Control>
Control* MakeControl(CxSkinDialog* dialog, const char16_t* name, int left, int top, int width, int height)
{
    auto* control = new Control;
    control->SetName(name);
    control->SetLeft(left);
    control->SetTop(top);
    control->SetWidth(width);
    control->SetHeight(height);
    control->SetParent(dialog);
    return control;
}

inline CxSkinStatic* MakeLabel(CxSkinDialog* dialog, const char16_t* text, int left, int top, int width, int height)
{
    auto* label = MakeControl<CxSkinStatic>(dialog, u"Label", left, top, width, height);
    label->SetText(text);
    label->SetForeground(0xFFFFFFFF);
    label->SetTextHAlign(0);
    return label;
}
