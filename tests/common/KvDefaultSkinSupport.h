// The build's default skin in a test's install folder, as the install tree
// has it: the skin folder, the default skin items ("Data"), the default art
// and the small-icon list, linked from the build's data folder.
#pragma once

#include <filesystem>
#include <string>

namespace kvtest {

// Both folders end in "/".
void LinkDefaultSkin(const std::string& dataFolder, const std::string& installFolder);

}  // namespace kvtest
