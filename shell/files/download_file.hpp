// The files of one download on disk. The engine writes into a private folder of ours
// beside the destination (same file system, so the final step is a rename); only a
// complete file is then given its name, and never one that is already taken. Whatever
// happens, nothing outside that private folder is overwritten or deleted.
#pragma once

#include <string>

#include "base/result.hpp"

namespace velomir::shell::files {

// The user's Downloads folder from user-dirs.dirs, else the home folder.
std::string downloads_folder();

// Creates a private folder (mode 0700, a unique hidden name) inside `folder`. Fails
// when the folder can't be written (read-only, missing, no permission).
Result<std::string> make_partial_folder(const std::string& folder);

// Gives the complete file `partial` the first free name of `name`, "name (1).ext",
// "name (2).ext", … in `folder`, atomically: a name that exists, or that another
// process takes at the same moment, is never replaced. Clears the execute bits first.
// Returns the full path of the saved file.
Result<std::string> publish_download(const std::string& partial, const std::string& folder,
                                     const std::string& name);

// Removes a private folder made by make_partial_folder and whatever is left in it.
void remove_partial_folder(const std::string& partial_folder);

}  // namespace velomir::shell::files
