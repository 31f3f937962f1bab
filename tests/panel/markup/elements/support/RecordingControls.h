// Fakes of the skinned controls for the element tests: each is the real
// control with every setter an element calls overridden to write the call
// to a log ("SetNormalSkin C:\Skin\b.png") before it goes on to the real
// setter, so the control's state and its failures (a picture that does not
// load) are the toolkit's own. Only the element's own call is written: the
// calls a setter makes inside the control are not. What elements set
// without a virtual call (shear, origin, flags) is read as a state snapshot.
#pragma once

#include "base/wstring.h"
#include "skin/Handler.h"
#include "skin/PanelVirtualSpeaker.h"
#include "skin/SkinDialog.h"
#include "skin/SkinMenu.h"
#include "skin/SkinMenuItem.h"
#include "skin/SkinPanel.h"
#include "skin/SkinRadioButton.h"
#include "skin/SkinRepeatButton.h"
#include "skin/SkinStatic.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace elements_test {

using CallLog = std::vector<std::string>;
using StateMap = std::map<std::string, std::string>;

// Log lines are UTF-8, so expected effects can be ordinary narrow literals.
inline std::string Str(const std::u16string& s) { return kx::WideToUtf8(s); }
// A null pointer cannot go through the string overload, so it gets a visible text of its own: a
// null title is logged as "SetTitle (null)".
inline std::string Str(const WCHAR* s) { return s ? kx::WideToUtf8(s) : std::string("(null)"); }
// The wide parameter lets int and 32-bit unsigned arguments share one function without an unsigned
// value turning negative.
inline std::string Num(long long v) { return std::to_string(v); }
// Six significant digits with trailing zeros dropped: 1.0 gives "1", 0.5 gives "0.5" and 1000000
// gives "1e+06". Two values that differ only beyond the sixth digit print alike, so a state
// comparison does not see that change.
inline std::string Real(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}
// Zero-padded to eight digits, which holds a 32-bit colour or flag word: 0xFF is written
// "000000FF".
inline std::string Hex(unsigned long v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08lX", v);
    return text;
}
// Any nonzero BOOL becomes "1", so a log line does not show which nonzero value was passed.
inline std::string Flag(BOOL v) { return v ? "1" : "0"; }

// Writes only the outermost recorded call of a control.
class CCallNotes {
public:
    // The log is borrowed and must outlive the control. With a null log nothing is written, but
    // the depth is still counted.
    explicit CCallNotes(CallLog* log) : m_pLog(log) {}

    // The scope of one recorded call: noted when it is the outermost.
    class Scope {
    public:
        Scope(CCallNotes& notes, const std::string& call) : m_notes(notes)
        {
            // The increment stands first so that it happens whether or not there is a log, which
            // keeps it paired with the destructor. An outer call finds 0 and is written. If the
            // real setter then reaches another recorded setter of the same control, that one finds
            // 1 and stays silent.
            if (m_notes.m_depth++ == 0 && m_notes.m_pLog)
                m_notes.m_pLog->push_back(call);
        }
        // Runs on every way out of the setter. In setters that return the real result, the real
        // call is finished before the depth drops.
        ~Scope() { --m_notes.m_depth; }

    private:
        CCallNotes& m_notes;
    };

private:
    CallLog* m_pLog;
    // Counted per control, not per log: when a setter of one control calls a recorded setter of
    // another, both calls are written.
    int m_depth = 0;
};

// Declares a named local, so the scope lasts until the setter returns; an unnamed temporary would
// end at the semicolon and let nested calls through. Use it once per block, before the real call.
// The "this->" is needed in the templates, where m_notes lives in a base that depends on the
// template parameter. A comma in the argument must sit inside parentheses or a string.
#define KX_RECORD(call) CCallNotes::Scope recordScope_(this->m_notes, call)

