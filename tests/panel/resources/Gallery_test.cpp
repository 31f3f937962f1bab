// The headless gallery of the laid-out skin: every window, dialog, menu and
// page file is built through the real markup controller and element
// classes with the laid-out English table, and its picture is written to
// build/gallery/<file>.png. None may miss a picture, leave an attribute
// untaken or show a raw language key; the main window, the equaliser page
// and the message box are golden images.
#include "support/ProgramFolderCopy.h"
#include "support/SkinTestSupport.h"

#include "markup/CmlController.h"
#include "markup/CmlLoadReport.h"
#include "markup/ControlIdCounter.h"
#include "markup/MarkupReader.h"
#include "markup/SkinPath.h"
#include "markup/elements/CmlElements.h"
#include "markup/elements/CmlHost.h"
#include "markup/elements/CmlWindow.h"
#include "resources/ResourceCheck.h"
#include "skin/SkinDialog.h"
#include "skin/SkinMenu.h"
#include "skin/SkinMenuItem.h"

#include "base/wstring.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>

namespace {

using kx::test::kProgramFolder;
using kx::WideToUtf8;

// Each test builds one host and one controller, then judges a load by the faults it noted and, in
// part, by the picture it drew. UseLanguage comes first: it reads the language table and ties host
// and controller together. Window, or LoadInto for a page, then applies a markup file, while the
// host answers for texts, paths, handlers and embedded panels. Faults joins the controller's load
// report with the keys the host could not translate, and Shot writes the PNG and hands back the
// picture for golden comparison. The host registers itself through SetCmlHost, so only one can
// serve at a time.
constexpr char16_t kSkin[] = u"C:\\Program Files\\Mornvale\\Skin\\Mornvale\\";
constexpr UINT kMenuTemplate = 201;

// Lets a unique_ptr hold the controller, which is given back through Release and not through
// delete. unique_ptr skips the call when it holds null.
struct ControllerRelease {
    void operator()(ICmlController* c) const { c->Release(); }
};

// The language table as the application builds it: every common.xaml
// first, the chosen locale's own file last.
std::map<std::u16string, std::u16string> LanguageTable(const std::vector<std::u16string>& locales)
{
    // Later locales overwrite earlier ones key by key. With {de-DE, en-US} a key in both files
    // ends up English, and a key only in the German file keeps its German text.
    std::map<std::u16string, std::u16string> table;
    for (const std::u16string& locale : locales) {
        CMarkupReader reader;
        // A locale whose file does not load adds nothing and raises no error here; its loss shows
        // later as raw keys in Faults.
        if (!reader.LoadFile((std::u16string(kProgramFolder) + u"lang\\" + locale + u"\\common.xaml").c_str()))
            continue;
        // Record 1 is taken as the dictionary's root element and its children are walked by index;
        // index 0 ends the chain of siblings.
        for (ULONG i = reader.Records()[1].firstChild; i != 0; i = reader.Records()[i].nextSibling) {
            MarkupAttributeList list;
            list.Fill(reader, i);
            // An entry counts only when x:Key is its first attribute; other children of the root
            // are passed over.
            if (std::u16string(reader.Name(i)) == u"sys:String" && list.Count() > 0 &&
                std::u16string(list.Name(0)) == u"x:Key")
                table[list.Value(0)] = reader.Content(i);
        }
    }
    return table;
}

// The application's side of markup for the gallery: texts from the table
// (noting keys it lacks), paths against the skin folder, a recording
// handler for every window and panel name (a dialog is made once a handler
// is attached); the main window shows its start page and profile list as
// the application's handlers would.
class CGalleryHost final : public ICmlHost {
public:
    explicit CGalleryHost(std::map<std::u16string, std::u16string> table) : m_table(std::move(table))
    {
        // The destructor clears this registration whichever host is current, so a new host must
        // not be made while an older one still waits to be destroyed.
        SetCmlHost(this);
    }
    ~CGalleryHost() { SetCmlHost(nullptr); }

