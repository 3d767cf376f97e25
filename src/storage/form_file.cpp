#include "storage/form_file.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "console/console.h"
#include "console/dialogue.h"
#include "platform/keys.h"
#include "session.h"
#include "storage/coding.h"
#include "storage/disk_error.h"
#include "storage/file_lock.h"
#include "storage/overlay.h"
#include "storage/record_file.h"

namespace vorn {

namespace {

long buffer_size(const Session& s) {
  return static_cast<long>(s.areas.form_buffer.size());
}

long full_area_size(const Session& s) {
  return (static_cast<long>(std::max(s.params.max_fields, 0)) + 1) * FIELD_DEF_SIZE +
         FORM_HEADER_SIZE + FORM_SPARE_BYTES;
}

// Bytes of the field table and header of a form of F fields, as stored.
long table_bytes(long f) {
  return FORM_HEADER_SIZE + (f + 1) * FIELD_DEF_SIZE;
}

std::string text_of(const uint8_t* p, int max) {
  int n = 0;
  while (n < max && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
}

int upper(int c) {
  return c >= 'a' && c <= 'z' ? c - 32 : c;
}

// Makes every text of the freshly read buffer end inside its own bytes, whatever the file held,
// so that no reader runs from one entry into the next or off the buffer.
void terminate_texts(Session& s) {
  for (int n = 0; uint8_t* e = field_entry(s, n); ++n) e[FD_NAME + FIELD_NAME_LENGTH] = 0;
  for (int n = 0; n < help_table_entries(s); ++n) help_text_buffer(s, n)[HELP_TEXT_SIZE - 1] = 0;
}

// Counts the calculated fields and finds the highest page among fields 1 to F - 1.
void count_fields(Session& s) {
  ActiveFile& f = s.file;
  f.calc_field_count = 0;
  f.page_count = 0;
  for (int n = 1; n < f.field_count && field_entry(s, n) != nullptr; ++n) {
    FieldDef d = field_def(s, n);
    if (d.type == 'C') ++f.calc_field_count;
    f.page_count = std::max(f.page_count, d.page);
  }
}

// Tries the overlay of every page of the form; pages above 9 have none.
void find_overlays(Session& s) {
  ActiveFile& f = s.file;
  f.overlay_state.fill(OVERLAY_UNTRIED);
  int last = std::min(f.page_count, MAX_OVERLAY_PAGE + 1);
  for (int p = 1; p <= last; ++p) {
    int found = load_overlay(s, p);
    if (p <= MAX_OVERLAY_PAGE)
      f.overlay_state[static_cast<size_t>(p)] = found ? OVERLAY_EXISTS : OVERLAY_MISSING;
  }
  f.current_overlay = 0;
  load_overlay(s, 1);
}

// Reads the form file into the zeroed buffer. False when it cannot be opened or read, or when
// it is shorter than its own header says.
bool read_form(Session& s) {
  std::vector<uint8_t>& buf = s.areas.form_buffer;
  long area = form_area_size(s);
  if (area < FORM_HEADER_SIZE) return false;
  DiskCursor cursor(s);
  // The form file of the active file stays open while the file is active.
  const int handle = s.dos.held(s.file.form_file_path, false);
  if (handle < 0) return false;
  std::fill(buf.begin(), buf.end(), uint8_t{0});
  long got = read_at_bytes(s, handle, buf.data(), area, 0);
  if (got < FORM_HEADER_SIZE) return false;
  long f = get_u16(buf.data() + FORM_FIELD_COUNT);
  long help_at = get_u32(buf.data() + FORM_HELP_OFFSET);
  long table = std::min(table_bytes(f), area);
  if (got < table) return false;
  // The bytes behind entry F are the file's help texts, not fields.
  std::fill(buf.begin() + table, buf.begin() + area, uint8_t{0});
  long help =
      std::min((f + 1) * HELP_TEXT_SIZE, static_cast<long>(help_table_entries(s)) * HELP_TEXT_SIZE);
  if (help > 0) {
    uint8_t* dst = buf.data() + help_table_offset(s);
    if (read_at_bytes(s, handle, dst, help, help_at) < help) return false;
  }
  terminate_texts(s);
  return true;
}

}  // namespace

long form_area_size(const Session& s) {
  return std::min(full_area_size(s), buffer_size(s));
}

long help_table_offset(const Session& s) {
  return full_area_size(s);
}

int help_table_entries(const Session& s) {
  long room = buffer_size(s) - help_table_offset(s);
  return room > 0 ? static_cast<int>(room / HELP_TEXT_SIZE) : 0;
}

const uint8_t* field_entry(const Session& s, int n) {
  if (n < 0) return nullptr;
  long at = FORM_HEADER_SIZE + static_cast<long>(n) * FIELD_DEF_SIZE;
  if (at + FIELD_DEF_SIZE > form_area_size(s)) return nullptr;
  return s.areas.form_buffer.data() + at;
}

uint8_t* field_entry(Session& s, int n) {
  return const_cast<uint8_t*>(field_entry(static_cast<const Session&>(s), n));
}

FieldDef field_def(const Session& s, int n) {
  FieldDef d{0, 0, 0, 0, 0, 0, 0, 0, {}};
  const uint8_t* e = field_entry(s, n);
  if (e == nullptr) return d;
  d.page = get_u16(e + FD_PAGE);
  d.name = text_of(e + FD_NAME, FIELD_NAME_LENGTH);
  d.type = e[FD_TYPE];
  d.name_col = get_u16(e + FD_NAME_COL);
  d.name_row = get_u16(e + FD_NAME_ROW);
  d.data_col = get_u16(e + FD_DATA_COL);
  d.data_row = get_u16(e + FD_DATA_ROW);
  d.size = get_u16(e + FD_SIZE);
  d.offset = get_u16(e + FD_OFFSET);
  return d;
}

int field_page(const Session& s, int n) {
  const uint8_t* e = field_entry(s, n);
  return e == nullptr ? 0 : get_u16(e + FD_PAGE);
}

bool field_unnamed(const Session& s, int n) {
  const uint8_t* e = field_entry(s, n);
  return e == nullptr || e[FD_NAME] == 0;
}

bool set_field_def(Session& s, int n, const FieldDef& def) {
  uint8_t* e = field_entry(s, n);
  if (e == nullptr) return false;
  std::fill(e, e + FIELD_DEF_SIZE, uint8_t{0});
  put_u16(e + FD_PAGE, static_cast<uint16_t>(def.page));
  for (size_t i = 0; i < def.name.size() && i < FIELD_NAME_LENGTH && def.name[i] != 0; ++i) {
    e[FD_NAME + i] = static_cast<uint8_t>(def.name[i]);
  }
  e[FD_TYPE] = static_cast<uint8_t>(def.type);
  put_u16(e + FD_NAME_COL, static_cast<uint16_t>(def.name_col));
  put_u16(e + FD_NAME_ROW, static_cast<uint16_t>(def.name_row));
  put_u16(e + FD_DATA_COL, static_cast<uint16_t>(def.data_col));
  put_u16(e + FD_DATA_ROW, static_cast<uint16_t>(def.data_row));
  put_u16(e + FD_SIZE, static_cast<uint16_t>(def.size));
  put_u16(e + FD_OFFSET, static_cast<uint16_t>(def.offset));
  return true;
}

int field_count(const Session& s) {
  return s.file.field_count;
}

const uint8_t* help_text(const Session& s, int n) {
  static constexpr uint8_t kNoText[HELP_TEXT_SIZE] = {};
  if (n < 0 || n >= help_table_entries(s)) return kNoText;
  return s.areas.form_buffer.data() + help_table_offset(s) + static_cast<long>(n) * HELP_TEXT_SIZE;
}

uint8_t* help_text_buffer(Session& s, int n) {
  if (n < 0 || n >= help_table_entries(s)) return nullptr;
  return s.areas.form_buffer.data() + help_table_offset(s) + static_cast<long>(n) * HELP_TEXT_SIZE;
}

std::string help_string(const Session& s, int n) {
  return text_of(help_text(s, n), HELP_TEXT_SIZE);
}

std::string form_owner_name(const Session& s) {
  if (buffer_size(s) < FORM_HEADER_SIZE) return {};
  return text_of(s.areas.form_buffer.data() + FORM_FILE_NAME, 8);
}

int load_form(Session& s) {
  return load_form(s, true);
}

int load_form(Session& s, bool as_active) {
  ActiveFile& f = s.file;
  if (!read_form(s)) return report_disk_error(s, 32, " 1");
  const uint8_t* header = s.areas.form_buffer.data();
  f.field_count = get_u16(header + FORM_FIELD_COUNT);
  f.form_version = get_u16(header + FORM_VERSION);
  count_fields(s);
  if (as_active) {
    if (compare_nocase(form_owner_name(s), f.file_name, 7) != 0) {
      clear_bottom_line(s);
      put_string(s, "Screen is not for active file.");
      press_space(s);
      return 0;
    }
    if (field_def(s, 0).size != 2) {
      clear_top_line(s);
      put_string(s, "File is not for this version of VORN. ");
      return 0;
    }
  }
  find_overlays(s);
  return 1;
}

int write_form_file(Session& s) {
  return write_form_file(s, s.file.field_count);
}

bool form_file_image(Session& s, int field_count, std::vector<uint8_t>* image) {
  const long f = field_count;
  if (f < 0 || table_bytes(f) > form_area_size(s)) {
    report_disk_error(s, 31, " File write error.");
    return false;
  }
  uint8_t* b = s.areas.form_buffer.data();
  uint8_t name[8] = {};
  for (size_t i = 0; i < s.file.file_name.size() && i < 8; ++i) {
    name[i] = static_cast<uint8_t>(s.file.file_name[i]);
  }
  std::copy(name, name + 8, b + FORM_FILE_NAME);
  if (uint8_t* help0 = help_text_buffer(s, 0)) std::copy(name, name + 8, help0);
  const long help_at = table_bytes(f) + 1;
  put_u16(b + FORM_FIELD_COUNT, static_cast<uint16_t>(f));
  put_u16(b + FORM_VERSION, CURRENT_FORM_VERSION);
  put_u32(b + FORM_HELP_OFFSET, static_cast<uint32_t>(help_at));
  // The header and field table, the unused byte as a zero, then the help texts; entry F of
  // the help texts may lie past the buffer and is stored as zeros.
  const long help = (f + 1) * HELP_TEXT_SIZE;
  image->assign(static_cast<size_t>(help_at + help), 0);
  std::copy(b, b + table_bytes(f), image->begin());
  long have = std::min(help, static_cast<long>(help_table_entries(s)) * HELP_TEXT_SIZE);
  if (have > 0) {
    std::copy(b + help_table_offset(s), b + help_table_offset(s) + have, image->begin() + help_at);
  }
  return true;
}

int write_form_file(Session& s, int field_count) {
  // Written whole and renamed over the old form, so that no crash leaves the file unloadable.
  std::vector<uint8_t> image;
  if (!form_file_image(s, field_count, &image)) return 0;
  return write_block(s, true, s.file.form_file_path, image.data(), static_cast<long>(image.size()),
                     0);
}

int compare_nocase(const std::string& a, const std::string& b, int n) {
  bool a_ended = false, b_ended = false;
  for (int i = 0; i < n; ++i) {
    size_t k = static_cast<size_t>(i);
    int ca = a_ended || k >= a.size() ? 0 : static_cast<unsigned char>(a[k]);
    int cb = b_ended || k >= b.size() ? 0 : static_cast<unsigned char>(b[k]);
    a_ended = ca == 0;
    b_ended = cb == 0;
    if (a_ended && b_ended) break;
    int d = upper(ca) - upper(cb);
    if (d != 0) return d;
  }
  return 0;
}

int confirm_form_file(Session& s, const std::string& stored_name) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "Form is for file [%s] OK? <Y>", stored_name.substr(0, 8).c_str());
  clear_bottom_line(s);
  put_string(s, buf);
  beep(s);
  int answer = ask_yes_no(s);
  return answer == 'Y' || answer == KEY_RET ? 1 : 0;
}

int confirm_overwrite(Session& s, const std::string& path) {
  if (!s.dos.exists(path)) return 1;
  // The file is another session's active file: it is not to be destroyed under it.
  if (locked_elsewhere(s, path)) {
    show_file_in_use(s);
    return 0;
  }
  clear_top_line(s);
  put_string(s, "WARNING: The existing file will be destroyed. ");
  put_string(s, "O.K. (Y/N) <N>");
  beep(s);
  return ask_yes_no(s) == 'Y' ? 1 : 0;
}

}  // namespace vorn