// Every IxSkinCtrl setter an element calls, over any control class.
template <class Control>
class CRecordingCtrl : public Control {
public:
    // The real control is built before m_notes, and virtual calls from its constructor do not
    // reach these overrides, so construction writes nothing to the log.
    explicit CRecordingCtrl(CallLog* log) : m_notes(log) {}

    // State set without a virtual call.
    virtual void AddState(StateMap& state)
    {
        // Each key is one entry in the snapshot that the table runner compares before and after. A
        // subclass adds its own keys to the same map, so a reused name would overwrite the value
        // stored here.
        state["visible"] = Flag(this->IsVisible());
        state["skewX"] = Real(this->GetSkewX());
        state["skewY"] = Real(this->GetSkewY());
        state["originX"] = Real(this->GetOriginX());
        state["originY"] = Real(this->GetOriginY());
        state["hasBackground"] = Flag(this->HasBackground());
        state["toolTipKey"] = Str(this->GetToolTipKey());
        state["textTranslated"] = Flag(this->IsTextTranslated());
        state["stretch"] = Num(this->GetStretchMode());
        // Read through the handler interface, so a handler of any class shows its name, and a
        // missing one shows "none".
        IHandler* handler = this->GetHandler();
        state["handler"] = handler ? Str(handler->GetName()) : "none";
    }

    void SetRotateAngle(double degrees, BOOL redraw) override
    {
        // The setters here share one pattern: note first, then call the real setter by its
        // qualified name. Noting first puts the call ahead of anything the real setter logs
        // elsewhere. The qualified name avoids the virtual call, which would come back to this
        // override without end. An angle of 45 with redraw gives "SetRotateAngle 45 1".
        KX_RECORD("SetRotateAngle " + Real(degrees) + " " + Flag(redraw));
        Control::SetRotateAngle(degrees, redraw);
    }
    void SetName(const std::u16string& v) override
    {
        KX_RECORD("SetName " + Str(v));
        Control::SetName(v);
    }
    void SetLeft(int v) override
    {
        KX_RECORD("SetLeft " + Num(v));
        Control::SetLeft(v);
    }
    void SetTop(int v) override
    {
        KX_RECORD("SetTop " + Num(v));
        Control::SetTop(v);
    }
    void SetWidth(int v) override
    {
        KX_RECORD("SetWidth " + Num(v));
        Control::SetWidth(v);
    }
    void SetHeight(int v) override
    {
        KX_RECORD("SetHeight " + Num(v));
        Control::SetHeight(v);
    }
    void SetText(const std::u16string& v) override
    {
        KX_RECORD("SetText " + Str(v));
        Control::SetText(v);
    }
    void SetBackground(Gdiplus::ARGB v) override
    {
        // Colours are logged as eight hex digits, so opaque red reads "SetBackground FFFF0000".
        KX_RECORD("SetBackground " + Hex(v));
        Control::SetBackground(v);
    }
    void SetForeground(Gdiplus::ARGB v) override
    {
        KX_RECORD("SetForeground " + Hex(v));
        Control::SetForeground(v);
    }
    void SetFontSize(unsigned int v) override
    {
        KX_RECORD("SetFontSize " + Num(v));
        Control::SetFontSize(v);
    }
    void SetFontStyle(int v) override
    {
        KX_RECORD("SetFontStyle " + Num(v));
        Control::SetFontStyle(v);
    }
    void SetFontFamily(const std::u16string& v) override
    {
        KX_RECORD("SetFontFamily " + Str(v));
        Control::SetFontFamily(v);
    }
    void SetTag(const std::u16string& v) override
    {
        KX_RECORD("SetTag " + Str(v));
        Control::SetTag(v);
    }
    void SetToolTip(const std::u16string& v) override
    {
        // This logs the text handed to the control. The key it may have come from is read
        // separately, as the "toolTipKey" state.
        KX_RECORD("SetToolTip " + Str(v));
        Control::SetToolTip(v);
    }
    void SetTransparency(int v) override
    {
        KX_RECORD("SetTransparency " + Num(v));
        Control::SetTransparency(v);
    }
    void SetTextHAlign(int v) override
    {
        // The alignment is logged as the plain number the element passed, so a test sees the
        // converted value and not the markup word.
        KX_RECORD("SetTextHAlign " + Num(v));
        Control::SetTextHAlign(v);
    }
    void SetTextVAlign(int v) override
    {
        KX_RECORD("SetTextVAlign " + Num(v));
        Control::SetTextVAlign(v);
    }
    void SetScaleX(double v) override
    {
        KX_RECORD("SetScaleX " + Real(v));
        Control::SetScaleX(v);
    }
    void SetScaleY(double v) override
    {
        KX_RECORD("SetScaleY " + Real(v));
        Control::SetScaleY(v);
    }
    void SetCursor(LPCWSTR id, BOOL system) override
    {
        // A system cursor id is a small number carried in a pointer, so it is logged as a number:
        // IDC_HAND gives "SetCursor 32649 1". A pointer to a real name would log its address,
        // which can differ from run to run.
        KX_RECORD("SetCursor " + Num(static_cast<long long>(reinterpret_cast<ULONG_PTR>(id))) + " " + Flag(system));
        Control::SetCursor(id, system);
    }
    void SetFreeze(BOOL v) override
    {
        KX_RECORD("SetFreeze " + Flag(v));
        Control::SetFreeze(v);
    }

