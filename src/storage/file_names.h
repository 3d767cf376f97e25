// File naming: the paths of a file's companion files, built from the drive prefix and the
// three base names, and the emptying of the active file.
#pragma once

#include <string>

namespace vorn {

struct Session;

// "%.2s%.8s%.4s" of the drive prefix, a base name and an extension.
std::string file_path(const std::string& drive_prefix, const std::string& base,
                      const std::string& extension);
// "%.2s%.8s%.3s%c": the overlay file of form page `page` (1-9), ".ov" and the page digit.
std::string overlay_path(const std::string& drive_prefix, const std::string& form_name, int page);

void build_file_paths(Session& s);
// Empties the three base names and the four paths.
void clear_file_names(Session& s);
// Zero-fills the form buffer (help texts included), the index RAM and the file RAM, then
// empties the names.
void clear_active_file(Session& s);

}  // namespace vorn
