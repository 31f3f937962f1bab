// Re-applies the language texts of a window's controls after a language
// change. The caller runs it twice over each open window: phase 0 while the
// old language table is still loaded (each translated text goes back to
// its key), phase 1 after the new one is (each key becomes its new text).
#pragma once

class CLayerWnd;

// For every skinned control below window (containers entered, in child order):
//   text: a control whose text is translated (the default) and not empty
//     gets, in phase 0, the key whose text it is, in phase 1 the text of the
//     key it holds; an empty answer leaves it. In phase 1 a static sized
//     from its text is sized again.
//   tooltip (phase 1): its key (else the tooltip itself) through
//     TranslateText, given to the control and its tooltip registration.
//   buttons: the checked-state tooltip as the text; in phase 1 a checked
//     button shows it.
void RetranslateControls(CLayerWnd* window, int phase);
