/*
 * Builds the device, dialog and controls that a page test works on, and hands back what the page
 * did as lists of strings. Device comes first: it fills the fake configuration, starts the device
 * access and makes the main dialog that Slider and Combo use as their default parent. The Take
 * functions read the fake's call list or the main window's log and then empty it, so each result
 * covers the time since the last clearing.
 */
#include "support/PageTestSupport.h"

#include "base/wstring.h"
#include "support/golden.h"

#include <algorithm>

namespace kx::pagetest {

// The values go in before the device access starts, so it starts with them already in place.
// Clearing the calls comes last, which keeps this setup out of the first TakeWrites.
LONG PageTest::Device(LONG type, std::vector<std::pair<const char16_t*, const char16_t*>> values,
                      const std::u16string& features)
{
    m_device = config.AddEndpoint(type, kStateActive, u"usb\\vid_3a11&pid_0001\\s1", features);
    config.SetValue(m_device, u"DefaultDeviceControl", u"1");
    for (auto [key, text] : values)
        config.SetValue(m_device, key, text);
    StartWithDevices();
    MakeMainDialog(400, 300);
    config.ClearCalls();
    return m_device;
}

// The handler holds its own copy of text, so it does not depend on the caller's string. A set
// returns the failure code E_FAIL; a read copies text and its terminator, so the reader's buffer
// needs room for text.size() + 1 characters.
void PageTest::RefuseWrites(const char16_t* key, std::u16string text)
{
    config.SetProperty(key, [text](const DeviceKey&, WCHAR* value, BYTE*, bool set) {
        if (set)
            return static_cast<int>(0x80004005);
        if (value != nullptr) {
            std::copy(text.begin(), text.end(), value);
            value[text.size()] = 0;
        }
        return 0;
    });
}

// The maximum comes before the minimum here, the reverse of SetRange. The pictures, range and
// parent are set before Create, and the picture file is written before the slider is given its
// path.
CxSkinSlider* PageTest::Slider(const char16_t* name, int maximum, int minimum, IxSkinObject* parent)
{
    const std::u16string picture = u"C:\\skin\\slider.png";
    EXPECT_TRUE(kx::drawtest::WritePngPicture(picture, 10, 8, [](int, int) { return 0xFF808080u; }));
    auto* slider = new CxSkinSlider;
    slider->SetName(name);
    slider->SetLeft(0);
    slider->SetTop(0);
    slider->SetWidth(100);
    slider->SetHeight(16);
    slider->SetBarImage(picture);
    slider->SetThumbImage(picture);
    slider->SetRange(minimum, maximum);
    slider->SetParent(parent != nullptr ? parent : mainDialog.get());
    EXPECT_TRUE(slider->Create());
    return slider;
}

CxSkinComboBox* PageTest::Combo(const char16_t* name, int count, IxSkinObject* parent)
{
    const std::u16string picture = u"C:\\skin\\combo.png";
    EXPECT_TRUE(kx::drawtest::WritePngPicture(picture, 16, 16, [](int, int) { return 0xFFC0C0C0u; }));
    auto* combo = new CxSkinComboBox;
    combo->SetName(name);
    combo->SetLeft(0);
    combo->SetTop(0);
    combo->SetWidth(120);
    combo->SetHeight(24);
    combo->SetParent(parent != nullptr ? parent : mainDialog.get());
    combo->SetLabelBkImage(picture);
    // The right-hand 24 pixels of the 120-pixel box, at its full height.
    const RECT button{96, 0, 120, 24};
    combo->SetDropButtonRect(&button);
    combo->SetDropButtonNormalImage(picture);
    combo->SetDropButtonSelectedImage(picture);
    combo->SetItemHeight(20);
    combo->SetDropListHeight(100);
    EXPECT_TRUE(combo->Create());
    // Items are numbered from 1, so index 0 reads "Item 1"; a count of 0 leaves the list empty.
    for (int i = 1; i <= count; ++i)
        combo->AddString(u"Item " + kx::Utf8ToWide(std::to_string(i)));
    return combo;
}

std::vector<std::string> PageTest::TakeWrites()
{
    std::vector<std::string> writes;
    // Searching from position 4 skips "set " and drops the word after it: "set A B C" is returned
    // as "B C".
    for (const std::string& call : config.Calls("set "))
        writes.push_back(call.substr(call.find(' ', 4) + 1));
    config.ClearCalls();
    return writes;
}

// Keeps the text after the 18-character prefix. The whole log is cleared, so player calls made in
// the same step are dropped too; take one kind or the other per step.
std::vector<std::string> PageTest::TakeReports()
{
    std::vector<std::string> reports;
    for (const std::string& entry : main.log)
        if (entry.rfind("OnPropertyChanged ", 0) == 0)
            reports.push_back(entry.substr(18));
    main.log.clear();
    return reports;
}

// The complement of TakeReports: entries without the report prefix, returned whole, with the
// reports discarded.
std::vector<std::string> PageTest::TakePlayerCalls()
{
    std::vector<std::string> calls;
    for (const std::string& entry : main.log)
        if (entry.rfind("OnPropertyChanged ", 0) != 0)
            calls.push_back(entry);
    main.log.clear();
    return calls;
}

}  // namespace kx::pagetest
