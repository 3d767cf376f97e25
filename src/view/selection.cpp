// The search: the criterion list, the sequential scan and the index walk, the consumers of the
// records found, and the end of a search.
#include "view/selection.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/console.h"
#include "console/dialogue.h"
#include "index/compare.h"
#include "index/index_file.h"
#include "index/index_search.h"
#include "index/index_update.h"
#include "platform/keys.h"
#include "session.h"
#include "storage/coding.h"
#include "storage/form_file.h"
#include "storage/record_file.h"
#include "view/browse.h"
#include "view/table_view.h"
#include "view/view_common.h"

namespace vorn {

namespace {

using namespace view;

constexpr int PROGRESS_COL = 78;
constexpr int PROGRESS_EVERY = 32;

// One criterion of the list, decoded once for the whole search.
struct Criterion {
  int field = 0;
  int offset = 0;
  int size = 0;
  char type = 'A';
  int code = CODE_EQ;
};

// The criteria of the running search over the search values.
struct CriteriaTest {
  const uint8_t* first = nullptr;
  const uint8_t* second = nullptr;
  std::vector<Criterion> list;

  bool compare(const uint8_t* record, const Criterion& c, const uint8_t* values, int mode) const {
    return compare_value(record + c.offset, values + c.offset, mode, c.size, c.type, false);
  }

  // One criterion: a first test against the first value, and for BT, BE, AND and OR a second
  // against the second value.
  bool met(const uint8_t* record, const Criterion& c) const {
    const int code = c.code;
    const int first_mode = code <= CODE_LE ? code : code <= CODE_BE ? (code & 3) : CODE_EQ;
    const bool first_true = compare(record, c, first, first_mode);
    if (!first_true && code <= CODE_BE) return false;
    const bool second_needed =
        (first_true && code >= CODE_BT && code <= CODE_AND) || (!first_true && code == CODE_OR);
    if (second_needed) {
      const int second_mode = code <= CODE_BE ? (code & 5) : CODE_EQ;
      return compare(record, c, second, second_mode);
    }
    return first_true;
  }

