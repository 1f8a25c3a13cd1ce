#pragma once
// File steps of the update folder that must survive a crash or refuse a
// link: syncing files and folders, making parents without following links.
#include <string>
#include <string_view>

namespace hall {
class UpdateFolder;
}

namespace hall::updfiles {

// fsync of a folder, so the names made or removed in it are on disk.
bool syncDir(const std::string& dir);
// The parent folder of a path ("a/b/c" -> "a/b/").
std::string parentOf(const std::string& path);
// Creates the missing folders above full (a path below the update folder),
// refusing any link on the way.
[[nodiscard]] bool makeParents(const UpdateFolder& folder, const std::string& full);
// Deletes a file or tree; links are removed, never followed.
void removeTree(const std::string& path);
// Deletes a file or tree strictly below the update folder, refusing a name
// that leaves it or has a link on its way; a link at the name itself goes as
// a link. True when nothing is left there.
[[nodiscard]] bool removeBelow(const UpdateFolder& folder, const std::string& full);
bool exists(const std::string& path);  // lstat: links count as present

}  // namespace hall::updfiles
