// What the simulated PC tells a person about its state folder: the lines
// of KELVANEX.INI the driver skipped at its start (from the debugger log,
// where the driver reports them), and whether every stored setting reached
// the hive file.
#pragma once

#include <string>
#include <vector>

namespace kx::sim {

// "KELVANEX.INI line 4 skipped: unknown value type", one per problem.
std::vector<std::string> IniImportProblems();

// False with a one-line reason when a change of the registry has not been
// saved to the state folder's hive (a read-only folder, a full disk); a
// last attempt is made first.
bool CheckSettingsSaved(const std::string& stateFolder, std::string* error);

}  // namespace kx::sim
