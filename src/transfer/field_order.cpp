// The typed field order and the review of the order before a transfer starts.
#include <algorithm>
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/dialogue.h"
#include "form/find_field.h"
#include "form/form_page.h"
#include "platform/keys.h"
#include "session.h"
#include "storage/form_file.h"
#include "transfer/transfer_order.h"
#include "transfer/transfer_setup.h"

namespace vorn {

namespace {

// The field list and the review show 57 entries to a page: three columns of 19.
constexpr int kRows = 19;
constexpr int kPerPage = 3 * kRows;
constexpr int kColumnWidth = 26;
constexpr int kListRow = 4;
// A list entry takes 5 + 14 + 1 + 4 = 24 characters, two less than kColumnWidth. The width only
// pads: a longer name is not cut and would push the size to the right.
constexpr int kNameWidth = 14;

void data_colours(Session& s) {
  if (s.params.reverse_data) {
    reverse_video(s);
  } else {
    normal_video(s);
  }
}

std::string list_entry(const Session& s, int field) {
  const FieldDef d = field_def(s, field);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%3d. %-*s %4d", field, kNameWidth, d.name.c_str(), d.size);
  return buf;
}

// The first and last field of the list page left on the screen; `shown` is what
// show_field_list returned (the last field listed, or the end of the table after all).
bool on_screen(const Session& s, int shown, int field) {
  const int last = std::min(shown, field_count(s) - 1);
  // With 81 as the field count and as `shown`, last is 80 and first is 57 * (79 / 57) + 1 = 58, so
  // fields 58 to 80 count as visible. With no fields the range is 1 to 0 and nothing matches.
  const int first = last < 1 ? 1 : kPerPage * ((last - 1) / kPerPage) + 1;
  return field >= first && field <= last;
}

// The entry's field, confirmed: highlighted in the list when it is on the screen, else asked.
bool confirm_field(Session& s, int shown, int field) {
  if (on_screen(s, shown, field)) {
    // Field 80 gives e = 79 % 57 = 22: row 4 + 3 = 7, column 26 * 1 = 26. This must match the
    // layout of the field list, or the highlight lands on another entry.
    const int e = (field - 1) % kPerPage;
    data_colours(s);
    put_at(s, kListRow + e % kRows, kColumnWidth * (e / kRows), list_entry(s, field));
    normal_video(s);
    return true;
  }
  clear_bottom_line(s);
  data_colours(s);
  put_string(s, list_entry(s, field) + "  ");
  normal_video(s);
  put_string(s, "Correct (Y/N)? <Y>");
  const int answer = ask_yes_no(s);
  if (answer == 'N' || answer == KEY_ESC) {
    clear_bottom_line(s);
    return false;
  }
  return true;
}

void bad_field(Session& s, const std::string& message) {
  bottom_message(s, message);
  beep(s);
}

// The hints mirror what enter_field_order accepts: all fields only as the first entry outside a
// merge, a skip only in a load with a field break. Change both together.
std::string field_prompt(const Session& s, int k) {
  const TransferState& t = s.transfer;
  std::string prompt = "Enter field to ";
  if (t.transfer_mode == TRANSFER_OUT) {
    prompt += "save";
  } else {
    prompt += "load";
    if (t.breaks.field_break != 0) prompt += " (-1 = skip)";
  }
  if (k == 0 && !t.merge) prompt += " {0 = all}";
  return prompt + ": ";
}

}  // namespace

// Fills the column table with one entry per accepted answer; k is both the number of entries and
// the next free place. Gives 1 for all fields or at least one entry, and 0 after Esc or when
// nothing was entered.
int enter_field_order(Session& s) {
  TransferState& t = s.transfer;
  ColumnTable& c = t.columns;
  c.column_field.fill(0);
  c.column_width.fill(0);
  const bool load = t.transfer_mode == TRANSFER_IN;
  const int key = t.merge ? indexed_field(s) : 0;
  draw_status_line(s);
  const int shown = show_field_list(s);
  bottom_message(s, "Enter only Ret to finish (Esc to exit).");
  int k = 0;
  while (k < COLUMN_ENTRIES) {
    clear_top_line(s);
    put_string(s, field_prompt(s, k));
    std::string buf;
    // Esc gives up the whole order, while Ret alone ends the list and leaves the result to k.
    if (text_input(s, buf, FIELD_NAME_LENGTH, true) == 0) {
      if (s.console.input_escaped) return 0;
      break;
    }
    const int field = find_field(s, input_text(buf));
    if (field == FIELD_ALL && k == 0 && !t.merge) {
      t.all_fields = true;
      c.column_field[0] = c.column_field[1] = 1;
      c.column_width[0] = -1;
      return 1;
    }
    if (field == FIELD_SKIP && load) {
      if (t.breaks.field_break != 0) {
        // A skip takes a place in the order like a field, but passes no duplicate check, so it may
        // be repeated.
        c.column_field[static_cast<size_t>(k++)] = -1;
        continue;
      }
      bottom_message(s, "Can't skip when using NULL field breaks! ");
      press_space(s);
    }
    const FieldDef d = field_def(s, field);
    // Valid numbers run from 1 to field_count - 1; an entry without a name is refused as well.
    if (field < 1 || field >= field_count(s) || d.name.empty()) {
      bad_field(s, "Bad field ");
      continue;
    }
    // In a merge the index field already holds position 1, as the review shows, so it may not be
    // chosen again.
    if (t.merge && field == key) {
      bad_field(s, "Cannot merge index field.");
      continue;
    }
    // Only the k entries made so far are searched, not the zeros behind them. After 3 and 7,
    // typing 7 again is found before `used` and needs a confirmation; a first entry searches an
    // empty range.
    const auto used = c.column_field.begin() + k;
    if (std::find(c.column_field.begin(), used, field) != used) {
      bottom_message(s, "Select field again (Y/N)? <Y>");
      const int answer = ask_yes_no(s);
      if (answer == 'N' || answer == KEY_ESC) continue;
    }
    if (d.type == 'C' && d.size == 0) {
      bottom_message(s, "Can't transfer this calculated field.");
      continue;
    }
    // A refusal leaves k alone, so the same place is asked for again.
    if (!confirm_field(s, shown, field)) continue;
    c.column_field[static_cast<size_t>(k++)] = static_cast<int16_t>(field);
    bottom_message(s, "Enter only Ret to finish (Esc to exit).");
  }
  return k > 0 ? 1 : 0;
}

// Pages through the order without changing it, then asks for the go-ahead. `next` counts through
// the order, `position` is the number shown and p the place on the page.
bool review_transfer_order(Session& s) {
  const TransferState& t = s.transfer;
  const bool out = t.transfer_mode == TRANSFER_OUT;
  const int key = indexed_field(s);
  clear_top_line(s);
  if (out) {
    put_string(s, "Field data will be transferred in this order");
  } else {
    put_string(s, std::string("Data will be ") + (t.merge ? "merged" : "added") +
                      " in the following order:");
  }
  const std::vector<int> order = transfer_order(s);
  const int n = static_cast<int>(order.size());
  // A merge's records begin with the key: the first page shows it in the first place.
  int next = 0;
  int position = 1;
  bool first_page = true;
  char buf[64];
  while (first_page || next < n) {
    const int slot0 = first_page && t.merge ? 1 : 0;
    // A merge of 60 fields puts 56 on the first page, beside the key, at positions 2 to 57, and
    // the other 4 on the second at 58 to 61.
    const int on_page = std::min(n - next, kPerPage - slot0);
    set_cursor(s, 3, 0);
    clear_to_bottom(s, 3);
    // Rounded up, so that a part-filled column gets its heading too: 4 entries give 22 / 19 = 1.
    // An empty order still shows one heading.
    const int columns = std::clamp((slot0 + on_page + kRows - 1) / kRows, 1, 3);
    for (int col = 0; col < columns; ++col) {
      put_at(s, 3, col * kColumnWidth,
             out ? "   Field name No.    Pos" : "Pos    No. Field name  ");
    }
    if (slot0 == 1) {
      std::snprintf(buf, sizeof buf, "  1 == %3d    ** Index **", key);
      put_at(s, kListRow, 0, buf);
      position = 2;
    }
    for (int p = slot0; p < slot0 + on_page; ++p, ++next, ++position) {
      const int field = order[static_cast<size_t>(next)];
      // The test on key keeps a skip entry (-1) from ever being marked as the index field.
      const char* marker = field == key && key > 0 ? "*>" : "->";
      const std::string name = field > 0 ? field_def(s, field).name : "";
      // An export reads from field to position and a load from position to field, so the arrow
      // follows the data; the headings above switch in the same way.
      if (out) {
        std::snprintf(buf, sizeof buf, "%*s %3d %s %3d", 13, name.c_str(), field, marker, position);
      } else if (field == -1) {
        std::snprintf(buf, sizeof buf, "%3d %s     ** Skip **", position, marker);
      } else {
        std::snprintf(buf, sizeof buf, "%3d %s %3d %s", position, marker, field, name.c_str());
      }
      put_at(s, kListRow + p % kRows, kColumnWidth * (p / kRows), buf);
    }
    first_page = false;
    // Pauses only when another page follows; the last page stays on the screen under the final
    // question.
    if (next < n) {
      bottom_message(s, "To continue: ");
      press_space(s);
    }
  }
  bottom_message(s, "Proceed with transfer (Y/N)? <Y>");
  const int answer = ask_yes_no(s);
  return answer != 'N' && answer != KEY_ESC;
}

}  // namespace vorn
