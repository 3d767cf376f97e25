#include "frame/pack.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/dialogue.h"
#include "console/picker.h"
#include "index/index_file.h"
#include "index/index_update.h"
#include "platform/keys.h"
#include "session.h"
#include "storage/coding.h"
#include "storage/disk_error.h"
#include "storage/file_names.h"
#include "storage/record_file.h"

namespace vorn {

namespace {

// The work buffer lies in index RAM behind the index header, with two bytes kept free at its
// end.
constexpr long kWorkOffset = INDEX_HEADER_SIZE;
constexpr long kWorkSlack = 2;
constexpr int kCopyChunk = 1 << 16;

std::string printf_text(const char* fmt, const std::string& a, const std::string& b = "") {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, a.c_str(), b.c_str());
  return buf;
}

std::string with_backslash(std::string dir) {
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  return dir;
}

// The current directory of every drive. The path dialogue enters the directory it was given;
// the data directory must stay the current one, because the record file and the index are
// named relative to it.
class CurrentDirs {
 public:
  explicit CurrentDirs(Dos& dos) : dos_(dos) {
    for (int d = 0; d < 26; ++d) dirs_[static_cast<size_t>(d)] = dos.current_dir(letter(d));
  }
  void restore() {
    for (int d = 0; d < 26; ++d) {
      const std::string& dir = dirs_[static_cast<size_t>(d)];
      if (!dir.empty() && dos_.current_dir(letter(d)) != dir) {
        dos_.change_dir(std::string(1, letter(d)) + ":" + dir);
      }
    }
  }

 private:
  static char letter(int d) { return static_cast<char>('A' + d); }
  Dos& dos_;
  std::array<std::string, 26> dirs_;
};

// The names of a pack, all with their drive and directory.
struct PackNames {
  std::string record_file;  // the active record file, in the data directory
  std::string backup;       // NAME.BAK beside it
  std::string target_dir;   // the chosen directory, ending in '\'
  std::string packed;       // NAME.PAC in the target directory
  std::string new_record;   // NAME.FIL in the target directory
};

PackNames pack_names(const Session& s, const std::string& target) {
  const ActiveFile& f = s.file;
  char drive = f.drive_prefix.size() >= 2 && f.drive_prefix[1] == ':' ? f.drive_prefix[0]
                                                                      : s.dos.current_drive();
  if (drive >= 'a' && drive <= 'z') drive = static_cast<char>(drive - 'a' + 'A');
  const std::string name = f.file_name.substr(0, 8);
  std::string data_dir = with_backslash(std::string(1, drive) + ":" + s.dos.current_dir(drive));
  PackNames n;
  n.record_file = data_dir + name + ".FIL";
  n.backup = data_dir + name + ".BAK";
  n.target_dir = with_backslash(target);
  n.packed = n.target_dir + name + ".PAC";
  n.new_record = n.target_dir + name + ".FIL";
  return n;
}

// A write of the packed file; a short one is a full disk.
bool write_packed(Session& s, int handle, const uint8_t* data, long length) {
  int written = s.dos.write(handle, data, static_cast<int>(length));
  if (written == length) return true;
  if (written >= 0) report_disk_error(s, 27, "No space on disk. ");
  return false;
}

// Reading walks forwards through the record window, whatever the last task left set.
class ForwardReading {
 public:
  explicit ForwardReading(ActiveFile& f)
      : f_(f), backwards_(f.read_backwards), single_(f.single_record_mode) {
    f.read_backwards = false;
    f.single_record_mode = false;
  }
  ~ForwardReading() {
    f_.read_backwards = backwards_;
    f_.single_record_mode = single_;
  }
  ForwardReading(const ForwardReading&) = delete;
  ForwardReading& operator=(const ForwardReading&) = delete;

 private:
  ActiveFile& f_;
  bool backwards_, single_;
};

// The work buffer borrows index RAM; the index it holds is given back as it was, so that the
// index layer can still save its header afterwards.
class BorrowedRam {
 public:
  BorrowedRam(std::vector<uint8_t>& ram, long offset, long length)
      : ram_(ram), offset_(offset), saved_(ram.begin() + offset, ram.begin() + offset + length) {}
  ~BorrowedRam() { std::copy(saved_.begin(), saved_.end(), ram_.begin() + offset_); }
  BorrowedRam(const BorrowedRam&) = delete;
  BorrowedRam& operator=(const BorrowedRam&) = delete;
  uint8_t* data() { return ram_.data() + offset_; }

