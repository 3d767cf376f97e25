// The parameter file reader over arbitrary bytes: the file is accepted or refused with its
// message, never read past. A message that waits for a key ends the run (no keys are typed).
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "frame/parameters.h"
#include "platform/script_terminal.h"
#include "session.h"

namespace {

// A temporary directory for one input, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorn-par-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) abort();
    path_ = buf.data();
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorn;
  ScratchDir dir;
  {
    std::ofstream out(dir.path() + "/default.par", std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ScriptTerminal terminal({}, nullptr);
  Session s(terminal);
  std::string error;
  if (!configure_drives(s.dos, dir.path(), "", {}, &error)) abort();
  reset_screen(s);
  console_start(s);
  s.startup.parameter_file_name = "default.par";
  try {
    read_parameters(s);
  } catch (const PowerOff&) {
    return 0;
  }
  // Whatever was accepted lies within the limits the buffers are sized from.
  const Params& p = s.params;
  if (p.max_fields < 2 || p.max_fields > MAX_HELD_FIELDS) abort();
  if (p.max_records < 1 || p.max_records > MAX_RECORDS_LIMIT) abort();
  if (p.max_record_size < 2 || p.max_record_size > MAX_RECORD_SIZE_LIMIT) abort();
  if (p.max_record_size % 2 != 0) abort();
  if (p.table_size < 0 || p.table_size > MAX_TABLE_SIZE) abort();
  if (s.startup.valid_drives.size() > 6) abort();
  return 0;
}