    // The subclasses' setters use this same counter through the macro, so nesting is seen across
    // the class levels of one control.
    CCallNotes m_notes;
};

// The image button's setters, over the button classes.
template <class Button>
class CRecordingButtonOf : public CRecordingCtrl<Button> {
public:
    using CRecordingCtrl<Button>::CRecordingCtrl;

    void SetPowerSkin(std::u16string n, std::u16string d, std::u16string o, std::u16string x) override
    {
        // The four paths are joined by "|" in argument order. An empty one still keeps its place,
        // as in "a.png||c.png|d.png".
        KX_RECORD("SetPowerSkin " + Str(n) + "|" + Str(d) + "|" + Str(o) + "|" + Str(x));
        Button::SetPowerSkin(n, d, o, x);
    }
    void SetContentSkin(std::u16string p) override
    {
        KX_RECORD("SetContentSkin " + Str(p));
        Button::SetContentSkin(p);
    }
    void SetNormalSkin(std::u16string p) override
    {
        // The path is noted before the picture is loaded, so a missing file still leaves this
        // line, and the load's failure shows separately in the report.
        KX_RECORD("SetNormalSkin " + Str(p));
        Button::SetNormalSkin(p);
    }
    void SetOverSkin(std::u16string p) override
    {
        KX_RECORD("SetOverSkin " + Str(p));
        Button::SetOverSkin(p);
    }
    void SetDisableSkin(std::u16string p) override
    {
        KX_RECORD("SetDisableSkin " + Str(p));
        Button::SetDisableSkin(p);
    }
    void SetDownSkin(std::u16string p) override
    {
        KX_RECORD("SetDownSkin " + Str(p));
        Button::SetDownSkin(p);
    }
    void SetCheckToolTip(const std::u16string& t) override
    {
        KX_RECORD("SetCheckToolTip " + Str(t));
        Button::SetCheckToolTip(t);
    }
};

// Stacks on the button recorder, which stacks on the general one, with the real control at the
// bottom. Each level overrides only the setters its kind of control adds, and each calls the real
// class directly, so one element call writes one line.
template <class Checkbox>
class CRecordingCheckboxOf : public CRecordingButtonOf<Checkbox> {
public:
    using CRecordingButtonOf<Checkbox>::CRecordingButtonOf;

