// The autoload file over arbitrary bytes, on a drive that holds the sound data file SALES in
// C:\DATA: the names are taken and the file loaded, or the file is refused.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "frame/startup.h"
#include "fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorn;
  fuzzing::FuzzSession fuzz;
  std::filesystem::create_directory(fuzz.dir() + "/DATA");
  fuzz.write("DATA/SALES.SCN", fuzzing::sales_form());
  fuzz.write("DATA/SALES.FIL", fuzzing::sales_records(2));
  fuzz.write("file.def", data, size);
  Session& s = fuzz.s();
  clear_file_names(s);
  s.startup.memory_reserve = 5000;
  s.startup.startup_dir = "C:\\";
  s.startup.data_path = "C:\\";
  try {
    autoload(s);
  } catch (const PowerOff&) {
    return 0;
  }
  // A name taken is a base name; a refused file leaves the drive prefix as it was.
  if (s.file.file_name.size() > 8 || s.file.form_name.size() > 8) abort();
  if (s.file.drive_prefix.size() != 2) abort();
  if (s.startup.data_path.size() > 50) abort();
  return 0;
}
