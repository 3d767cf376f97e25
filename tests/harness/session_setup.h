// Setting up a bare session the way start-up leaves it, for tests, fuzz targets and benchmarks
// that call a layer directly: the buffers sized from the parameters, and an active file's names.
#pragma once

#include <string>

#include "session.h"
#include "storage/file_names.h"

namespace vorn::testing {

// The buffers of start-up, sized from `max_fields` and `max_record_size`, with the given file
// RAM and index RAM (which also become the parameters' values).
inline void size_buffers(Session& s, int file_ram_size, int index_ram_size) {
  Params& p = s.params;
  p.file_ram_size = file_ram_size;
  p.index_ram_size = index_ram_size;
  MemoryAreas& a = s.areas;
  size_t fields = static_cast<size_t>(p.max_fields);
  a.field_flags.assign(fields * 2 + 4, 0);
  a.edit_buffer.assign(1600, 0);
  a.record_buffer.assign(static_cast<size_t>(p.max_record_size) + 2, 0);
  a.overlay_buffer.assign(1640, 0);
  a.form_buffer.assign((fields + 1) * 30 + 64 + fields * 60, 0);
  a.file_ram.assign(static_cast<size_t>(file_ram_size), 0);
  a.index_ram.assign(static_cast<size_t>(index_ram_size), 0);
}

// `name` on C: as the file, form and index names, with the paths built from them.
inline void name_active_file(Session& s, const std::string& name) {
  s.file.drive_prefix = "C:";
  s.file.file_name = s.file.form_name = s.file.index_name = name;
  build_file_paths(s);
}

}  // namespace vorn::testing