 private:
  std::vector<uint8_t>& ram_;
  long offset_;
  std::vector<uint8_t> saved_;
};

// Copies the header and the live records of the active file into the packed file, `batch`
// records to a write, then writes the header again with the new count. 1 or 0 (told).
int copy_live_records(Session& s, int handle, int batch, int* kept) {
  ActiveFile& f = s.file;
  const long r = f.record_size;
  ForwardReading forward(f);
  BorrowedRam work(s.areas.index_ram, kWorkOffset, batch * r);
  uint8_t* buffer = work.data();
  std::fill(buffer, buffer + batch * r, uint8_t{0});

  const uint8_t* header = read_record(s, 0, false);
  if (header == nullptr) return 0;
  std::vector<uint8_t> new_header(header, header + r);
  int in_buffer = 0;
  // The header counts in the first batch; a full buffer is written at once, so that it never
  // holds more than `batch` records (a batch of one holds the header alone).
  auto append = [&](const uint8_t* record) {
    std::memcpy(buffer + in_buffer * r, record, static_cast<size_t>(r));
    if (++in_buffer < batch) return true;
    in_buffer = 0;
    return write_packed(s, handle, buffer, batch * r);
  };
  if (!append(header)) return 0;
  *kept = 0;
  for (int n = 1; n <= f.record_count; ++n) {
    const uint8_t* record = read_record(s, n, false);
    if (record == nullptr) {
      char text[64];
      std::snprintf(text, sizeof text, "Problem reading record %d. ", n);
      bottom_message(s, text);
      press_space(s);
      return 0;
    }
    if (get_u16(record) != 0) continue;
    ++*kept;
    if (!append(record)) return 0;
  }
  if (in_buffer > 0 && !write_packed(s, handle, buffer, in_buffer * r)) return 0;

  put_u16(new_header.data() + HEADER_RECORD_COUNT, static_cast<uint16_t>(*kept));
  put_u16(new_header.data() + HEADER_FIRST_DELETED, 0);
  if (s.dos.seek(handle, 0, 0) != 0) return report_disk_error(s, 28, "Bad lseek. ");
  return write_packed(s, handle, new_header.data(), r) ? 1 : 0;
}

// Creates the packed file, letting the user correct the cause and retry; -1 after Esc.
int create_packed_file(Session& s, const PackNames& names, const std::string& packing_line) {
  for (;;) {
    int handle = s.dos.create(names.packed);
    if (handle >= 0) {
      top_message(s, packing_line);
      clear_bottom_line(s);
      return handle;
    }
    top_message(s, printf_text("Can't create %s.  ", names.packed));
    bottom_message(s, "Correct if possible and press a key (Esc to exit).");
    int key = read_key(s);
    if (!s.console.key_extended && key == KEY_ESC) return -1;
  }
}

// Writes the packed file whole and flushes it to the disk. 1 or 0 (told).
int write_packed_file(Session& s, const PackNames& names, const std::string& packing_line,
                      int batch, int* kept) {
  DosFile packed(s.dos, create_packed_file(s, names, packing_line));
  if (!packed.ok()) return 0;
  bool ok = hold_record_file(s, true) && copy_live_records(s, packed.get(), batch, kept) &&
            s.dos.sync(packed.get());
  if (!packed.reset()) ok = false;
  if (!hold_record_file(s, false)) ok = false;
  return ok ? 1 : 0;
}

// The index's numbers name the old records: it is marked not current, and the mark is on the
// disk, before the packed file can take the record file's place.
bool index_marked(Session& s) {
  if (!index_active(s)) return true;
  mark_index_not_current(s);
  uint8_t header[INDEX_HEADER_SIZE] = {};
  return read_block(s, s.file.index_file_path, header, INDEX_HEADER_SIZE, 0) &&
         header[IH_CURRENT_MARK] == NOT_CURRENT_MARK;
}

// A copy of `from` under the name `to`, made whole beside it and then put in its place.
bool copy_file(Session& s, const std::string& from, const std::string& to) {
  DosFile source(s.dos, s.dos.open(from, 0));
  if (!source.ok()) return false;
  DosReplacement copy(s.dos, to);
  if (!copy.ok()) return false;
  std::vector<uint8_t> chunk(kCopyChunk);
  for (;;) {
    int got = s.dos.read(source.get(), chunk.data(), kCopyChunk);
    if (got < 0) return false;
    if (got == 0) break;
    if (s.dos.write(copy.get(), chunk.data(), got) != got) return false;
  }
  return copy.commit();
}

// The old record file becomes the backup as well, its own name never left empty: a second
// name where the disk allows it, else a copy. An older backup goes first.
bool make_backup(Session& s, const PackNames& names) {
  if (s.dos.exists(names.backup)) s.dos.remove(names.backup);
  if (s.dos.link(names.record_file, names.backup)) return true;
  return copy_file(s, names.record_file, names.backup);
}

// After the packing: the backup, then the packed file over the new record file's name in one
// step. False when a step failed; the record file's name then still holds the old file. Packed
// into another directory, the old record file leaves the data directory, which keeps its
// backup (the same file under the second name).
bool change_names(Session& s, const PackNames& names) {
  if (!index_marked(s) || !make_backup(s, names) ||
      !s.dos.replace(names.packed, names.new_record)) {
    return false;
  }
  if (s.dos.host_path(names.new_record) != s.dos.host_path(names.record_file)) {
    s.dos.remove(names.record_file);
  }
  return true;
}

void report_packed(Session& s, const PackNames& names, int kept, bool renamed) {
  if (!renamed) {
    top_message(s, printf_text("Packed file is %s. ", names.packed));
    bottom_message(s, printf_text("%s keeps the old records. ", names.record_file));
    press_space(s);
  }
  char text[200];
  std::snprintf(text, sizeof text, "%d records in %s (%d discarded). ", kept,
                (renamed ? names.new_record : names.packed).c_str(), s.file.record_count - kept);
  bottom_message(s, text);
  top_message(s, renamed ? "" : "Rename files. ");
  put_string(s, "Reload file and recreate all of its indexes. ");
}

}  // namespace

