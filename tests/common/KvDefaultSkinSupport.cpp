// The default skin's links of KvDefaultSkinSupport.h.
#include "common/KvDefaultSkinSupport.h"

namespace kvtest {

// Makes the two parent folders first, then symlinks into them, so the install folder shows the
// data folder's own files and not copies. Names are joined by plain concatenation. A link that
// already exists makes create_symlink throw.
void LinkDefaultSkin(const std::string& dataFolder, const std::string& installFolder)
{
    namespace fs = std::filesystem;
    fs::create_directories(installFolder + "Skins/Standard View");
    fs::create_directories(installFolder + "Default Resources/English");
    fs::create_symlink(dataFolder + "Skins/Standard View/Quorvane", installFolder + "Skins/Standard View/Quorvane");
    fs::create_symlink(dataFolder + "Data", installFolder + "Data");
    fs::create_symlink(dataFolder + "Default Art", installFolder + "Default Art");
    fs::create_symlink(dataFolder + "Default Resources/English/Images.xml",
                       installFolder + "Default Resources/English/Images.xml");
}

}  // namespace kvtest
