// The write paths over a damaged file: a record file and an index from the input are loaded,
// then records are added and deleted over them and tasks ended, as the add and browse tasks do,
// with the checks of `vorn --check` after each step. Nothing may crash or read outside its
// buffers; a record file that was sound stays sound, and an index that was exact stays exact
// or is marked not current.
//
// Input: a 16-bit length and that many bytes of SALES.FIL, a 16-bit length and that many bytes
// of SALES.NDX, then the steps, one byte each (and the bytes they take).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_session.h"
#include "index/index_check.h"
#include "index/index_hooks.h"
#include "index/index_update.h"
#include "storage/active_file.h"
#include "storage/coding.h"
#include "storage/record_check.h"
#include "storage/record_file.h"

namespace {

using namespace vorn;

struct Input {
  const uint8_t* p;
  size_t left;
  size_t take_length() {
    if (left < 2) return 0;
    size_t n = static_cast<size_t>(p[0] | p[1] << 8);
    p += 2;
    left -= 2;
    return n < left ? n : left;
  }
  std::string take(size_t n) {
    std::string out(reinterpret_cast<const char*>(p), n);
    p += n;
    left -= n;
    return out;
  }
  int next() {
    if (left == 0) return -1;
    --left;
    return *p++;
  }
};

struct Soundness {
  bool records = false;
  bool index = false;  // current and exact
};

Soundness check(Session& s) {
  Soundness now;
  now.records = check_record_file(s).ok();
  now.index = index_is_current(s) && check_index(s, true).ok();
  return now;
}

// A record of the form of SALES (NAME, 12 bytes at 2) with a name from the input.
std::vector<uint8_t> new_record(Session& s, Input& in) {
  std::vector<uint8_t> record(static_cast<size_t>(s.file.record_size), 0);
  int length = in.next() % 6;
  for (int i = 0; i < length && 2 + i < s.file.record_size && 2 + i < 14; ++i) {
    int c = in.next();
    record[static_cast<size_t>(2 + i)] = static_cast<uint8_t>('A' + (c < 0 ? 0 : c % 26));
  }
  return record;
}

// The add task's store: the record, the header that counts it, the key.
void add(Session& s, Input& in) {
  if (s.file.record_count >= MAX_RECORD_LIMIT) return;
  std::vector<uint8_t> record = new_record(s, in);
  int n = s.file.record_count + 1;
  if (!write_record(s, n, record.data())) return;
  s.file.record_count = n;
  put_header_fields(s);
  if (!write_record(s, 0, s.areas.file_ram.data())) return;
  s.file.header_changed = true;
  if (index_is_current(s) && !index_insert(s, n, record.data())) mark_index_not_current(s);
}

// The browse task's delete of a live record.
void remove(Session& s, Input& in) {
  if (s.file.record_count < 1) return;
  int n = in.next();
  n = (n < 0 ? 0 : n) % s.file.record_count + 1;
  // The record in the window itself, as the browse task deletes it, so that the window keeps
  // what the file holds.
  uint8_t* r = read_record(s, n, true);
  if (r == nullptr || get_u16(r) != 0) return;
  delete_record(s, n, r);
}

// The main loop after a task: the index brought up to date, the file let go and loaded again.
bool end_task(Session& s) {
  after_task_index_update(s);
  hold_record_file(s, false);
  return load_active_file(s) != 0;
}

}  // namespace

// The steps flush files to the disk as the program does; in memory that costs nothing, so the
// sessions' directories go there when the machine has such a place.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (access("/dev/shm", W_OK) == 0) setenv("TMPDIR", "/dev/shm", 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::FuzzSession fuzz;
  Session& s = fuzz.s();
  Input in{data, size};
  fuzz.write("SALES.SCN", fuzzing::sales_form());
  fuzz.write("SALES.FIL", in.take(in.take_length()));
  std::string ndx = in.take(in.take_length());
  if (!ndx.empty()) fuzz.write("SALES.NDX", ndx);
  try {
    if (!load_active_file(s)) return 0;
    Soundness was = check(s);
    for (int step = 0; step < 64; ++step) {
      int op = in.next();
      if (op < 0) break;
      switch (op % 3) {
        case 0:
          add(s, in);
          break;
        case 1:
          remove(s, in);
          break;
        default:
          if (!end_task(s)) return 0;
          break;
      }
      Soundness now = check(s);
      if (was.records && !now.records) abort();
      // An exact index stays exact, or says that it is not current.
      if (was.index && !now.index && index_is_current(s)) abort();
      was = now;
    }
    if (!end_task(s)) return 0;
    Soundness last = check(s);
    if (was.index && !last.index && index_is_current(s)) abort();
  } catch (const PowerOff&) {
  }
  return 0;
}
