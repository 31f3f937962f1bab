/*
 * Turns two pieces of simulator state into text for a person. One function searches the debugger
 * log for fixed phrases and only reads; the other asks whether the registry is saved and, if it is
 * not, tries one more save, so it may write the hive.
 */
#include "StateReport.h"

#include "nt/dbg.h"
#include "nt/zw.h"

#include <cerrno>
#include <cstring>

namespace kx::sim {

namespace {

// How the driver's import reports a line it could not use.
constexpr const char* kImportMarks[] = {"KELVANEX.INI line ", "KELVANEX.INI skipped", "KELVANEX.INI has no"};

}  // namespace

std::vector<std::string> IniImportProblems()
{
    std::vector<std::string> problems;
    char line[512];
    for (ULONG i = 0; i < DbgLogLineCount(); ++i) {
        if (!DbgLogGetLine(i, line, sizeof(line)))
            continue;
        for (const char* mark : kImportMarks)
            if (const char* at = std::strstr(line, mark)) {
                // The text is kept from the mark onwards, which drops whatever the log puts before
                // it.
                problems.emplace_back(at);
                break;
            }
    }
    return problems;
}

bool CheckSettingsSaved(const std::string& stateFolder, std::string* error)
{
    if (kx::nt::RegistryIsSaved())
        return true;
    // Cleared first, so that a failure which sets no errno does not show a stale reason.
    errno = 0;
    if (NT_SUCCESS(kx::nt::RegistrySave()))
        return true;
    const int why = errno;
    *error = "the settings were not saved: cannot write the hive in " + stateFolder +
             (why ? std::string(" (") + std::strerror(why) + ")" : std::string());
    return false;
}

}  // namespace kx::sim
