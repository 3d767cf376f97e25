// File naming: the paths of a file's companion files, built from the drive prefix and the
// three base names.
#pragma once

#include <string>

namespace vorn {

struct Session;

// "%.2s%.8s%.4s" of the drive prefix, a base name and an extension.
std::string file_path(const std::string& drive_prefix, const std::string& base,
                      const std::string& extension);
void build_file_paths(Session& s);
void clear_file_names(Session& s);

}  // namespace vorn
