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
  auto fold = [](int c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; };
  if (length > 0 && a[0] != ' ' && b[0] != ' ') {
    // Without leading blanks both keys are compared from their first byte: bytes that are
    // equal as they stand need no folding, which keeps keys with long shared prefixes cheap.
    // Eight equal bytes are passed at once; equal ones holding a zero byte end both keys alike.
    int p = 0;
    for (; p + 8 <= length; p += 8) {
      uint64_t x, y;
      std::memcpy(&x, a + p, 8);
      std::memcpy(&y, b + p, 8);
      if (x != y) break;
      if (((x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL) != 0) return 0;
    }
    for (; p < length; ++p) {
      int x = a[p], y = b[p];
      if (x == y) {
        if (x == 0) return 0;
        continue;
      }
      x = fold(x);
      y = fold(y);
      if (x != y) return x - y;
    }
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
  KeyField key;
  if (!key_field_of(s, &key)) key.type = 0;
  return key_order(s, key);
}

KeyOrder key_order(const Session& s, const KeyField& key) {
  KeyOrder order;
  order.length = index_key_length(s);
  order.numeric = key.type == 'N';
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

namespace {

uint8_t* slot_data(Session& s, int slot) {
  long B = index_block_size(s);
  return s.areas.index_ram.data() + window_offset() + B + static_cast<long>(slot) * B;
}

void forget_slots(IndexState& ix, int W) {
  ix.slot_block.assign(static_cast<size_t>(std::max(W, 0)), 0);
  ix.slot_dirty.assign(ix.slot_block.size(), 0);
  ix.slot_used.assign(ix.slot_block.size(), 0);
  ix.block_slot.assign(MAX_BLOCK_ENTRIES + 2, 0);
  ix.use_clock = 0;
}

void touch(IndexState& ix, int slot) {
  ix.slot_used[static_cast<size_t>(slot)] = ++ix.use_clock;
}

// Slot `slot` now holds block b (0: nothing), unchanged.
void assign_slot(IndexState& ix, int slot, int b) {
  size_t i = static_cast<size_t>(slot);
  if (ix.slot_block[i] > 0) ix.block_slot[static_cast<size_t>(ix.slot_block[i])] = 0;
  ix.slot_block[i] = b;
  ix.slot_dirty[i] = 0;
  if (b > 0) ix.block_slot[static_cast<size_t>(b)] = slot + 1;
  touch(ix, slot);
}

int held_slot(const IndexState& ix, int b) {
  if (b < 1 || static_cast<size_t>(b) >= ix.block_slot.size()) return -1;
  return ix.block_slot[static_cast<size_t>(b)] - 1;
}

// Writes the block of a slot to the file (any block number the root can have).
int write_slot(Session& s, int slot) {
  IndexState& ix = s.index;
  int b = ix.slot_block[static_cast<size_t>(slot)];
  long B = index_block_size(s);
  if (!write_block(s, false, s.file.index_file_path, slot_data(s, slot), B,
                   INDEX_HEADER_SIZE + b * B)) {
    report_disk_error(s, 12, " Index blk save. ");
    return 0;
  }
  ix.slot_dirty[static_cast<size_t>(slot)] = 0;
  return 1;
}

// A slot for another block: an empty one, else the one used least recently, written first
// when it was changed. -1 after a failed write (reported).
int free_slot(Session& s) {
  IndexState& ix = s.index;
  int victim = -1;
  for (size_t i = 0; i < ix.slot_block.size(); ++i) {
    if (ix.slot_block[i] == 0) return static_cast<int>(i);
    if (victim < 0 || ix.slot_used[i] < ix.slot_used[static_cast<size_t>(victim)]) {
      victim = static_cast<int>(i);
    }
  }
  if (victim < 0) return -1;
  if (ix.slot_dirty[static_cast<size_t>(victim)] && !write_slot(s, victim)) return -1;
  assign_slot(ix, victim, 0);
  return victim;
}

}  // namespace

long place_index_window(Session& s) {
  IndexState& ix = s.index;
  long ram = index_ram_bytes(s);
  long B = index_block_size(s);
  int e = index_last_block(s);
  ix.index_window_blocks = B > 0 ? static_cast<int>((ram - INDEX_RAM_OVERHEAD) / B - 2) : 0;
  int W = std::max(ix.index_window_blocks, 0);
  long whole = INDEX_HEADER_SIZE + (e + 1) * B;
  int loaded = std::min(whole <= ram - 20 - B ? e : W, std::min(W, e));
  // The spare block of a split lies behind the whole window, 2 bytes apart.
  ix.split_offset = INDEX_HEADER_SIZE + (W + 1) * B + 2;
  // The first blocks lie in the first slots, as the load reads them in one piece.
  forget_slots(ix, W);
  for (int b = 1; b <= loaded; ++b) assign_slot(ix, b - 1, b);
  return INDEX_HEADER_SIZE + (loaded + 1) * B;
}

void drop_index_window(Session& s) {
  forget_slots(s.index, s.index.index_window_blocks);
}

uint8_t* window_block(Session& s, int b) {
  IndexState& ix = s.index;
  int slot = held_slot(ix, b);
  if (slot < 0 || slot >= static_cast<int>(ix.slot_block.size())) return nullptr;
  touch(ix, slot);
  return slot_data(s, slot);
}

int index_blocks_held(const Session& s) {
  return static_cast<int>(std::count_if(s.index.slot_block.begin(), s.index.slot_block.end(),
                                        [](int b) { return b > 0; }));
}

bool window_in_file_order(const Session& s) {
  const IndexState& ix = s.index;
  int e = index_last_block(s);
  if (e > static_cast<int>(ix.slot_block.size())) return false;
  for (int b = 1; b <= e; ++b) {
    if (ix.slot_block[static_cast<size_t>(b - 1)] != b) return false;
  }
  return true;
}

int store_index_block(Session& s, int b, const uint8_t* content) {
  IndexState& ix = s.index;
  long B = index_block_size(s);
  if (b < 1 || b > index_block_entries(s) || ix.slot_block.empty()) {
    report_disk_error(s, 10, " ");
    return 0;
  }
  int slot = held_slot(ix, b);
  if (slot < 0) {
    slot = free_slot(s);
    if (slot < 0) return 0;
    assign_slot(ix, slot, b);
  }
  uint8_t* held = slot_data(s, slot);
  if (held != content) std::memmove(held, content, static_cast<size_t>(B));
  ix.slot_dirty[static_cast<size_t>(slot)] = 1;
  touch(ix, slot);
  return 1;
}

int write_changed_blocks(Session& s) {
  IndexState& ix = s.index;
  int e = index_last_block(s);
  // In block order, so that the writes go through the file from front to back.
  std::vector<int> slots;
  for (size_t i = 0; i < ix.slot_block.size(); ++i) {
    if (ix.slot_block[i] > 0 && ix.slot_dirty[i]) slots.push_back(static_cast<int>(i));
  }
  std::sort(slots.begin(), slots.end(), [&](int a, int b) {
    return ix.slot_block[static_cast<size_t>(a)] < ix.slot_block[static_cast<size_t>(b)];
  });
  for (int slot : slots) {
    if (!write_slot(s, slot)) return 0;
  }
  // Blocks a deletion dropped behind the last one were written as they last were, as every
  // change of theirs is; they are no part of the index any more.
  for (size_t i = 0; i < ix.slot_block.size(); ++i) {
    if (ix.slot_block[i] > e) assign_slot(ix, static_cast<int>(i), 0);
  }
  return 1;
}

bool index_blocks_changed(const Session& s) {
  const IndexState& ix = s.index;
  for (size_t i = 0; i < ix.slot_block.size(); ++i) {
    if (ix.slot_block[i] > 0 && ix.slot_dirty[i]) return true;
  }
  return false;
}

int load_index(Session& s) {
  std::vector<uint8_t>& ram = s.areas.index_ram;
  // The disk's header is what this session now holds: no change of it is pending, unless the
  // mark on it is the one kept between two runs of the add task.
  const bool kept = s.index.mark_kept;
  s.index.mark_kept = false;
  s.index.walked_highest_record = -1;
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
  if (kept && index_current_mark_set(s)) {
    const std::string& name = s.file.file_name;
    ram[IH_CURRENT_MARK] = name.size() > 7 ? static_cast<uint8_t>(name[7]) : 0;
    s.index.marked_on_disk = true;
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
  IndexReport report = check_index_at_load(s, stored, -1);
  if (report.ok()) {
    s.index.walked_highest_record = report.highest_record;
  } else {
    index_found_damaged(s);
  }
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
  // A miss reads the one block asked for, into the slot used least recently.
  int slot = ix.index_window_blocks < 1 ? -1 : free_slot(s);
  if (slot < 0) {
    report_disk_error(s, 9, " Index read. ");
    return nullptr;
  }
  long B = index_block_size(s);
  uint8_t* window = slot_data(s, slot);
  std::fill(window, window + B, 0);
  if (!read_block(s, s.file.index_file_path, window, B, INDEX_HEADER_SIZE + b * B)) {
    report_disk_error(s, 9, " Index read. ");
    return nullptr;
  }
  assign_slot(ix, slot, b);
  return window;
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
