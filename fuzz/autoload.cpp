// The autoload file over arbitrary bytes, on a drive that holds the sound data file SALES in
// C:\DATA: the names are taken and the file loaded, or the file is refused. A message that
// waits for a key ends the run (no keys are typed).
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "frame/startup.h"
#include "platform/script_terminal.h"
#include "session.h"

namespace {

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorn-def-XXXXXX").string();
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
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path_ + "/" + name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string le16(unsigned v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

// SALES: a form of one 10-byte text field and a record file of two 14-byte records.
void write_sales(const ScratchDir& dir) {
  std::string form = std::string("SALES\0\0\0", 8) + le16(2) + le16(14) + le16(107) + le16(0);
  auto entry = [](unsigned page, const std::string& name, char type, unsigned size,
                  unsigned offset) {
    std::string e = le16(page) + name + std::string(14 - name.size(), '\0') + '\0' + type;
    return e + le16(5) + le16(5) + le16(12) + le16(5) + le16(size) + le16(offset);
  };
  form += entry(1, "", 'N', 2, 0) + entry(1, "NAME", 'A', 10, 2) + std::string(30, '\0');
  form += '\0' + std::string("SALES", 5) + std::string(175, '\0');
  std::string records = le16(14) + le16(2) + le16(0) + std::string(8, '\0');
  for (int n = 0; n < 2; ++n) records += le16(0) + std::string("ITEM\0\0\0\0\0\0\0\0", 12);
  std::filesystem::create_directory(dir.path() + "/DATA");
  dir.write("DATA/SALES.SCN", form);
  dir.write("DATA/SALES.FIL", records);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorn;
  ScratchDir dir;
  write_sales(dir);
  dir.write("file.def", std::string(reinterpret_cast<const char*>(data), size));
  ScriptTerminal terminal({}, nullptr);
  Session s(terminal);
  std::string error;
  if (!configure_drives(s.dos, dir.path(), "", {}, &error)) abort();
  reset_screen(s);
  console_start(s);
  s.startup.memory_reserve = 5000;
  s.startup.startup_dir = "C:\\";
  s.startup.data_path = "C:\\";
  s.file.drive_prefix = "C:";
  if (allocate_buffers(s) != AllocResult::Ok) abort();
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