    void SetUncheckNormalSkin(std::u16string p) override
    {
        KX_RECORD("SetUncheckNormalSkin " + Str(p));
        Checkbox::SetUncheckNormalSkin(p);
    }
    void SetUncheckOverSkin(std::u16string p) override
    {
        KX_RECORD("SetUncheckOverSkin " + Str(p));
        Checkbox::SetUncheckOverSkin(p);
    }
    void SetCheckNormalSkin(std::u16string p) override
    {
        KX_RECORD("SetCheckNormalSkin " + Str(p));
        Checkbox::SetCheckNormalSkin(p);
    }
    void SetCheckOverSkin(std::u16string p) override
    {
        KX_RECORD("SetCheckOverSkin " + Str(p));
        Checkbox::SetCheckOverSkin(p);
    }
};

using CRecordingButton = CRecordingButtonOf<CxSkinButton>;
using CRecordingRepeatButton = CRecordingButtonOf<CxSkinRepeatButton>;
using CRecordingCheckbox = CRecordingCheckboxOf<CxSkinCheckbox>;

class CRecordingRadioButton : public CRecordingCheckboxOf<CxSkinRadioButton> {
public:
    using CRecordingCheckboxOf::CRecordingCheckboxOf;

    void AddState(StateMap& state) override
    {
        // The general snapshot is taken first and then extended, so changes to visibility, shear
        // or handler are still reported for radio buttons.
        CRecordingCheckboxOf::AddState(state);
        state["repeatClick"] = Flag(GetRepeatClick());
    }
    void SetGroupName(const std::u16string& name) override
    {
        // Grouping is left to the real control; the log has just the name it was given.
        KX_RECORD("SetGroupName " + Str(name));
        CxSkinRadioButton::SetGroupName(name);
    }
};

class CRecordingStatic : public CRecordingCtrl<CxSkinStatic> {
public:
    using CRecordingCtrl::CRecordingCtrl;

    void AddState(StateMap& state) override
    {
        CRecordingCtrl::AddState(state);
        // Border line and colour are read through getters, so a change to them appears as
        // "borderLine=..." or "borderColour=..." in the effects.
        state["borderLine"] = Str(GetBorderLineSpec());
        state["borderColour"] = Hex(GetBorderLineColor());
    }
    BOOL SetSkin(const std::u16string& path) override
    {
        KX_RECORD("SetSkin " + Str(path));
        // The real result is passed on, so the element meets the control's own success or failure
        // when a picture does not load.
        return CxSkinStatic::SetSkin(path);
    }
    BOOL SetTextFormatFlags(int flags) override
    {
        // Flags are logged in hex, since they are combined bits: 0x25 gives "SetTextFormatFlags
        // 00000025".
        KX_RECORD("SetTextFormatFlags " + Hex(static_cast<unsigned long>(flags)));
        return CxSkinStatic::SetTextFormatFlags(flags);
    }
};

class CRecordingPanel : public CRecordingCtrl<CxSkinPanel> {
public:
    using CRecordingCtrl::CRecordingCtrl;

    BOOL SetBackgroundImage(Gdiplus::Bitmap* image) override
    {
        // The panel receives a bitmap, not a path, so the log identifies it by size: a picture 64
        // wide and 32 high gives "64x32". The test for null comes first because the size cannot be
        // read from a missing image.
        KX_RECORD("SetBackgroundImage " + (image ? Num(image->GetWidth()) + "x" + Num(image->GetHeight()) : "null"));
        return CxSkinPanel::SetBackgroundImage(image);
    }
    void SetScrollRange(int range, BOOL vertical) override
    {
        // The direction is the last figure: a vertical range of 300 gives "SetScrollRange 300 1",
        // a horizontal one "SetScrollRange 300 0".
        KX_RECORD("SetScrollRange " + Num(range) + " " + Flag(vertical));
        CxSkinPanel::SetScrollRange(range, vertical);
    }
    void SetPageSize(int size, BOOL vertical) override
    {
        KX_RECORD("SetPageSize " + Num(size) + " " + Flag(vertical));
        CxSkinPanel::SetPageSize(size, vertical);
    }
    void SetAnimateStyle(int style) override
    {
        KX_RECORD("SetAnimateStyle " + Num(style));
        CxSkinPanel::SetAnimateStyle(style);
    }
};