  // The criteria satisfied from entry `from` on; without `go_on`, testing stops at the first
  // that fails.
  int satisfied(const uint8_t* record, size_t from, bool go_on) const {
    int count = 0;
    for (size_t i = from; i < list.size(); ++i) {
      if (met(record, list[i])) {
        ++count;
      } else if (!go_on) {
        break;
      }
    }
    return count;
  }
};

// The fields whose search value is not empty, the indexed field swapped to the front.
CriteriaTest build_criteria(Session& s, const uint8_t* values) {
  CriteriaTest t;
  t.first = values;
  t.second = values + s.file.record_size + 2;
  const int count = field_count(s);
  for (int n = 1; n < count; ++n) {
    const FieldDef d = field_def(s, n);
    if (d.size <= 0 || d.offset < 2 || d.offset + d.size > s.file.record_size) continue;
    if (values[d.offset] == 0) continue;
    t.list.push_back({n, d.offset, d.size, static_cast<char>(d.type), criterion(s, n)});
  }
  s.view.criterion_list.clear();
  if (index_active(s)) {
    const int key = index_key_field(s);
    for (size_t i = 0; i < t.list.size(); ++i) {
      if (t.list[i].field == key) {
        std::swap(t.list[0], t.list[i]);
        break;
      }
    }
  }
  for (const Criterion& c : t.list) s.view.criterion_list.push_back(c.field);
  return t;
}

// The code the index walk runs with, or -2 when the index cannot serve the first criterion.
// An index that is not current is never walked: it may lack records that the file has.
int index_code(Session& s, const CriteriaTest& t) {
  KeyField key;
  if (t.list.empty() || !index_is_current(s) || !key_field_of(s, &key)) return -2;
  const Criterion& c = t.list[0];
  if (c.field != key.field) return -2;
  // A text value is looked at after its leading blanks, as the comparison looks at it.
  int at = 0;
  while (key.type == 'A' && at < c.size && t.first[c.offset + at] == ' ') ++at;
  const uint8_t* value = t.first + c.offset + at;
  const int length = c.size - at;
  if (length > 0 && value[0] == '*' && (length == 1 || value[1] == 0)) {
    return c.code == CODE_NE ? -2 : -1;
  }
  if (c.code == CODE_NE || c.code == CODE_AND) return -2;
  if (length <= 0 || value[0] == 0) return -2;
  if (value[0] == '*' || value[0] == '?' || value[0] == '@') return -2;
  return c.code;
}

// "Match >= (1-%d): " until a number in range; false after Esc.
bool ask_required_matches(Session& s, int count) {
  char prompt[48];
  std::snprintf(prompt, sizeof prompt, "Match >= (1-%d): ", count);
  for (;;) {
    clear_top_line(s);
    put_string(s, prompt);
    std::string buf;
    number_input(s, buf, 3);
    if (s.console.input_escaped) return false;
    long n = decimal_value(input_text(buf));
    if (n >= 1 && n <= count) {
      s.view.required_matches = static_cast<int>(n);
      return true;
    }
    beep(s);
  }
}

void show_progress(Session& s, bool star) {
  put_at(s, BOTTOM_MESSAGE_LINE, PROGRESS_COL, star ? "*" : "O");
  refresh_screen(s);
}

enum class ScanEnd { Done, Stopped };

// Reads the records in number order and hands on those that meet enough criteria.
ScanEnd sequential_search(Session& s, const CriteriaTest& t, int& found) {
  ViewState& v = s.view;
  bottom_message(s, "Searching records...");
  show_progress(s, false);
  const bool go_on = v.partial_search;
  const int required = v.required_matches;
  bool star = false;
  for (int j = 1; j <= s.file.record_count; ++j) {
    uint8_t* record = read_record(s, j, false);
    if (record == nullptr) break;
    if (get_u16(record) == 0 && t.satisfied(record, 0, go_on) >= required) {
      if (!deliver_record(s, j, record, ++found)) return ScanEnd::Stopped;
    }
    if (j % PROGRESS_EVERY == 0) {
      star = !star;
      show_progress(s, star);
      if (esc_pressed(s)) break;
    }
  }
  return ScanEnd::Done;
}

// What end_search does besides its messages, also for a search that a consumer stopped (then
// with a wait, so that the warning is read): the index warning, and the batch change and
// delete-all end with the search. Running it twice does nothing more.
void close_search(Session& s, bool wait) {
  ViewState& v = s.view;
  if (v.index_changes_pending != 0 && index_active(s)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "CAUTION: Index [%s] is not current. ",
                  s.file.index_name.substr(0, 8).c_str());
    clear_top_line(s);
    put_string(s, buf);
    beep(s);
    mark_index_not_current(s);
    if (wait) press_space(s);
  }
  v.index_changes_pending = 0;
  v.batch_field = 0;
  v.delete_all = false;
  v.skip_index_delete = false;
}

int run_index_search(Session& s, const CriteriaTest& t, int code) {
  ViewState& v = s.view;
  IndexSearch q;
  q.search_values = t.first;
  q.code = code;
  q.single_lookup = v.merge_mode;
  q.collecting = s.loop.table_mode;
  // The walk finds the keys that can meet the first criterion; every criterion, the first
  // included, is then tested on the record as the scan tests it (a lone "*" with BT or BE still
  // has its upper limit, which the walk of every key does not look at).
  q.other_criteria = [&t](const uint8_t* record) {
    return t.satisfied(record, 0, false) == static_cast<int>(t.list.size());
  };
  q.deliver = [&s](int n, uint8_t* record, int position) {
    return deliver_record(s, n, record, position);
  };
  bool ended = false;
  q.end_search = [&s, &ended](int count) {
    ended = true;
    return end_search(s, count);
  };
  s.file.single_record_mode = true;
  v.index_walk = true;
  int result = index_search(s, q);
  v.index_walk = false;
  s.file.single_record_mode = false;
  if (v.merge_mode) {
    v.merge_found_number = q.found_number;
    v.merge_found_record = q.found_record;
    return q.found_number != 0 ? 1 : 0;
  }
  if (!ended) close_search(s, true);
  return result;
}

int deliver_to_table(Session& s, int n) {
  ViewState& v = s.view;
  const int capacity = table_capacity(s);
  if (capacity <= 0) return 0;
  if (v.table_count < capacity) s.areas.record_table[static_cast<size_t>(v.table_count++)] = n;
  if (v.table_count >= capacity) {
    if (!table_view(s, 0, std::min(v.table_count - 1, 19), v.table_count)) return 0;
    std::fill(s.areas.record_table.begin(), s.areas.record_table.end(), uint16_t{0});
    v.table_count = 0;
  }
  return 1;
}

// Record n again from the file when the browse screen asked for it, else as held.
uint8_t* record_again(Session& s, int n) {
  uint8_t* record = s.view.reread_record ? reread_from_file(s, n) : read_record(s, n, false);
  s.view.reread_record = false;
  return record;
}

int deliver_to_browse(Session& s, int n, uint8_t* record, int position) {
  ViewState& v = s.view;
  int answer = browse_record(s, n, record);
  // Back goes to the record shown before this one, as often as the user asks.
  while (answer == BROWSE_BACK && v.last_shown != 0 && v.last_shown != n &&
         v.last_shown <= s.file.record_count) {
    uint8_t* previous = record_again(s, v.last_shown);
    if (previous == nullptr) break;
    if (browse_record(s, v.last_shown, previous) == 0) {
      answer = 0;
      break;
    }
    record = record_again(s, n);
    if (record == nullptr) {
      answer = 0;
      break;
    }
    answer = browse_record(s, n, record);
  }
  v.last_shown = n;
  if (v.reread_record) record_again(s, n);
  if (answer != 0) return 1;
  clear_top_line(s);
  put_string(s, "Do you wish to continue this search (Y/N)? <N>");
  const int key = ask_yes_no(s);
  clear_top_line(s);
  if (key == 'Y') return 1;
  end_search(s, position);
  return 0;
}

}  // namespace

