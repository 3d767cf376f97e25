#include "index/index_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "console/console.h"
#include "console/dialogue.h"
#include "index/compare.h"
#include "index/index_check.h"
#include "session.h"
#include "storage/coding.h"
#include "storage/disk_error.h"
#include "storage/form_file.h"
#include "storage/record_file.h"

namespace vorn {

namespace {

int header_u16(const Session& s, int offset) {
  if (s.areas.index_ram.size() < INDEX_HEADER_SIZE) return 0;
  return get_u16(s.areas.index_ram.data() + offset);
}

void set_header_u16(Session& s, int offset, int value) {
  if (s.areas.index_ram.size() < INDEX_HEADER_SIZE) return;
  put_u16(s.areas.index_ram.data() + offset, static_cast<uint16_t>(value));
}

long window_offset() {
  return INDEX_HEADER_SIZE;
}

// The header as read from a file must describe blocks that this file's form can fill; the
// sizes are checked before anything is computed from them.
bool header_fits_file(const Session& s) {
  int n = index_block_entries(s);
  if (n < MIN_BLOCK_ENTRIES || n > MAX_BLOCK_ENTRIES || n % 2 != 0) return false;
  if (index_last_block(s) > n) return false;
  KeyField key;
  return key_field_of(s, &key);
}

// The root's used entries (0 to e - 1) name each data block once: an index whose root does not
// is no index of this layout at all. An empty index may have its only root entry still
// without a block. (Keys out of order are damage the load check reports.)
bool root_fits_header(const Session& s) {
  int e = index_last_block(s);
  int k = index_key_length(s);
  int es = k + 2;
  const uint8_t* root = index_root(s);
  std::vector<bool> seen(static_cast<size_t>(e) + 1, false);
  for (int i = 0; i < e; ++i) {
    const uint8_t* entry = entry_at(root, i, es);
    int blk = entry_record(entry, k);
    if (blk == 0) {
      if (e == 1 && index_key_count(s) == 0) continue;
      return false;
    }
    if (blk > e || seen[static_cast<size_t>(blk)]) return false;
    seen[static_cast<size_t>(blk)] = true;
  }
  return true;
}

// The load failed: the file goes on without an index.
int fail_load(Session& s) {
  reset_index_header(s);
  drop_index_window(s);
  s.file.index_name.clear();
  return 0;
}

}  // namespace

int index_key_field(const Session& s) {
  return header_u16(s, IH_KEY_FIELD);
}
int index_key_length(const Session& s) {
  return header_u16(s, IH_KEY_LENGTH);
}
int index_block_entries(const Session& s) {
  return header_u16(s, IH_BLOCK_ENTRIES);
}
int index_last_block(const Session& s) {
  return header_u16(s, IH_LAST_BLOCK);
}
int index_key_count(const Session& s) {
  return header_u16(s, IH_KEY_COUNT);
}
void set_index_last_block(Session& s, int e) {
  set_header_u16(s, IH_LAST_BLOCK, e);
}
void set_index_key_count(Session& s, int count) {
  set_header_u16(s, IH_KEY_COUNT, count);
}

void reset_index_header(Session& s) {
  if (s.areas.index_ram.size() < INDEX_HEADER_SIZE) return;
  std::fill_n(s.areas.index_ram.begin(), INDEX_HEADER_SIZE, 0);
  set_header_u16(s, IH_BLOCK_ENTRIES, MIN_BLOCK_ENTRIES);
}

long index_ram_bytes(const Session& s) {
  return std::min<long>(s.params.index_ram_size, static_cast<long>(s.areas.index_ram.size()));
}

int index_entry_size(const Session& s) {
  return index_key_length(s) + 2;
}

long index_block_size(const Session& s) {
  return static_cast<long>(index_block_entries(s)) * index_entry_size(s);
}

uint8_t* index_root(Session& s) {
  return s.areas.index_ram.data() + INDEX_HEADER_SIZE;
}
const uint8_t* index_root(const Session& s) {
  return s.areas.index_ram.data() + INDEX_HEADER_SIZE;
}
uint8_t* index_split_buffer(Session& s) {
  return s.areas.index_ram.data() + s.index.split_offset;
}

int entry_record(const uint8_t* entry, int key_length) {
  return get_u16(entry + key_length);
}
void set_entry_record(uint8_t* entry, int key_length, int record_number) {
  put_u16(entry + key_length, static_cast<uint16_t>(record_number));
}

bool key_field_of(const Session& s, KeyField* out) {
  int field = index_key_field(s);
  int k = index_key_length(s);
  if (field < 1 || field >= field_count(s)) return false;
  FieldDef def = field_def(s, field);
  KeyField key{field, static_cast<char>(def.type), def.size, def.offset, k};
  if (def.size < 1 || def.offset < 0) return false;
  if (key.type == 'A') {
    if (k < 1 || k > def.size) return false;
  } else if (key.type == 'N') {
    if (k != NUMERIC_KEY_LENGTH) return false;
  } else {
    return false;
  }
  *out = key;
  return true;
}

int KeyOrder::operator()(const uint8_t* a, const uint8_t* b) const {
  if (numeric) {
    float x = get_f32(a), y = get_f32(b);
    if (x < y) return -1;
    if (x > y) return 1;
    return 0;
  }
  int i = 0, j = 0;
  while (i < length && a[i] == ' ') ++i;
  while (j < length && b[j] == ' ') ++j;
  for (;; ++i, ++j) {
    int x = i < length ? a[i] : 0;
    int y = j < length ? b[j] : 0;
    if (x >= 'a' && x <= 'z') x -= 'a' - 'A';
    if (y >= 'a' && y <= 'z') y -= 'a' - 'A';
    if (x != y) return x - y;
    if (x == 0) return 0;
  }
}

KeyOrder key_order(const Session& s) {
  KeyOrder order;
  order.length = index_key_length(s);
  KeyField key;
  order.numeric = key_field_of(s, &key) && key.type == 'N';
  return order;
}

int compare_keys(const Session& s, const uint8_t* a, const uint8_t* b) {
  return key_order(s)(a, b);
}

void make_key(const KeyField& field, const uint8_t* record, uint8_t* key) {
  const uint8_t* value = record + field.offset;
  if (field.type == 'N') {
    put_f32(key, static_cast<float>(text_to_number(value, field.size)));
    return;
  }
  // A text key holds the value from its first character that is not a blank: the comparison
  // skips leading blanks, so a key that kept them would sort apart from its value when they
  // take up some of its k characters.
  int blanks = 0;
  while (blanks < field.size && value[blanks] == ' ') ++blanks;
  const int kept = std::min(field.length, field.size - blanks);
  std::memset(key, 0, static_cast<size_t>(field.length));
  std::memcpy(key, value + blanks, static_cast<size_t>(std::max(kept, 0)));
  if (key[0] == 0) key[0] = ' ';
}

void show_improper_index(Session& s) {
  clear_bottom_line(s);
  put_string(s, "Improper index.");
  beep(s);
  press_space(s);
}

long place_index_window(Session& s) {
  IndexState& ix = s.index;
  long ram = index_ram_bytes(s);
  long B = index_block_size(s);
  int e = index_last_block(s);
  ix.index_window_blocks = B > 0 ? static_cast<int>((ram - INDEX_RAM_OVERHEAD) / B - 2) : 0;
  int W = std::max(ix.index_window_blocks, 0);
  ix.index_window_first = 1;
  long whole = INDEX_HEADER_SIZE + (e + 1) * B;
  ix.index_window_last = whole <= ram - 20 - B ? e : std::min(W, e);
  // The spare block of a split lies behind the whole window, 2 bytes apart.
  ix.split_offset = INDEX_HEADER_SIZE + (W + 1) * B + 2;
  return INDEX_HEADER_SIZE + (ix.index_window_last + 1) * B;
}

void drop_index_window(Session& s) {
  s.index.index_window_first = 1;
  s.index.index_window_last = 0;
}

uint8_t* window_block(Session& s, int b) {
  const IndexState& ix = s.index;
  if (b < ix.index_window_first || b > ix.index_window_last) return nullptr;
  long B = index_block_size(s);
  return s.areas.index_ram.data() + window_offset() + B + (b - ix.index_window_first) * B;
}

int refresh_index_window(Session& s) {
  long load = place_index_window(s);
  long B = index_block_size(s);
  long first = INDEX_HEADER_SIZE + B;
  if (load <= first) return 1;
  uint8_t* ram = s.areas.index_ram.data();
  std::fill(ram + first, ram + load, 0);
  if (!read_block(s, s.file.index_file_path, ram + first, load - first, first)) {
    drop_index_window(s);
    return 0;
  }
  return 1;
}

int load_index(Session& s) {
  std::vector<uint8_t>& ram = s.areas.index_ram;
  // The disk's header is what this session now holds: no change of it is pending.
  s.index.marked_on_disk = false;
  s.index.mark_unsaved = false;
  if (s.file.index_name.empty() || ram.size() < INDEX_HEADER_SIZE) return fail_load(s);
  std::fill_n(ram.begin(), INDEX_HEADER_SIZE, 0);
  if (!read_block(s, s.file.index_file_path, ram.data(), INDEX_HEADER_SIZE, 0)) {
    beep(s);
    return fail_load(s);
  }
  std::string owner(reinterpret_cast<const char*>(ram.data()),
                    strnlen(reinterpret_cast<const char*>(ram.data()), 8));
  if (compare_nocase(owner, s.file.file_name, 7) != 0 || !header_fits_file(s)) {
    show_improper_index(s);
    return fail_load(s);
  }
  long B = index_block_size(s);
  if ((index_ram_bytes(s) - INDEX_RAM_OVERHEAD) / B < 3) {
    report_disk_error(s, 57, "Index RAM too small.");
    return fail_load(s);
  }
  long load = place_index_window(s);
  std::fill(ram.begin() + INDEX_HEADER_SIZE, ram.begin() + load, 0);
  // A file cut short is read as far as it goes (the rest stays zero) and then found short.
  long stored = s.dos.file_size(s.file.index_file_path);
  long readable = std::min(load, stored) - INDEX_HEADER_SIZE;
  if (readable <= 0 || !read_block(s, s.file.index_file_path, ram.data() + INDEX_HEADER_SIZE,
                                   readable, INDEX_HEADER_SIZE)) {
    return fail_load(s);
  }
  // An index marked not current is only walked, within its own bounds, until it is rebuilt:
  // a root that a change cut off half-way may name one block more or fewer than the header.
  if (index_current_mark_set(s)) return 1;
  if (!root_fits_header(s)) {
    show_improper_index(s);
    return fail_load(s);
  }
  // Damage that would make the index answer wrongly freezes it until it is rebuilt.
  if (!index_sound_at_load(s, stored, -1)) index_found_damaged(s);
  return 1;
}

uint8_t* get_index_block(Session& s, int b) {
  int e = index_last_block(s);
  if (b < 1 || b > e) {
    report_disk_error(s, 7, " Index blk too big. ");
    return nullptr;
  }
  if (uint8_t* held = window_block(s, b)) return held;
  IndexState& ix = s.index;
  int W = ix.index_window_blocks;
  if (W < 1) {
    report_disk_error(s, 9, " Index read. ");
    return nullptr;
  }
  int first = b, last = b + W - 1;
  if (last > e) {
    last = e;
    first = e - W + 1;
  }
  if (first < 1) first = 1;
  long B = index_block_size(s);
  uint8_t* window = s.areas.index_ram.data() + window_offset() + B;
  long length = (last - first + 1) * B;
  std::fill(window, window + length, 0);
  if (!read_block(s, s.file.index_file_path, window, length, INDEX_HEADER_SIZE + first * B)) {
    drop_index_window(s);
    report_disk_error(s, 9, " Index read. ");
    return nullptr;
  }
  ix.index_window_first = first;
  ix.index_window_last = last;
  return window_block(s, b);
}

int save_index_block(Session& s, const uint8_t* block, int b) {
  if (b > index_last_block(s) + 1 || b < 0) {
    report_disk_error(s, 10, " ");
    return 0;
  }
  long B = index_block_size(s);
  if (!write_block(s, false, s.file.index_file_path, block, B, INDEX_HEADER_SIZE + b * B)) {
    report_disk_error(s, 12, " Index blk save. ");
    return 0;
  }
  return 1;
}

int save_index_header(Session& s) {
  uint8_t header[INDEX_HEADER_SIZE];
  std::copy_n(s.areas.index_ram.data(), INDEX_HEADER_SIZE, header);
  // While a task's changes are on the disk only in part, the disk keeps the mark.
  if (s.index.marked_on_disk) header[IH_CURRENT_MARK] = NOT_CURRENT_MARK;
  if (!write_block(s, false, s.file.index_file_path, header, INDEX_HEADER_SIZE, 0)) {
    report_disk_error(s, 16, " Index hdr save. ");
    return 0;
  }
  return 1;
}

bool index_current_mark_set(const Session& s) {
  return s.areas.index_ram.size() >= INDEX_HEADER_SIZE &&
         s.areas.index_ram[IH_CURRENT_MARK] == NOT_CURRENT_MARK;
}

void index_found_damaged(Session& s) {
  s.areas.index_ram[IH_CURRENT_MARK] = NOT_CURRENT_MARK;
  if (!s.file.inspect_only && save_index_header(s)) s.dos.sync_file(s.file.index_file_path);
  clear_bottom_line(s);
  put_string(s, INDEX_DAMAGED);
  beep(s);
  press_space(s);
}

int write_index_file(Session& s) {
  int e = index_last_block(s);
  long length = INDEX_HEADER_SIZE + (e + 1) * index_block_size(s);
  int ok = length <= static_cast<long>(s.areas.index_ram.size()) &&
           write_block(s, true, s.file.index_file_path, s.areas.index_ram.data(), length, 0);
  if (!ok && e != 0) {
    set_index_key_count(s, 0);
    set_index_last_block(s, 0);
  }
  return ok;
}

}  // namespace vorn
