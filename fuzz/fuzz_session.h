// What the fuzz targets share: a bare session over a key script of space bars on a fresh
// temporary directory mounted as C:, with the buffers sized as the start-up sizes them, and
// the active file SALES.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "harness/session_setup.h"
#include "platform/key_script.h"
#include "platform/script_terminal.h"
#include "session.h"
#include "storage/file_names.h"

namespace vorn::fuzzing {

class FuzzSession {
 public:
  // `keys` answer the questions the target's code asks; a run that wants more stops.
  explicit FuzzSession(const std::string& keys = std::string(64, ' ')) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorn-fuzz-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) abort();
    dir_ = buf.data();
    std::string error;
    // By default enough space bars to acknowledge every message; a run that wants more stops
    // with PowerOff.
    auto items = parse_key_script(keys, &error);
    terminal_ = std::make_unique<ScriptTerminal>(std::move(*items), nullptr);
    session_ = std::make_unique<Session>(*terminal_);
    Session& s = *session_;
    configure_drives(s.dos, dir_, "", {}, &error);
    reset_screen(s);
    console_start(s);
    s.params.max_fields = 41;
    s.params.max_record_size = 1000;
    testing::size_buffers(s, 4000, 4000);
    testing::name_active_file(s, "SALES");
  }
  ~FuzzSession() {
    session_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  FuzzSession(const FuzzSession&) = delete;
  FuzzSession& operator=(const FuzzSession&) = delete;

  Session& s() { return *session_; }
  const std::string& dir() const { return dir_; }
  void write(const std::string& name, const uint8_t* data, size_t size) const {
    std::ofstream out(dir_ + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  void write(const std::string& name, const std::string& bytes) const {
    write(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }

 private:
  std::string dir_;
  std::unique_ptr<ScriptTerminal> terminal_;
  std::unique_ptr<Session> session_;
};

inline std::string le16(unsigned v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

// A sound form of SALES: the status word and one 12-byte text field on page 1 (records of 14).
inline std::string sales_form() {
  std::string f = std::string("SALES\0\0\0", 8) + le16(2) + le16(14) + le16(107) + le16(0);
  auto entry = [](unsigned page, const std::string& name, char type, unsigned size,
                  unsigned offset) {
    std::string e = le16(page) + name + std::string(14 - name.size(), '\0') + '\0' + type;
    return e + le16(5) + le16(5) + le16(12) + le16(5) + le16(size) + le16(offset);
  };
  f += entry(1, "", 'N', 2, 0) + entry(1, "NAME", 'A', 12, 2) + std::string(30, '\0');
  f += '\0';
  f += std::string("SALES", 5) + std::string(55, '\0') + std::string(120, '\0');
  return f;
}

// A sound record file of SALES with `count` records.
inline std::string sales_records(unsigned count) {
  std::string f = le16(14) + le16(count) + le16(0) + std::string(8, '\0');
  for (unsigned n = 1; n <= count; ++n) f += le16(0) + "RECORD" + std::string(6, '\0');
  return f;
}

}  // namespace vorn::fuzzing