class CRecordingRoom : public CRecordingCtrl<CPanelVirtualSpeaker> {
public:
    using CRecordingCtrl::CRecordingCtrl;

    void AddState(StateMap& state) override
    {
        CRecordingCtrl::AddState(state);
        // One key per icon, the index being part of the name, so a new tip on index 3 shows as
        // "tip3=..." and the other tips stay out of the effects. An index missing from this list
        // would change unnoticed.
        for (int index : {0, 1, 2, 3, 4, 5, 6, 7, kListenerIcon})
            state["tip" + Num(index)] = Str(GetSpeakerToolTip(index));
    }
    void SetBarNormalSkin(const std::u16string& path) override
    {
        KX_RECORD("SetBarNormalSkin " + Str(path));
        CPanelVirtualSpeaker::SetBarNormalSkin(path);
    }
    void SetBarDisableSkin(const std::u16string& path) override
    {
        KX_RECORD("SetBarDisableSkin " + Str(path));
        CPanelVirtualSpeaker::SetBarDisableSkin(path);
    }
    BOOL SetSpeakerImage(int index, const std::u16string& path) override
    {
        // The index comes before the path, so the same picture given to two icons makes two
        // different lines.
        KX_RECORD("SetSpeakerImage " + Num(index) + " " + Str(path));
        return CPanelVirtualSpeaker::SetSpeakerImage(index, path);
    }
    BOOL SetSpeakerImage2(int index, const std::u16string& path) override
    {
        // Logged under its own name, so a test can tell which of the two image setters an
        // attribute reached.
        KX_RECORD("SetSpeakerImage2 " + Num(index) + " " + Str(path));
        return CPanelVirtualSpeaker::SetSpeakerImage2(index, path);
    }
};

// The popup menu's setters, and its plain border members as state.
class CRecordingMenu : public CxSkinMenu {
public:
    // The menu does not derive from the general control recorder, so it carries its own notes and
    // has none of the general state keys.
    explicit CRecordingMenu(CallLog* log) : m_notes(log) {}

    // Not virtual, unlike the controls' version: MakeRecorded calls it on the exact recorder type,
    // so the right one is picked at compile time.
    void AddState(StateMap& state)
    {
        state["border"] = Num(GetBorderWidth());
        state["borderColour"] = Hex(GetBorderColor());
    }
    void SetBackgroundColor(Gdiplus::ARGB c) override
    {
        KX_RECORD("SetBackgroundColor " + Hex(c));
        CxSkinMenu::SetBackgroundColor(c);
    }
    void SetBackgroundImage(const std::u16string& path) override
    {
        KX_RECORD("SetBackgroundImage " + Str(path));
        CxSkinMenu::SetBackgroundImage(path);
    }
    void SetTrackingOffset(int dx, int dy) override
    {
        KX_RECORD("SetTrackingOffset " + Num(dx) + "," + Num(dy));
        CxSkinMenu::SetTrackingOffset(dx, dy);
    }
    void SetBackgroundMargin(int l, int t, int r, int b) override
    {
        // The four margins are logged in argument order, so swapped sides show up as a different
        // line: "1,2,3,4" is not "3,2,1,4".
        KX_RECORD("SetBackgroundMargin " + Num(l) + "," + Num(t) + "," + Num(r) + "," + Num(b));
        CxSkinMenu::SetBackgroundMargin(l, t, r, b);
    }
    void SetItemMargin(int l, int t, int r, int b) override
    {
        KX_RECORD("SetItemMargin " + Num(l) + "," + Num(t) + "," + Num(r) + "," + Num(b));
        CxSkinMenu::SetItemMargin(l, t, r, b);
    }
    void SetMaxWidth(int w) override
    {
        KX_RECORD("SetMaxWidth " + Num(w));
        CxSkinMenu::SetMaxWidth(w);
    }
    void SetDynamicWidth(BOOL d) override
    {
        KX_RECORD("SetDynamicWidth " + Flag(d));
        CxSkinMenu::SetDynamicWidth(d);
    }
    void SetTrackingAlign(int a) override
    {
        KX_RECORD("SetTrackingAlign " + Num(a));
        CxSkinMenu::SetTrackingAlign(a);
    }
    void SetTransparency(int percent, BOOL redraw) override
    {
        KX_RECORD("SetTransparency " + Num(percent) + " " + Flag(redraw));
        CxSkinMenu::SetTransparency(percent, redraw);
    }
    void AddItem(IxSkinMenuItem* item) override
    {
        // Items are told apart by id, because a pointer would differ between runs. The item is
        // read here before the real menu sees it, so it must not be null.
        KX_RECORD("AddItem " + Num(item->GetId()));
        CxSkinMenu::AddItem(item);
    }