uint8_t* search_values(Session& s) {
  const int r = s.file.record_size;
  if (s.file.file_name.empty() || r <= 0) return nullptr;
  const size_t need = 2 * (static_cast<size_t>(r) + 2);
  if (s.view.criteria.size() != need) s.view.criteria.assign(need, 0);
  return s.view.criteria.data();
}

void set_criterion(Session& s, int field, int code) {
  const size_t at = static_cast<size_t>(field) * 2;
  if (field < 0 || at + 2 > s.areas.field_flags.size()) return;
  put_u16(s.areas.field_flags.data() + at, static_cast<uint16_t>(code));
}

int criterion(const Session& s, int field) {
  const size_t at = static_cast<size_t>(field) * 2;
  if (field < 0 || at + 2 > s.areas.field_flags.size()) return CODE_EQ;
  const int code = get_u16(s.areas.field_flags.data() + at);
  return code <= CODE_OR ? code : CODE_EQ;
}

bool numeric_criterion_ok(const uint8_t* text, int size) {
  int n = 0;
  while (n < size && text[n] != 0) ++n;
  // Only a lone "*" means any number; with blanks before it, it would be read as 0.
  if (n == 1 && text[0] == '*') return true;
  int first = 0;
  while (first < n && text[first] == ' ') ++first;
  bool digit = false;
  for (int i = first; i < n; ++i) {
    const uint8_t c = text[i];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (std::strchr("+-.,$ ", c) == nullptr) {
      return false;
    }
  }
  return digit;
}

int search_records(Session& s, uint8_t* values) {
  ViewState& v = s.view;
  if (values == nullptr || s.file.record_size <= 0) return 0;
  for (;;) {
    s.form.current_field = 1;
    s.form.current_page = v.output_mode ? 0 : 1;
    if (v.output_mode && !v.merge_mode) draw_status_line(s);
    const CriteriaTest t = build_criteria(s, values);
    const int count = static_cast<int>(t.list.size());
    int code = index_code(s, t);
    v.required_matches = count;
    v.count_only = false;
    if (v.partial_search && count > 0) {
      if (!ask_required_matches(s, count)) return 0;
      if (v.required_matches < count) code = -2;
      clear_top_line(s);
      put_string(s, "Display records (Y/N)? <N>");
      const int answer = ask_yes_no(s);
      clear_top_line(s);
      if (answer == KEY_ESC) return 0;
      v.count_only = answer != 'Y';
    }
    if (code != -2) return run_index_search(s, t, code);
    if (v.merge_mode) return 0;

    int found = 0;
    if (sequential_search(s, t, found) == ScanEnd::Stopped) {
      close_search(s, true);
      return 1;
    }
    const int result = end_search(s, found);
    if (!v.partial_search) return result;
    bottom_message(s, "Search again with same criteria (Y/N) <Y>");
    const int again = ask_yes_no(s);
    if (again != 'Y' && again != KEY_RET) return result;
    clear_bottom_line(s);
  }
}

int deliver_record(Session& s, int n, uint8_t* record, int position) {
  ViewState& v = s.view;
  if (v.batch_field != 0) {
    if (change_field(s, n, record)) return 1;
    report_batch_stopped(s);
    return 0;
  }
  if (v.delete_all) {
    if (!delete_shown_record(s, n, record)) return 0;
    if (esc_pressed(s)) v.delete_all = false;
    return 1;
  }
  if (v.count_only) return 1;
  if (v.output_mode != 0) {
    return s.hooks.export_record ? s.hooks.export_record(s, n, record, position) : 0;
  }
  if (s.loop.table_mode) return deliver_to_table(s, n);
  return deliver_to_browse(s, n, record, position);
}

int end_search(Session& s, int count) {
  ViewState& v = s.view;
  if (v.merge_mode) return 0;
  if (count > 0 && s.hooks.print_totals) s.hooks.print_totals(s);
  if (s.loop.table_mode && v.table_count > 0) {
    table_view(s, 0, std::min(v.table_count - 1, 19), v.table_count);
  }
  close_search(s, false);
  char buf[48];
  std::snprintf(buf, sizeof buf, "Records retrieved: %d.  ", count);
  bottom_message(s, buf);
  if (v.output_mode != 2) press_space(s);
  return 1;
}

}  // namespace vorn