    IHandler* CreateHandlerByName(const std::u16string& name) override
    {
        // Every handler gets the address of the one log in this host, so the host has to outlive
        // the handlers it made.
        return new kx::skintest::CRecordingHandler(&m_log, name);
    }
    std::u16string TranslateText(const std::u16string& text) override
    {
        // rfind with position 0 tests for the prefix alone: "ml_Main_ASIO" is looked up, while a
        // literal such as "Int" goes back as it came.
        if (text.rfind(u"ml_", 0) != 0)
            return text;
        auto found = m_table.find(text);
        // An empty text counts as a missing one: the key is noted and shown raw, so a blank entry
        // in the table fails the test too.
        if (found != m_table.end() && !found->second.empty())
            return found->second;
        rawKeys.insert(text);
        return text;
    }
    std::u16string ResolveSkinPath(const std::u16string& path) override { return ResolveSkinRelative(kSkin, path); }
    std::u16string GetSkinFolder() override { return kSkin; }
    // A fixed 96, the Windows DPI for 100 % scaling, keeps the picture sizes independent of the
    // machine.
    int GetSystemDpi() override { return 96; }
    CxSkinDialog* GetMainDialog() override { return mainDialog; }
    void ShowStartPanel(IHandler*, IxSkinObject* host, const RECT& rect) override
    {
        LoadInto(host, u"apoSpeakerVol.cml", rect);
    }
    void LoadProfileList(IHandler*, IxSkinObject* host, const RECT& rect) override
    {
        const char16_t* entries[] = {u"..\\..\\profile\\UserDefine.cml", u"..\\..\\profile\\default\\Game.cml",
                                     u"..\\..\\profile\\default\\Movie.cml", u"..\\..\\profile\\default\\Music.cml"};
        // Each entry is 72 wide and the next starts 76 further right, which leaves a gap of 4.
        // From rect.left 0 they start at 0, 76, 152 and 228; rect's right and bottom edges play no
        // part.
        int left = rect.left;
        for (const char16_t* entry : entries) {
            LoadInto(host, entry, RECT{left, rect.top, left + 72, rect.top + 54});
            left += 76;
        }
    }

    ICmlController* controller = nullptr;
    CxSkinDialog* mainDialog = nullptr;
    std::set<std::u16string> rawKeys;

private:
    void LoadInto(IxSkinObject* host, const std::u16string& file, const RECT& rect)
    {
        const CmlElementCatalog& catalog = MarkupElementCatalog();
        // A dialog and a canvas need different wrappers before markup can be loaded into them. The
        // wrapper is a counted reference held here, hence the Release once the load is done.
        ICmlObject* parent = catalog.hostType(host) == u"Dialog" ? catalog.bindWindow(host) : catalog.bindCanvas(host);
        controller->LoadInto((kSkin + file).c_str(), parent, rect);
        parent->Release();
    }

    std::map<std::u16string, std::u16string> m_table;
    std::vector<std::string> m_log;
};

void WritePng(const kx::drawtest::Picture& picture, const std::string& name)
{
    std::filesystem::create_directories(KX_GALLERY_DIR);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
    // cairo wants a flush before its pixels are touched directly and a mark_dirty afterwards, or
    // it may write out stale contents.
    cairo_surface_flush(s);
    auto* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    // Rows are copied one by one because cairo's stride is counted in bytes and may be larger than
    // width * 4.
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(data + y * stride, &picture.pixels[static_cast<size_t>(y) * picture.width], picture.width * 4u);
    cairo_surface_mark_dirty(s);
    cairo_surface_write_to_png(s, (std::string(KX_GALLERY_DIR) + "/" + name + ".png").c_str());
    cairo_surface_destroy(s);
}

class Gallery : public kx::skintest::SkinDesktop {
protected:
    void SetUp() override
    {
        SkinDesktop::SetUp();
        kx::test::UseLaidOutPc();
        // The template carries no WS_VISIBLE, so a menu made from it stays hidden until TrackPopup
        // shows it.
        DialogTemplate hidden;
        hidden.style = WS_POPUP;
        ASSERT_TRUE(AfxRegisterDialogTemplate(kMenuTemplate, hidden));
    }
    void TearDown() override
    {
        // The controller goes first, while the host it was used with is still registered, and both
        // go before the base class takes its desktop down.
        m_controller.reset();
        m_host.reset();
        SkinDesktop::TearDown();
    }
    // Call this once per test and before any load. A second call would construct the new host
    // first and then destroy the old one, whose destructor would clear the new registration.
    void UseLanguage(std::vector<std::u16string> locales)
    {
        m_host = std::make_unique<CGalleryHost>(LanguageTable(locales));
        m_controller.reset(CreateCmlController(kSkin, MarkupElementCatalog(), m_ids));
        ASSERT_TRUE(m_controller);
        // The host loads embedded panels through this pointer, so it must be set before the first
        // window is loaded.
        m_host->controller = m_controller.get();
    }