    CCallNotes m_notes;
};

class CRecordingMenuItem : public CxSkinMenuItem {
public:
    explicit CRecordingMenuItem(CallLog* log) : m_notes(log) {}

    // Empty but required: MakeRecorded calls AddState on whatever recorder it is given. A menu
    // item's effects therefore consist of its logged calls and any failed images.
    void AddState(StateMap&) {}
    void SetFlags(int v) override
    {
        // The cast keeps the bits of the int, so the flags print as an unsigned hex word.
        KX_RECORD("SetFlags " + Hex(static_cast<unsigned long>(v)));
        CxSkinMenuItem::SetFlags(v);
    }
    void SetName(const std::u16string& v) override
    {
        KX_RECORD("SetName " + Str(v));
        CxSkinMenuItem::SetName(v);
    }
    void SetText(const std::u16string& v) override
    {
        KX_RECORD("SetText " + Str(v));
        CxSkinMenuItem::SetText(v);
    }
    void SetHeight(int v) override
    {
        KX_RECORD("SetHeight " + Num(v));
        CxSkinMenuItem::SetHeight(v);
    }
    void SetTitleWidth(int v) override
    {
        KX_RECORD("SetTitleWidth " + Num(v));
        CxSkinMenuItem::SetTitleWidth(v);
    }
    void SetSkipTitleDrawing(BOOL v) override
    {
        KX_RECORD("SetSkipTitleDrawing " + Flag(v));
        CxSkinMenuItem::SetSkipTitleDrawing(v);
    }
    void SetDrawTextContent(BOOL v) override
    {
        KX_RECORD("SetDrawTextContent " + Flag(v));
        CxSkinMenuItem::SetDrawTextContent(v);
    }
    void SetEffect(int v) override
    {
        KX_RECORD("SetEffect " + Num(v));
        CxSkinMenuItem::SetEffect(v);
    }
    void SetBackgroundColor(int s, Gdiplus::ARGB c) override
    {
        // The first argument is logged ahead of the colour, so setting one colour for several
        // values of it makes separate lines, such as "SetBackgroundColor 1 FF0000FF".
        KX_RECORD("SetBackgroundColor " + Num(s) + " " + Hex(c));
        CxSkinMenuItem::SetBackgroundColor(s, c);
    }
    void SetTextColor(int s, Gdiplus::ARGB c) override
    {
        KX_RECORD("SetTextColor " + Num(s) + " " + Hex(c));
        CxSkinMenuItem::SetTextColor(s, c);
    }
    void SetFontName(int s, const std::u16string& n) override
    {
        KX_RECORD("SetFontName " + Num(s) + " " + Str(n));
        CxSkinMenuItem::SetFontName(s, n);
    }
    void SetFontBold(int s, BOOL b) override
    {
        KX_RECORD("SetFontBold " + Num(s) + " " + Flag(b));
        CxSkinMenuItem::SetFontBold(s, b);
    }
    void SetFontHeight(int s, int h) override
    {
        KX_RECORD("SetFontHeight " + Num(s) + " " + Num(h));
        CxSkinMenuItem::SetFontHeight(s, h);
    }
    void SetItemContentImage(int s, std::u16string p) override
    {
        // The path parameter is by value because an override must match the real setter's
        // signature; with a reference here, "override" would refuse to compile.
        KX_RECORD("SetItemContentImage " + Num(s) + " " + Str(p));
        CxSkinMenuItem::SetItemContentImage(s, p);
    }
    void SetItemBackgroundImage(int s, std::u16string p) override
    {
        KX_RECORD("SetItemBackgroundImage " + Num(s) + " " + Str(p));
        CxSkinMenuItem::SetItemBackgroundImage(s, p);
    }
    void SetIconImage(std::u16string p) override
    {
        KX_RECORD("SetIconImage " + Str(p));
        CxSkinMenuItem::SetIconImage(p);
    }
    void SetCheckImage(std::u16string p) override
    {
        KX_RECORD("SetCheckImage " + Str(p));
        CxSkinMenuItem::SetCheckImage(p);
    }
    void SetSubMenuImage(std::u16string p) override
    {
        KX_RECORD("SetSubMenuImage " + Str(p));
        CxSkinMenuItem::SetSubMenuImage(p);
    }
    void SetSeparatorImage(std::u16string p) override
    {
        KX_RECORD("SetSeparatorImage " + Str(p));
        CxSkinMenuItem::SetSeparatorImage(p);
    }
    void SetLightColor(Gdiplus::ARGB c) override
    {
        KX_RECORD("SetLightColor " + Hex(c));
        CxSkinMenuItem::SetLightColor(c);
    }
    void SetOwnerMenu(CxSkinObject* owner) override
    {
        // The owner's address would change between runs, so only its presence is logged. The
        // std::string is needed because two plain character pointers cannot be added.
        KX_RECORD(std::string("SetOwnerMenu ") + (owner ? "menu" : "null"));
        CxSkinMenuItem::SetOwnerMenu(owner);
    }

