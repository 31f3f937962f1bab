/*
 * Writes a profile's settings document, then loads the entry template, stamps the profile's name
 * and description on its root and saves it as the entry. Each step runs only if the one before
 * succeeded, and one flag decides at the end whether both files are deleted.
 */
#include "main/UserProfileWriter.h"

#include "main/ProfileDocument.h"
#include "main/ProfileFolders.h"
#include "markup/ProfileControl.h"
#include "markup/XmlObject.h"
#include "win32/winbase.h"

namespace {

// The parsed entry template (owned by the caller), or null.
class TemplateLoader : public IProfileControllerListener {
public:
    IXmlObject* Load(const std::u16string& path)
    {
        IProfileController* control = CProfileControl::GetInstance();
        control->SetListener(this);
        control->Load(path.c_str());
        // The loader lives on the caller's stack, so the shared control must not keep a pointer to
        // it. m_root is still null when OnLoaded was not called.
        control->SetListener(nullptr);
        return m_root;
    }
    void OnLoaded(IXmlObject* root) override { m_root = root; }
    void OnError(std::u16string) override {}

private:
    IXmlObject* m_root = nullptr;
};

}  // namespace

bool SaveUserProfile(IDriverInstance& driver, const std::u16string& dataFolder, const std::u16string& endpoint,
                     const UserProfile& profile, const std::u16string& templatePath)
{
    const std::u16string settings = ProfileSettingsPath(dataFolder, endpoint, profile.name);
    const std::u16string entry = ProfileEntryPath(dataFolder, endpoint, profile.name);
    const std::u16string& description = profile.description.empty() ? profile.name : profile.description;
    bool saved = WriteUserProfileDocument(driver, settings) != 0;
    if (saved) {
        TemplateLoader loader;
        IXmlObject* root = loader.Load(templatePath);
        saved = root != nullptr;
        if (root != nullptr) {
            root->SetAttribute(u"Name", profile.name.c_str());
            // The entry shows its name: the template carries no text of its own.
            root->SetAttribute(u"Text", profile.name.c_str());
            root->SetAttribute(u"Tooltip", description.c_str());
            root->SetAttribute(u"Tooltip.Check", description.c_str());
            saved = CProfileControl::GetInstance()->Save(entry.c_str(), root) != 0;
            // The tree belongs to this function and is released whether or not Save succeeded.
            root->Release();
        }
    }
    if (!saved) {
        // DeleteFileW just fails for a file that was not written; its result is ignored.
        DeleteFileW(settings.c_str());
        DeleteFileW(entry.c_str());
    }
    return saved;
}
