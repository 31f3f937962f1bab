/*
 * Holds the attribute names that each markup tag takes and answers questions about them. The names
 * stand in static lists, kTags joins the lists that make up a tag, and the public functions search
 * that table by exact, case-sensitive comparison. Names formed from a prefix or a speaker are not
 * written out in the lists; TakesAttribute works them out for PanelVS and SkinMenuItem. The tables
 * are constant, so the functions keep no state and can be called in any order.
 */
#include "MarkupVocabulary.h"

#include <algorithm>
#include <initializer_list>
#include <span>

namespace mornvale::resources {
namespace {

using Names = std::initializer_list<const char16_t*>;

// Every skinned control's own attributes.
constexpr const char16_t* kCommon[] = {
    u"Name", u"Left", u"Top", u"Width", u"Height", u"Tooltip", u"ToolTip", u"Tag", u"Text", u"Visibility",
    u"Opacity", u"TransformOrigin", u"RotateAngle", u"ScaleX", u"ScaleY", u"SkewAngleX", u"SkewAngleY",
    u"Cursor", u"Background", u"Foreground", u"FontFamily", u"FontSize", u"FontWeight", u"FontItalic",
    u"FontUnderline", u"Text.HorizontalAlignment", u"Text.VerticalAlignment", u"Freeze"};
// Shared by Button, RepeatButton, CheckBox and RadioButton; a name added here is accepted on all
// four.
constexpr const char16_t* kButton[] = {u"Image.Normal", u"Image.MouseOver", u"Image.Selected", u"Image.Down",
                                       u"Image.Disable", u"Image.Content", u"Tooltip.Check"};
constexpr const char16_t* kCheckBox[] = {u"Image.Uncheck.Normal", u"Image.Uncheck.MouseOver", u"Image.Check.Normal",
                                         u"Image.Check.MouseOver"};
constexpr const char16_t* kRadioButton[] = {u"GroupName", u"RepeatClick"};
// Used for Canvas and Panel alike.
constexpr const char16_t* kCanvas[] = {u"Background.Image", u"Stretch", u"Scroll.cx", u"Scroll.cy",
                                       u"Page.cx", u"Page.cy", u"Animate.Style"};
// Used for Image and TextBlock alike, so Source is accepted on a TextBlock and TextWrapping on an
// Image.
constexpr const char16_t* kStatic[] = {u"Source", u"Stretch", u"TextWrapping", u"BorderLine", u"BorderLineColor"};
constexpr const char16_t* kTextBox[] = {u"BackgroundImage", u"ClearText",
                                        u"Password", u"IsNumberOnly", u"IsNatural", u"IsReadOnly", u"MaxLength",
                                        u"InputHintText", u"SelectedBackColor", u"CaretColor"};
constexpr const char16_t* kSlider[] = {u"Orientation", u"Type", u"Image.Bar.Normal", u"Image.Bar.Color",
                                       u"Image.Bar.Disable", u"Image.Thumb.Normal", u"Minimum", u"Maximum",
                                       u"SmallChange", u"Pos", u"Tooltip.Show", u"Ticks"};
constexpr const char16_t* kShape[] = {u"Type", u"Fill", u"Solid.Color", u"Gradient.StartPoint", u"Gradient.EndPoint",
                                      u"Gradient.Stops"};
constexpr const char16_t* kComboBox[] = {
    u"Image.Background", u"Label.Left", u"Label.Top", u"Label.Width", u"Label.Height", u"Dropbutton.Left",
    u"Dropbutton.Top", u"Dropbutton.Width", u"Dropbutton.Height", u"Dropbutton.Image.Normal",
    u"Dropbutton.Image.MouseOver", u"Dropbutton.Image.Selected", u"Dropbutton.Image.Disable", u"Droplist.Margin",
    u"Droplist.Width", u"Droplist.DynamicWidth", u"Droplist.Height", u"Droplist.Background",
    u"Droplist.Image.Background", u"Droplist.Image.BottomHeight", u"Item.Height", u"Item.Image.Normal",
    u"Item.Image.Selected", u"Item.Background.Selected", u"Item.Text.Color.Normal", u"Item.Text.Color.Selected",
    u"Item.Text.FontName", u"Item.Text.FontWeight", u"Item.Text.FontHeight", u"Scroll.Image.Background",
    u"Scroll.Image.Thumb", u"ScrollButton.Top.Image.Normal", u"ScrollButton.Top.Image.MouseOver",
    u"ScrollButton.Top.Image.Selected", u"ScrollButton.Top.Image.Disable", u"ScrollButton.Bottom.Image.Normal",
    u"ScrollButton.Bottom.Image.MouseOver", u"ScrollButton.Bottom.Image.Selected",
    u"ScrollButton.Bottom.Image.Disable"};
// ComboBoxItem, Window, Embed, SkinMenu and SkinMenuItem do without kCommon. Their lists have to
// repeat the shared names they take, such as Name here; leaving one out makes the check refuse it.
constexpr const char16_t* kComboBoxItem[] = {u"Name", u"Content"};
constexpr const char16_t* kWindow[] = {u"Name", u"Title", u"Background.Image", u"Stretch", u"AllowsTransparency",
                                       u"Opacity", u"Topmost", u"AutoHidden", u"Width", u"Height", u"CornerRadius"};
constexpr const char16_t* kEmbed[] = {u"Name", u"Left", u"Top", u"Width", u"Height", u"Visibility"};
// Has no Name, so a named SkinMenu is reported.
constexpr const char16_t* kMenu[] = {u"Background", u"Image.Background", u"Margin.Background", u"Margin.Item",
                                     u"MaxWidth", u"DynamicWidth", u"TrackingAlign", u"TrackingOffset", u"Opacity",
                                     u"Border", u"Border.Color"};
// The names without a state prefix. Background, for one, is taken on an item just as
// "Normal.Background" or "Over.Background".
constexpr const char16_t* kMenuItem[] = {u"Name", u"Flags", u"Content", u"Height", u"TitleWidth",
                                         u"SkipTitleDrawing", u"DrawTextContent", u"Effect", u"Image.Icon",
                                         u"Image.Check", u"Image.SubMenu", u"Image.Separator"};
// Behind "Normal." or "Over.".
constexpr const char16_t* kMenuItemState[] = {u"Background", u"Image.Background", u"Image.Content",
                                              u"Text.Foreground", u"Text.FontName", u"Text.FontWeight",
                                              u"Text.FontHeight", u"LightColor"};
// The speaker panel's pictures and tips, by speaker.
constexpr const char16_t* kSpeakers[] = {u"Head", u"C", u"L", u"Lb", u"Ls", u"R", u"Rb", u"Rs", u"Sw"};

// Owns nothing: the spans point at the static arrays above, and lists is a view of an array that
// lives as long as the row it was written in. Use rows by reference, as a copy that outlives its
// original would point at nothing.
struct TagRow {
    const char16_t* tag;
    std::initializer_list<std::span<const char16_t* const>> lists;
};

// The order is the one KnownTags returns, and so the order in which the dictionary check goes
// through the tags; lookups do not depend on it.
const TagRow kTags[] = {
    {u"Button", {kCommon, kButton}},
    {u"RepeatButton", {kCommon, kButton}},
    {u"CheckBox", {kCommon, kButton, kCheckBox}},
    {u"RadioButton", {kCommon, kButton, kCheckBox, kRadioButton}},
    {u"Canvas", {kCommon, kCanvas}},
    {u"Panel", {kCommon, kCanvas}},
    {u"PanelVS", {kCommon}},
    {u"Image", {kCommon, kStatic}},
    {u"TextBlock", {kCommon, kStatic}},
    {u"TextBox", {kCommon, kTextBox}},
    {u"Slider", {kCommon, kSlider}},
    {u"Shape", {kCommon, kShape}},
    {u"ComboBox", {kCommon, kComboBox}},
    {u"ComboBoxItem", {kComboBoxItem}},
    {u"Window", {kWindow}},
    {u"Embed", {kEmbed}},
    {u"SkinMenu", {kMenu}},
    {u"SkinMenuItem", {kMenuItem}},
};

// The pointer goes into the static table, so it stays valid and is not to be freed; null means an
// unknown tag.
const TagRow* FindTag(const std::u16string& tag)
{
    for (const TagRow& row : kTags) {
        if (tag == row.tag)
            return &row;
    }
    return nullptr;
}

// name is a u16string, so == compares the characters; between two plain pointers it would compare
// addresses.
bool InList(std::span<const char16_t* const> list, const std::u16string& name)
{
    return std::any_of(list.begin(), list.end(), [&](const char16_t* n) { return name == n; });
}

// Two background names and three for each of the nine speakers, 29 in all: for "Lb" these are
// Image.Lb, Image.Lb.Disable and Tooltip.Lb.
bool IsSpeakerPanelAttribute(const std::u16string& name)
{
    if (name == u"Image.Bg" || name == u"Image.Bg.Disable")
        return true;
    for (const char16_t* speaker : kSpeakers) {
        const std::u16string s = speaker;
        if (name == u"Image." + s || name == u"Image." + s + u".Disable" || name == u"Tooltip." + s)
            return true;
    }
    return false;
}

bool StartsWith(const std::u16string& s, const std::u16string& prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

bool IsKnownTag(const std::u16string& tag) { return FindTag(tag) != nullptr; }

std::vector<std::u16string> KnownTags()
{
    std::vector<std::u16string> tags;
    for (const TagRow& row : kTags)
        tags.push_back(row.tag);
    return tags;
}

bool TakesAttribute(const std::u16string& tag, const std::u16string& name)
{
    // Answered before the tag is looked up, so Style is accepted even for an unknown tag; callers
    // that care ask IsKnownTag first.
    if (name == u"Style")
        return true;
    const TagRow* row = FindTag(tag);
    if (!row)
        return false;
    for (std::span<const char16_t* const> list : row->lists) {
        if (InList(list, name))
            return true;
    }
    // Reached after the common list has failed, so PanelVS takes those names and the speaker
    // names.
    if (tag == u"PanelVS")
        return IsSpeakerPanelAttribute(name);
    if (tag == u"SkinMenuItem") {
        // The prefix is cut off and the rest looked up: "Over.Text.Foreground" leaves
        // "Text.Foreground", which is listed, while "Over.Height" leaves "Height", which is not.
        for (const char16_t* prefix : {u"Normal.", u"Over."}) {
            if (StartsWith(name, prefix) && InList(kMenuItemState, name.substr(std::u16string(prefix).size())))
                return true;
        }
    }
    return false;
}

bool IsPictureAttribute(const std::u16string& name)
{
    const std::u16string height = u"BottomHeight";
    // The size test has to come first: for a name shorter than the 12 characters of "BottomHeight"
    // the subtraction would wrap and compare would throw. It keeps Droplist.Image.BottomHeight, a
    // measure, from being loaded as a picture.
    const bool isHeight = name.size() >= height.size() && name.compare(name.size() - height.size(), height.size(), height) == 0;
    return name == u"Source" || name == u"BackgroundImage" || (name.find(u"Image") != std::u16string::npos && !isHeight);
}

}  // namespace mornvale::resources