    // Separate from the menu's counter, so an item setter reached from inside a recorded menu call
    // is still written to the item's log.
    CCallNotes m_notes;
};

// The skinned dialog's setters, and the size, corners, name, handler and
// z-order as state.
class CRecordingDialog : public CxSkinDialog {
public:
    // Passes the template id straight to the real dialog. Like the menu, it keeps its own notes
    // instead of using the general recorder.
    CRecordingDialog(CallLog* log, UINT nIDTemplate) : CxSkinDialog(nIDTemplate), m_notes(log) {}

    // Defined in the .cpp because it names the fake handler's class, which this header does not
    // declare.
    void AddState(StateMap& state);
    void SetTransparency(int percent, BOOL redraw) override
    {
        KX_RECORD("SetTransparency " + Num(percent) + " " + Flag(redraw));
        CxSkinDialog::SetTransparency(percent, redraw);
    }
    void SetTitle(const WCHAR* text) override
    {
        // A null title is accepted for logging and appears as "(null)"; the pointer then goes on
        // to the real dialog unchanged.
        KX_RECORD("SetTitle " + Str(text));
        CxSkinDialog::SetTitle(text);
    }
    void SetBackgroundImage(const std::u16string& path) override
    {
        KX_RECORD("SetBackgroundImage " + Str(path));
        CxSkinDialog::SetBackgroundImage(path);
    }
    void SetName(const WCHAR* name) override
    {
        // An override hides the base's other overloads of the same name. The using lines further
        // down make them callable again, here and for SetTransparency. A call to one of those
        // overloads is not noted itself, unless it ends in the recorded one.
        KX_RECORD("SetName " + Str(name));
        CxSkinDialog::SetName(name);
    }
    void SetAutoHide(BOOL autoHide) override
    {
        KX_RECORD("SetAutoHide " + Flag(autoHide));
        CxSkinDialog::SetAutoHide(autoHide);
    }
    using CxSkinDialog::SetName;
    using CxSkinDialog::SetTransparency;

    // As with the controls, it is built after the real dialog, so setters the dialog runs in its
    // own constructor leave no lines.
    CCallNotes m_notes;
};

#undef KX_RECORD

}  // namespace elements_test