    // What the load left out: missing pictures, untaken attributes, skipped
    // elements and tags, and keys the table lacks.
    std::vector<std::string> Faults() const
    {
        std::vector<std::string> faults;
        const CmlLoadReport& r = m_controller->LastReport();
        for (const auto& p : r.failedImages)
            faults.push_back("picture " + WideToUtf8(p));
        for (const auto& a : r.untakenAttributes)
            faults.push_back("attribute " + WideToUtf8(a));
        for (const auto& e : r.skippedElements)
            faults.push_back("element " + WideToUtf8(e));
        for (const auto& t : r.skippedTags)
            faults.push_back("tag " + WideToUtf8(t));
        // rawKeys is not emptied between files, so in a looping test a key missing from one file
        // is listed again for every file after it. The first file named is the one to look at.
        for (const auto& k : m_host->rawKeys)
            faults.push_back("raw key " + WideToUtf8(k));
        return faults;
    }

    // A window or dialog file applied to a fresh skinned dialog.
    std::unique_ptr<CxSkinDialog> Window(const std::u16string& file)
    {
        auto dialog = std::make_unique<CxSkinDialog>(kx::skintest::kTestTemplate);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(dialog->Create(kx::skintest::kTestTemplate));
        // Set before the load, so that GetMainDialog already has an answer while the main window's
        // markup is being applied. The host does not own the dialog.
        if (file == u"MainWindow")
            m_host->mainDialog = dialog.get();
        EXPECT_EQ(m_controller->LoadWindow((kSkin + file + u".cml").c_str(), dialog.get(), nullptr), 1) << WideToUtf8(file);
        // The picture is taken from what the window has presented, so it must be redrawn and the
        // message queue emptied before Shot.
        dialog->Redraw(TRUE);
        kx::skintest::PumpUi();
        return dialog;
    }

    kx::drawtest::Picture Shot(CxSkinDialog& dialog, const std::u16string& file)
    {
        kx::drawtest::Picture picture = kx::skintest::PresentedPicture(dialog.GetSafeHwnd());
        WritePng(picture, WideToUtf8(file));
        return picture;
    }

    CControlIdCounter m_ids;
    std::unique_ptr<CGalleryHost> m_host;
    std::unique_ptr<ICmlController, ControllerRelease> m_controller;
};

std::vector<std::u16string> SkinFiles(const std::u16string& prefix, bool startsWith = true)
{
    std::vector<std::u16string> names;
    for (const std::u16string& path : mornvale::resources::ListFiles(kProgramFolder, u"Skin\\Mornvale", u".cml")) {
        // Cuts the skin folder from the front and the four characters of ".cml" from the end:
        // ...\Skin\Mornvale\apoSpeakerEQ.cml becomes apoSpeakerEQ.
        const std::u16string name = path.substr(std::u16string(kSkin).size(), path.size() - std::u16string(kSkin).size() - 4);
        // A backslash left in the name means a file in a subfolder, such as Style\Slider; those
        // are dictionaries or parts and no windows of their own.
        if (name.find(u'\\') == std::u16string::npos && name.rfind(prefix, 0) == 0 && startsWith)
            names.push_back(name);
    }
    return names;
}

TEST_F(Gallery, MainWindowWithItsStartPageAndProfiles)
{
    UseLanguage({u"de-DE", u"en-US"});
    auto dialog = Window(u"MainWindow");
    EXPECT_EQ(Faults(), std::vector<std::string>{});
    const kx::drawtest::Picture shown = Shot(*dialog, u"MainWindow");
    // The size is asserted first, so a wrong size stops the test with plain numbers and not with a
    // failed image comparison.
    ASSERT_EQ(shown.width, 780);
    ASSERT_EQ(shown.height, 540);
    EXPECT_TRUE(kx::drawtest::MatchesGolden(shown, "panel_main_window", 8, 200));
}

TEST_F(Gallery, MainWindowInTheSecondLanguage)
{
    UseLanguage({u"en-US", u"de-DE"});
    auto dialog = Window(u"MainWindow");
    EXPECT_EQ(Faults(), std::vector<std::string>{});
    CxSkinCtrl* caption = nullptr;
    // Walks the layer tree with a stack of its own. Layers that are no CxSkinCtrl are walked as
    // well, since the caption may lie beneath one.
    std::vector<CLayerWnd*> open{dialog->GetRoot()};
    while (!open.empty() && !caption) {
        CLayerWnd* e = open.back();
        open.pop_back();
        for (int i = 0; i < e->GetChildCount(); ++i) {
            auto* control = dynamic_cast<CxSkinCtrl*>(e->GetChild(i));
            if (control && control->GetName() == u"TitleText")
                caption = control;
            open.push_back(e->GetChild(i));
        }
    }
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetText(), u"Mornvale Audiopanel");
    // The suffix keeps this picture from overwriting MainWindow.png of the test above.
    Shot(*dialog, u"MainWindow.de-DE");
}

