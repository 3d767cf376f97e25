#include "storage/file_names.h"

#include "session.h"

namespace vorn {

std::string file_path(const std::string& drive_prefix, const std::string& base,
                      const std::string& extension) {
  return drive_prefix.substr(0, 2) + base.substr(0, 8) + extension.substr(0, 4);
}

void build_file_paths(Session& s) {
  ActiveFile& f = s.file;
  f.record_file_path = file_path(f.drive_prefix, f.file_name, ".fil");
  f.index_file_path = file_path(f.drive_prefix, f.index_name, ".ndx");
  f.form_file_path = file_path(f.drive_prefix, f.form_name, ".scn");
  f.overlay_file_path = file_path(f.drive_prefix, f.form_name, ".ov1");
}

void clear_file_names(Session& s) {
  ActiveFile& f = s.file;
  f.file_name.clear();
  f.form_name.clear();
  f.index_name.clear();
  f.record_file_path.clear();
  f.index_file_path.clear();
  f.form_file_path.clear();
  f.overlay_file_path.clear();
}

}  // namespace vorn
