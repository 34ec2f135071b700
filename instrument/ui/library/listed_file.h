#pragma once

// Whether a file belongs to what the kit menu or the preset menu lists from the user's folders.
// Paths are compared as the file system resolves them: links, "." and ".." make no difference.

#include <filesystem>
#include <vector>

namespace dobrix::folders {

// Whether `file` lies below one of the folders, at any depth.
bool lies_below(const std::vector<std::filesystem::path>& folders,
                const std::filesystem::path& file);

// Whether the two paths lead to one file; false when either leads nowhere.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace dobrix::folders