TEST_F(Gallery, EveryDialogAndTrayWindow)
{
    // English alone, so a key that only the German file holds is reported here and not hidden by
    // it.
    UseLanguage({u"en-US"});
    std::vector<std::u16string> files = SkinFiles(u"Dialog");
    files.push_back(u"SystemTrayLClick");
    // Guards against a listing that comes back short, with which the loop would pass having
    // checked little or nothing.
    ASSERT_GE(files.size(), 9u);
    for (const std::u16string& file : files) {
        auto dialog = Window(file);
        EXPECT_EQ(Faults(), std::vector<std::string>{}) << WideToUtf8(file);
        const kx::drawtest::Picture shown = Shot(*dialog, file);
        if (file == u"DialogMessageBox") {
            EXPECT_TRUE(kx::drawtest::MatchesGolden(shown, "panel_message_box", 8, 100));
        }
    }
}

TEST_F(Gallery, EveryMenu)
{
    UseLanguage({u"en-US"});
    std::vector<std::u16string> files = SkinFiles(u"Menu");
    files.push_back(u"SystemTrayRClick");
    ASSERT_EQ(files.size(), 13u);  // eleven jack menus, the text box's, the tray's
    auto owner = Window(u"DialogMessageBox");
    for (const std::u16string& file : files) {
        CxSkinMenu menu(kMenuTemplate, owner.get());
        ASSERT_TRUE(menu.Create(kMenuTemplate, owner.get()));
        menu.SetName(file);
        ASSERT_EQ(m_controller->LoadWindow((kSkin + file + u".cml").c_str(), &menu, nullptr), 1) << WideToUtf8(file);
        EXPECT_EQ(Faults(), std::vector<std::string>{}) << WideToUtf8(file);
        ASSERT_GT(menu.GetItemCount(), 0) << WideToUtf8(file);
        // Items of a jack menu name pages, and each page has its file.
        for (int i = 0; file.rfind(u"Menu", 0) == 0 && file != u"MenuTextBox" && i < menu.GetItemCount(); ++i)
            EXPECT_NE(GetFileAttributesW((std::u16string(kSkin) + u"apo" + menu.GetItem(i)->GetName() + u".cml").c_str()),
                      INVALID_FILE_ATTRIBUTES);
        // The menu has to be on screen before a picture of it can be taken. DestroyWindow closes
        // it again before the next file's menu is made.
        ASSERT_TRUE(menu.TrackPopup(40, 40));
        kx::skintest::PumpUi();
        Shot(menu, file);
        menu.DestroyWindow();
    }
}

TEST_F(Gallery, EveryPage)
{
    UseLanguage({u"en-US"});
    const std::vector<std::u16string> pages = SkinFiles(u"apo");
    ASSERT_GT(pages.size(), 100u);
    for (const std::u16string& page : pages) {
        auto dialog = MakeDialog(590, 380);
        CCmlWindow* window = CCmlWindow::Create(dialog.get());
        // The rectangle matches the dialog's 590 x 380, so the page fills the picture.
        IxSkinObject* root = m_controller->LoadInto((kSkin + page + u".cml").c_str(), window, RECT{0, 0, 590, 380});
        window->Release();
        // EXPECT lets the loop go on after a page that fails, so one run names all the pages at
        // fault.
        EXPECT_NE(root, nullptr) << WideToUtf8(page);
        EXPECT_EQ(Faults(), std::vector<std::string>{}) << WideToUtf8(page);
        dialog->Redraw(TRUE);
        kx::skintest::PumpUi();
        const kx::drawtest::Picture shown = Shot(*dialog, page);
        if (page == u"apoSpeakerEQ") {
            EXPECT_TRUE(kx::drawtest::MatchesGolden(shown, "panel_equaliser_page", 8, 100));
        }
    }
}

}  // namespace