int pack_batch_records(const Session& s) {
  long r = s.file.record_size;
  if (r <= 0) return 0;
  long ram = std::min(static_cast<long>(s.params.index_ram_size),
                      static_cast<long>(s.areas.index_ram.size()));
  long bytes = ram - kWorkOffset - kWorkSlack;
  if (bytes < r) return 0;
  return static_cast<int>(bytes / r - 1);
}

int pack_file(Session& s) {
  ActiveFile& f = s.file;
  clear_top_line(s);
  if (f.first_deleted == 0) {
    put_string(s, "No deleted records indicated. ");
    press_space(s);
    return 0;
  }
  int batch = pack_batch_records(s);
  if (batch <= 0) {
    bottom_message(s, "Not enough index memeory for packing. ");
    press_space(s);
    return 0;
  }

  s.console.screen_title = " FILE PACKING  ";
  draw_frame(s);
  bottom_message(s, "Enter path to put packed file in (<Esc> to exit).");
  CurrentDirs dirs(s.dos);
  std::string drive, path;
  int chosen = choose_path(s, drive, path, 0);
  dirs.restore();
  if (!chosen) return 0;

  const PackNames names = pack_names(s, path);
  top_message(s, printf_text("Pack %s (Y/N) <Y>", names.record_file));
  int answer = ask_yes_no(s);
  if (answer == 'N' || answer == KEY_ESC) return 0;

  const std::string packing_line =
      printf_text("Packing %s to path %s...", names.record_file, names.target_dir);
  top_message(s, packing_line);
  clear_bottom_line(s);
  cursor_on(s);

  int kept = 0;
  bool ok = write_packed_file(s, names, packing_line, batch, &kept);
  if (ok) {
    report_packed(s, names, kept, change_names(s, names));
  } else {
    bottom_message(s, "File packing error; reload file. ");
  }
  press_space(s);

  // The old numbers are gone: the file must be loaded again and its indexes made anew.
  clear_file_names(s);
  f.header_changed = false;
  f.read_error_count = 0;
  s.menu.menu_sub_item = 1;
  s.menu.menu_drawn = false;
  return ok ? 1 : 0;
}

}  // namespace vorn
