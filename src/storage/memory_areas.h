// The buffers divided out of free memory at start-up. They live until the program ends;
// loading another file only refills them.
#pragma once

#include <cstdint>
#include <vector>

namespace vorn {

struct MemoryAreas {
  std::vector<uint8_t> field_flags;
  std::vector<uint8_t> edit_buffer;
  std::vector<uint8_t> record_buffer;
  std::vector<uint8_t> overlay_buffer;
  std::vector<uint8_t> form_buffer;
  std::vector<uint8_t> file_ram;
  std::vector<uint8_t> index_ram;
  std::vector<uint16_t> record_table;
  std::vector<uint8_t> form_report_buffer;
  int form_report_usable = 0;  // 5494 when the form report buffer exists, else 0
};

}  // namespace vorn
