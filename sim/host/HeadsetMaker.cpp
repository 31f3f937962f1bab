/*
 * Builds a headset from a name in three steps: look for a shipped fixture, else load a descriptor
 * file and its optional settings file, then lay the command line's overrides on top. Failures
 * return null with a reason in the error text.
 */
#include "HeadsetMaker.h"

#include "headset/Fixtures.h"

#include <filesystem>

namespace kx::sim {

bool ParseSpeed(const std::string& text, bool* highSpeed)
{
    if (text != "full" && text != "high")
        return false;
    *highSpeed = text == "high";
    return true;
}

std::string ModelFileBeside(const std::string& blobPath)
{
    // "dir/a.bin" gives "dir/a.model"; a path without an extension has ".model" added.
    return std::filesystem::path(blobPath).replace_extension(".model").string();
}

std::unique_ptr<headset::Headset> MakeHeadset(const std::string& name, std::string* error,
                                              const HeadsetOverrides& overrides)
{
    headset::DescriptorSet descriptors;
    headset::HeadsetSettings settings;
    bool found = false;
    // Fixtures are tried before the file system, so a file with a fixture's name is reached only
    // through a path such as "./NAME".
    for (headset::Fixture& fixture : headset::AllFixtures())
        if (fixture.name == name) {
            descriptors = std::move(fixture.descriptors);
            settings = std::move(fixture.settings);
            found = true;
            break;
        }
    if (!found) {
        if (!std::filesystem::is_regular_file(name)) {
            std::string known;
            for (const headset::Fixture& fixture : headset::AllFixtures())
                known += (known.empty() ? "" : ", ") + fixture.name;
            *error = "unknown headset '" + name + "' (known: " + known + ", or a descriptor file)";
            return nullptr;
        }
        if (!headset::LoadBlobFile(name, &descriptors, error))
            return nullptr;
        const std::string model = ModelFileBeside(name);
        std::string why;
        // A missing settings file is no error: the default settings stay. One that is there but
        // fails to load is. A blob itself named "*.model" maps to its own path and must not be
        // read as settings.
        if (model != name && std::filesystem::exists(model) && !headset::LoadSettingsFile(model, &settings, &why)) {
            *error = model + ": " + why;
            return nullptr;
        }
    }
    // Applied last, so an override wins over the fixture or the settings file; an unset one
    // changes nothing.
    if (overrides.ppm)
        settings.ppm = *overrides.ppm;
    if (overrides.highSpeed)
        settings.highSpeed = *overrides.highSpeed;
    return std::make_unique<headset::Headset>(std::move(descriptors), std::move(settings));
}

UCHAR StreamingInterfaceOf(const headset::Headset& headset, bool capture)
{
    return headset.Model().StreamingInterface(capture);
}

}  // namespace kx::sim
