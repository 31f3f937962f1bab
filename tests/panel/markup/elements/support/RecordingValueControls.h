// Recording fakes of the value controls for the element tests (slider,
// combo box, text box, shape), in the manner of RecordingControls.h: each
// setter an element calls writes "Name args" to the log and goes on to the
// real control; what is set without a virtual call is read as state.
#pragma once

#include "skin/SkinComboBox.h"
#include "skin/SkinShape.h"
#include "skin/SkinSlider.h"
#include "skin/SkinTextBox.h"
#include "support/RecordingControls.h"

#include <vector>

namespace elements_test {

// Overload resolution on a setter's declared parameter type picks the written form, so the macros
// below need no format argument. BOOL is an int and is logged through Num; Gdiplus::ARGB is
// unsigned, so colours come out through Hex.
inline std::string Arg(const std::u16string& v) { return Str(v); }
inline std::string Arg(int v) { return Num(v); }
// Both unsigned overloads are needed: unsigned int and unsigned long are distinct types even at
// equal size, and with one missing the call would be ambiguous among the remaining numeric
// overloads.
inline std::string Arg(unsigned int v) { return Hex(v); }
inline std::string Arg(unsigned long v) { return Hex(v); }
inline std::string Arg(double v) { return Real(v); }
inline std::string Arg(float v) { return Real(v); }
// Joins the numbers with commas and no spaces, so a list stays one word in the log: 1, 5 and 9
// become "1,5,9". An empty list gives empty text, and its log line ends in the space after the
// setter's name.
inline std::string Arg(const std::vector<int>& v)
{
    std::string text;
    for (int x : v)
        text += (text.empty() ? "" : ",") + Num(x);
    return text;
}

// A recorded override of Base::Name; arguments are written with Arg.
#define KX_RECORD(call) CCallNotes::Scope recordScope_(this->m_notes, call)
// The note is made before the real setter runs, and the Scope object lives until that setter has
// returned, so whatever it calls in turn happens while the scope is open. The qualified Base::Name
// call bypasses virtual dispatch; a plain Name(a) would recurse forever. The override keyword
// stops the build if the control's method is not virtual or its parameters change. Type arguments
// must hold no bare comma, since the preprocessor would split them.
#define KX_RECORDED_1(Ret, Base, Name, T1)                                 \
    Ret Name(T1 a) override                                                \
    {                                                                      \
        KX_RECORD(std::string(#Name) + " " + Arg(a));                      \
        return Base::Name(a);                                              \
    }
// The two arguments follow the name in parameter order, parted by single spaces. Texts are not
// quoted by the macro, so a text with spaces in it is not marked off from its neighbour.
#define KX_RECORDED_2(Ret, Base, Name, T1, T2)                             \
    Ret Name(T1 a, T2 b) override                                          \
    {                                                                      \
        KX_RECORD(std::string(#Name) + " " + Arg(a) + " " + Arg(b));       \
        return Base::Name(a, b);                                           \
    }
// Three arguments, as SetScrollButtonImage needs: its line holds the path, then the flag, then the
// number.
#define KX_RECORDED_3(Ret, Base, Name, T1, T2, T3)                               \
    Ret Name(T1 a, T2 b, T3 c) override                                          \
    {                                                                            \
        KX_RECORD(std::string(#Name) + " " + Arg(a) + " " + Arg(b) + " " + Arg(c)); \
        return Base::Name(a, b, c);                                              \
    }
// Four arguments, as SetDropListMargin needs. The line carries no labels, so an expected text must
// list the four margins in exactly the parameter order.
#define KX_RECORDED_4(Ret, Base, Name, T1, T2, T3, T4)                                          \
    Ret Name(T1 a, T2 b, T3 c, T4 d) override                                                   \
    {                                                                                           \
        KX_RECORD(std::string(#Name) + " " + Arg(a) + " " + Arg(b) + " " + Arg(c) + " " + Arg(d)); \
        return Base::Name(a, b, c, d);                                                          \
    }

using Path = const std::u16string&;

// Base in the macros below is CxSkinSlider itself, not the CRecordingCtrl wrapper, so a call goes
// straight to the real control and passes over any override of the same setter in the wrapper.
class CRecordingSlider : public CRecordingCtrl<CxSkinSlider> {
public:
    using CRecordingCtrl::CRecordingCtrl;

    void AddState(StateMap& state) override
    {
        // The shared entries go in first; should a key ever be used by both, the value set here
        // replaces the wrapper's.
        CRecordingCtrl::AddState(state);
        // The divisor and position have no recorded setter in this class, so a test sees them only
        // through the getters, as the values in force when the state is taken.
        state["divisor"] = Num(GetValueDivisor());
        state["pos"] = Real(GetPos());
    }
    // SetTicks, further down, takes its vector by value where the images use Path; each type must
    // repeat the control's declaration exactly, or override fails to compile.
    KX_RECORDED_1(void, CxSkinSlider, SetOrientation, int)
    KX_RECORDED_1(void, CxSkinSlider, SetType, int)
    KX_RECORDED_1(void, CxSkinSlider, SetBarImage, Path)
    KX_RECORDED_1(void, CxSkinSlider, SetBarFillImage, Path)
    KX_RECORDED_1(void, CxSkinSlider, SetBarDisableImage, Path)
    KX_RECORDED_1(void, CxSkinSlider, SetThumbImage, Path)
    KX_RECORDED_1(void, CxSkinSlider, SetMinimum, int)
    KX_RECORDED_1(void, CxSkinSlider, SetMaximum, int)
    KX_RECORDED_1(void, CxSkinSlider, SetSmallChange, int)
    KX_RECORDED_1(void, CxSkinSlider, SetTicks, std::vector<int>)
    KX_RECORDED_1(void, CxSkinSlider, ShowValueTip, BOOL)
};

// Adds no state of its own: what this class contributes is the log alone. Item setters take the
// item's number first, so it directly follows the setter's name in the line.
class CRecordingComboBox : public CRecordingCtrl<CxSkinComboBox> {
public:
    using CRecordingCtrl::CRecordingCtrl;

    // AddString and SetItemName return an int, and the macro hands back the real control's answer,
    // so an element that relies on the result behaves as it would with the plain control.
    KX_RECORDED_1(int, CxSkinComboBox, AddString, Path)
    KX_RECORDED_2(int, CxSkinComboBox, SetItemName, int, Path)
    KX_RECORDED_1(void, CxSkinComboBox, SetLabelBkImage, Path)
    KX_RECORDED_1(void, CxSkinComboBox, SetLabelLeft, int)
    KX_RECORDED_1(void, CxSkinComboBox, SetLabelTop, int)
    KX_RECORDED_1(void, CxSkinComboBox, SetLabelWidth, int)
    KX_RECORDED_1(void, CxSkinComboBox, SetLabelHeight, int)
    KX_RECORDED_1(void, CxSkinComboBox, SetDropButtonLeft, int)
    KX_RECORDED_1(void, CxSkinComboBox, SetDropButtonTop, int)
    KX_RECORDED_1(void, CxSkinComboBox, SetDropButtonWidth, int)
    KX_RECORDED_1(void, CxSkinComboBox, SetDropButtonHeight, int)
    KX_RECORDED_1(void, CxSkinComboBox, SetDropButtonNormalImage, Path)
    KX_RECORDED_1(void, CxSkinComboBox, SetDropButtonSelectedImage, Path)
    KX_RECORDED_1(void, CxSkinComboBox, SetDropButtonOverImage, Path)
    KX_RECORDED_1(void, CxSkinComboBox, SetDropButtonDisableImage, Path)
    KX_RECORDED_1(void, CxSkinComboBox, SetDropListWidth, int)
    KX_RECORDED_1(void, CxSkinComboBox, SetDropListDynamicWidth, BOOL)
    KX_RECORDED_1(void, CxSkinComboBox, SetDropListHeight, int)
    KX_RECORDED_1(void, CxSkinComboBox, SetItemHeight, int)
    KX_RECORDED_1(void, CxSkinComboBox, SetDropListBackgroundImage, Path)
    KX_RECORDED_1(void, CxSkinComboBox, SetBottomHeight, int)
    KX_RECORDED_2(void, CxSkinComboBox, SetItemImage, int, Path)
    KX_RECORDED_4(void, CxSkinComboBox, SetDropListMargin, int, int, int, int)
    KX_RECORDED_2(void, CxSkinComboBox, SetItemBackColor, int, Gdiplus::ARGB)
    KX_RECORDED_2(void, CxSkinComboBox, SetItemTextColor, int, Gdiplus::ARGB)
    KX_RECORDED_2(void, CxSkinComboBox, SetItemFontName, int, Path)
    KX_RECORDED_2(void, CxSkinComboBox, SetItemFontWeight, int, int)
    KX_RECORDED_2(void, CxSkinComboBox, SetItemFontHeight, int, int)
    KX_RECORDED_1(void, CxSkinComboBox, SetScrollBackgroundImage, Path)
    KX_RECORDED_1(void, CxSkinComboBox, SetScrollThumbImage, Path)
    KX_RECORDED_3(void, CxSkinComboBox, SetScrollButtonImage, Path, BOOL, int)
};

// Like the combo box, it adds only log lines. A setter added to the element but not listed here
// still works on the real control, but this class writes no line for it.
class CRecordingTextBox : public CRecordingCtrl<CxSkinTextBox> {
public:
    using CRecordingCtrl::CRecordingCtrl;

    // The text comes first and the flag last, so the final word of the line is the flag even when
    // the text contains spaces.
    KX_RECORDED_2(void, CxSkinTextBox, SetEditText, Path, BOOL)
    KX_RECORDED_1(BOOL, CxSkinTextBox, SetBackgroundImage, Path)
    KX_RECORDED_1(void, CxSkinTextBox, SetReadOnly, BOOL)
    KX_RECORDED_1(void, CxSkinTextBox, SetNumberOnly, BOOL)
    KX_RECORDED_1(void, CxSkinTextBox, SetNatural, BOOL)
    KX_RECORDED_1(void, CxSkinTextBox, SetPassword, BOOL)
    KX_RECORDED_1(void, CxSkinTextBox, SetMaxLength, int)
    KX_RECORDED_1(void, CxSkinTextBox, SetInputHintText, Path)
    KX_RECORDED_1(void, CxSkinTextBox, SetSelectedBackColor, Gdiplus::ARGB)
    KX_RECORDED_1(void, CxSkinTextBox, SetCaretColor, Gdiplus::ARGB)
    KX_RECORDED_1(void, CxSkinTextBox, SetClearText, BOOL)
};

// Gradient stops have no recorded setter here, so they are read back from the control as state,
// together with the two gradient points.
class CRecordingShape : public CRecordingCtrl<CxSkinShape> {
public:
    using CRecordingCtrl::CRecordingCtrl;

    void AddState(StateMap& state) override
    {
        CRecordingCtrl::AddState(state);
        std::string stops;
        // Each stop is written as position, comma, colour, with a semicolon before every stop but
        // the first: two stops give "p0,c0;p1,c1". The order is the control's own, so a test also
        // checks the order of the stops. With no stops the entry exists but is empty.
        for (int i = 0; i < GetStopCount(); ++i)
            stops += (i ? ";" : "") + Real(GetStop(i)->GetPosition()) + "," + Hex(GetStop(i)->GetColor());
        state["stops"] = stops;
        // The points are written with Num here, while SetGradientStart and SetGradientEnd log
        // their doubles with Real, so the same coordinate may read differently in state and log.
        state["start"] = Num(GetGradientStart().x) + "," + Num(GetGradientStart().y);
        state["end"] = Num(GetGradientEnd().x) + "," + Num(GetGradientEnd().y);
    }
    KX_RECORDED_1(void, CxSkinShape, SetShapeKind, int)
    KX_RECORDED_1(void, CxSkinShape, SetFillMode, int)
    KX_RECORDED_1(void, CxSkinShape, SetShapeColor, Gdiplus::ARGB)
    KX_RECORDED_2(void, CxSkinShape, SetGradientStart, double, double)
    KX_RECORDED_2(void, CxSkinShape, SetGradientEnd, double, double)
};

#undef KX_RECORDED_4
#undef KX_RECORDED_3
#undef KX_RECORDED_2
#undef KX_RECORDED_1
#undef KX_RECORD

}  // namespace elements_test
