// The table view and its set-up.
#include "view/table_view.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/dialogue.h"
#include "form/find_field.h"
#include "form/form_page.h"
#include "form/recalc.h"
#include "index/index_file.h"
#include "index/index_update.h"
#include "platform/keys.h"
#include "session.h"
#include "storage/form_file.h"
#include "storage/record_file.h"
#include "view/browse.h"
#include "view/selection.h"
#include "view/table_edit.h"
#include "view/table_form.h"
#include "view/view_common.h"

namespace vorn {

namespace {

using namespace view;

// Shows the found records as a scrolling table and runs its keys, and sets the table up before a
// search. table_setup obtains the columns from a form file or from the user, switches table mode
// on and starts the search; table_view then shows a filled record_table. TableView keeps the
// window as top_, bottom_ and first_col_, while the columns themselves live in the session and so
// outlast it. Changes to columns or position go through redraw(), whose layout() must run first
// because headings, rows and cursor all use its results.
constexpr int SHIFT_F6 = SCAN_SHIFT_F1 + 5;
constexpr int FIRST_ROW = 3;
constexpr int LAST_ROW = 22;
constexpr int ROWS = LAST_ROW - FIRST_ROW + 1;  // 20
constexpr int LINE = 79;                        // positions a table line may use
constexpr int RECORD_NUMBER_COL = 50;
constexpr int COUNT_COL = 60;
// One less than ROWS, so a page step keeps one row in view: from rows 0 to 19, paging down shows
// 19 to 38.
constexpr int DEFAULT_PAGE = 19;
constexpr int SORT_TABLE_LIMIT = 4000;
// Three screen columns of FIELD_LIST_ROWS lines each.
constexpr int FIELD_LIST_SLOTS = 57;
constexpr int FIELD_LIST_ROWS = 19;
constexpr int FIELD_LIST_WIDTH = 26;
constexpr int FIELD_LIST_FIRST_ROW = 4;

int columns_in_use(const TableColumns& columns) {
  int n = 0;
  while (n < TABLE_COLUMNS && columns[static_cast<size_t>(n)].field != 0) ++n;
  return n;
}

// A stored width may be negative; it is shown as 0, and the column then takes up nothing but its
// "|".
int shown_width(const TableColumn& c) {
  return std::max<int>(c.width, 0);
}

// A line of the table from the first column shown: each column's text cut to its width and
// filled with blanks, then "|", never beyond the line's last position.
class LineBuilder {
 public:
  // The separator is dropped when the text has already filled the line, so a line never grows past
  // 79 characters.
  void cell(const std::string& text, int width) {
    for (int i = 0; i < width && full() == false; ++i) {
      line_ += i < static_cast<int>(text.size()) ? text[static_cast<size_t>(i)] : ' ';
    }
    if (!full()) line_ += '|';
  }
  bool full() const { return static_cast<int>(line_.size()) >= LINE; }
  int size() const { return static_cast<int>(line_.size()); }
  const std::string& text() const { return line_; }

 private:
  std::string line_;
};

class TableView {
 public:
  // Keeps top_ on an existing entry; an empty table gives 0, and run() returns before anything is
  // drawn.
  TableView(Session& s, int top, int count) : s_(s), count_(count) {
    top_ = std::clamp(top, 0, std::max(count - 1, 0));
  }
  int run();

 private:
  TableColumns& columns() { return s_.view.columns; }
  const TableColumn& column(int k) { return columns()[static_cast<size_t>(k)]; }
  int entry(int i) const { return s_.areas.record_table[static_cast<size_t>(i)]; }
  int rows_shown() const { return bottom_ - top_ + 1; }

  void layout();
  void redraw();
  void draw_headings();
  void draw_row(int record_number, int screen_row);
  void show_help();
  void move_right();
  void scroll_up_one();
  void scroll_down_one();
  void set_width();
  void page_size();
  void insert_column();
  void delete_column();
  void form_view();
  void edit(bool batch);
  void sort(int field);
  int cursor_record() const { return entry(top_ + cursor_row_); }

  Session& s_;
  int count_;
  int top_ = 0;
  int bottom_ = 0;
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  int first_col_ = 0;
  int last_col_ = 0;
  // Number of columns before the first field 0, refreshed by layout(); insert and delete change
  // the columns first and then redraw.
  int used_ = 0;
  int page_ = DEFAULT_PAGE;
  // Set when something else has painted the screen, so that redraw() draws the frame and title
  // again.
  bool frame_due_ = true;
  std::array<int, TABLE_COLUMNS> start_{};
};

// Where each column from the first shown starts, and the last one that fits the line.
void TableView::layout() {
  used_ = columns_in_use(columns());
  cursor_col_ = std::clamp(cursor_col_, 0, std::max(used_ - 1, 0));
  first_col_ = std::clamp(first_col_, 0, std::max(used_ - 1, 0));
  if (cursor_col_ < first_col_) first_col_ = cursor_col_;
  // Moves the first column right until the cursor's column fits. With three columns of width 30
  // and the cursor on the third, starts are 0, 31 and 62; 62 + 30 passes 79, so the second column
  // becomes the first and the third starts at 31. The first column always counts as fitting, which
  // ends the loop at the cursor's column at the latest.
  for (;;) {
    int pos = 0;
    last_col_ = first_col_;
    for (int k = first_col_; k < used_; ++k) {
      start_[static_cast<size_t>(k)] = pos;
      if (k > first_col_ && pos + shown_width(column(k)) > LINE) break;
      last_col_ = k;
      pos += shown_width(column(k)) + 1;
    }
    if (cursor_col_ <= last_col_ || first_col_ >= cursor_col_) return;
    ++first_col_;
  }
}

void TableView::draw_headings() {
  // 0 matches no column in use, so without an active index no heading is highlighted.
  const int key = index_active(s_) ? index_key_field(s_) : 0;
  set_cursor(s_, TOP_MESSAGE_LINE, 0);
  clear_to_eol(s_);
  LineBuilder heading, rule;
  // Runs to used_ and not last_col_, so a column that fits only in part still fills the rest of
  // the line; draw_row does the same to stay aligned.
  for (int k = first_col_; k < used_ && !heading.full(); ++k) {
    const TableColumn& c = column(k);
    const int w = shown_width(c);
    const std::string name = field_def(s_, c.field).name;
    const int before = heading.size();
    heading.cell(name.substr(0, std::min(static_cast<size_t>(w), name.size())), w);
    rule.cell(std::string(static_cast<size_t>(w), '-'), w);
    std::string cell = heading.text().substr(static_cast<size_t>(before));
    // The length test tells the separator from a '|' that is the last character of the name
    // itself. The separator is taken off so that reverse video covers the heading alone.
    const bool bar = !cell.empty() && cell.back() == '|' && static_cast<int>(cell.size()) > w;
    if (bar) cell.pop_back();
    set_cursor(s_, TOP_MESSAGE_LINE, before);
    if (c.field == key) reverse_video(s_);
    put_string(s_, cell);
    normal_video(s_);
    if (bar) put_string(s_, "|");
  }
  set_cursor(s_, 2, 0);
  clear_to_eol(s_);
  put_string(s_, rule.text());
}

void TableView::draw_row(int record_number, int screen_row) {
  ViewState& v = s_.view;
  const uint8_t* record =
      v.reread_record ? reread_from_file(s_, record_number) : read_record(s_, record_number, false);
  // The request holds for one row, the next one drawn. Whoever sets reread_record must therefore
  // see that the changed record's row is drawn next.
  v.reread_record = false;
  LineBuilder line;
  if (record != nullptr) {
    for (int k = first_col_; k < used_ && !line.full(); ++k) {
      const TableColumn& c = column(k);
      const FieldDef d = field_def(s_, c.field);
      const int w = shown_width(c);
      std::string text;
      // A calculated field of size 0 has no bytes in the record, so its text is worked out at each
      // drawing.
      if (d.type == 'C' && d.size == 0) {
        text = field_result(s_, c.field, record);
      } else if (d.size > 0 && d.offset + d.size <= s_.file.record_size) {
        for (int i = 0; i < d.size && i < w && record[d.offset + i] != 0; ++i) {
          text += static_cast<char>(record[d.offset + i]);
        }
      }
      line.cell(text, w);
    }
  }
  set_cursor(s_, screen_row, 0);
  clear_to_eol(s_);
  put_string(s_, line.text());
}

void TableView::redraw() {
  if (frame_due_) {
    s_.console.screen_title = "VIEW/EDIT TABLE";
    s_.form.current_page = 0;
    draw_frame(s_);
    char buf[24];
    std::snprintf(buf, sizeof buf, "<%4d records>", count_);
    put_at(s_, STATUS_LINE, COUNT_COL, buf);
    frame_due_ = false;
  }
  layout();
  draw_headings();
  int r = 0;
  // Ends at the screen's last row, at count_, or at an entry of 0, whichever comes first.
  while (r < ROWS && top_ + r < count_ && entry(top_ + r) != 0) {
    draw_row(entry(top_ + r), FIRST_ROW + r);
    ++r;
  }
  for (int row = FIRST_ROW + r; row <= LAST_ROW; ++row) {
    set_cursor(s_, row, 0);
    clear_to_eol(s_);
  }
  // With no rows drawn, bottom_ equals top_ and not top_ - 1.
  bottom_ = top_ + std::max(r, 1) - 1;
  cursor_row_ = std::clamp(cursor_row_, 0, std::max(r - 1, 0));
}

void TableView::show_help() {
  set_cursor(s_, BOTTOM_MESSAGE_LINE, 0);
  put_string(s_, "[Esc Arr Home]  ");
  if (count_ > ROWS) put_string(s_, "F3:ScUp  F4:ScDn  ");
  put_string(s_, "F5:Wid  F6:Sort  F8:Form  F7/F9:Edit  F10:Cont");
  clear_to_eol(s_);
  char buf[16];
  std::snprintf(buf, sizeof buf, "[%5d]", cursor_record());
  put_at(s_, STATUS_LINE, RECORD_NUMBER_COL, buf);
}

void TableView::scroll_up_one() {
  if (cursor_row_ == 0 && top_ > 0) {
    --top_;
    // bottom_ moves only when the window would exceed 20 rows: from 5 to 24, top_ becomes 4 and
    // bottom_ 23. A window that was not full gains a row instead.
    if (bottom_ - top_ >= ROWS) --bottom_;
    scroll_down(s_, FIRST_ROW, 0, LAST_ROW, kScreenCols - 1, 1);
    draw_row(entry(top_), FIRST_ROW);
  } else if (cursor_row_ > 0) {
    --cursor_row_;
  }
}

void TableView::scroll_down_one() {
  // The table scrolls only from the last screen row; elsewhere the cursor moves down as long as
  // there is an entry below it.
  if (cursor_row_ == ROWS - 1 && bottom_ < count_ - 1 && entry(bottom_ + 1) != 0) {
    ++top_;
    ++bottom_;
    scroll_up(s_, FIRST_ROW, 0, LAST_ROW, kScreenCols - 1, 1);
    draw_row(entry(bottom_), LAST_ROW);
  } else if (top_ + cursor_row_ < bottom_) {
    ++cursor_row_;
  }
}

void TableView::move_right() {
  if (cursor_col_ + 1 >= used_) return;
  ++cursor_col_;
  // The redraw's layout() brings the new column into view by moving first_col_.
  if (cursor_col_ > last_col_) redraw();
}

void TableView::set_width() {
  char buf[32];
  std::snprintf(buf, sizeof buf, "Col width <%d>:", column(cursor_col_).width);
  bottom_message(s_, buf);
  std::string typed;
  if (number_input(s_, typed, 2) == 0) return;
  // A larger entry is cut, so 99 becomes 78: with its separator such a column fills the 79 places
  // of a line exactly.
  const long width = std::min<long>(decimal_value(input_text(typed)), MAX_COLUMN_WIDTH);
  columns()[static_cast<size_t>(cursor_col_)].width = static_cast<int16_t>(width);
  s_.view.table_form_changed = true;
  redraw();
}

void TableView::page_size() {
  bottom_message(s_, "Page size: ");
  std::string typed;
  if (number_input(s_, typed, 2) == 0) return;
  const long n = decimal_value(input_text(typed));
  // With 50 records an entry of 60 becomes 49 and 0 becomes 1; a step of at least 1 keeps the page
  // keys moving.
  page_ = static_cast<int>(std::clamp<long>(n, 1, std::max(count_ - 1, 1)));
}

void TableView::insert_column() {
  if (used_ >= TABLE_COLUMNS) {
    refuse(s_, "Maximum fields already selected. ");
    return;
  }
  bottom_message(s_, "Insert field:");
  std::string typed;
  if (text_input(s_, typed, FIELD_NAME_LENGTH, true) == 0) return;
  const int f = find_field(s_, input_text(typed));
  if (f < 1 || f >= s_.file.field_count) {
    beep(s_);
    return;
  }
  TableColumns& c = columns();
  // Copies from the end so that no column is overwritten before it has moved. The last slot is
  // unused here, since used_ is below TABLE_COLUMNS. The new column takes the cursor's place and
  // the old one goes right.
  for (int k = TABLE_COLUMNS - 1; k > cursor_col_; --k) {
    c[static_cast<size_t>(k)] = c[static_cast<size_t>(k - 1)];
  }
  c[static_cast<size_t>(cursor_col_)] = {static_cast<int16_t>(f), DEFAULT_COLUMN_WIDTH};
  s_.view.table_form_changed = true;
  redraw();
}

void TableView::delete_column() {
  bottom_message(s_, "Delete cursor column? (Y/N):");
  if (ask_yes_no(s_) != 'Y') return;
  // The table keeps at least one column to show.
  if (used_ <= 1) {
    beep(s_);
    return;
  }
  TableColumns& c = columns();
  for (int k = cursor_col_; k < TABLE_COLUMNS - 1; ++k) {
    c[static_cast<size_t>(k)] = c[static_cast<size_t>(k + 1)];
  }
  // After the shift the last slot still holds its old column; clearing it avoids a duplicate and
  // keeps the list ended by a field 0.
  c[TABLE_COLUMNS - 1] = {};
  s_.view.table_form_changed = true;
  redraw();
}

void TableView::form_view() {
  ViewState& v = s_.view;
  const int n = cursor_record();
  uint8_t* record = v.reread_record ? reread_from_file(s_, n) : read_record(s_, n, false);
  v.reread_record = false;
  if (record == nullptr) return;
  // The trailing blank makes this title as long as "VIEW/EDIT TABLE", which it replaces on the
  // status line.
  s_.console.screen_title = "VIEW/EDIT FORM ";
  s_.form.current_page = 0;
  draw_status_line(s_);
  browse_record(s_, n, record);
  // Edits the form view discarded go now, from this record, not from whichever row is drawn
  // first.
  if (v.reread_record) reread_from_file(s_, n);
  v.reread_record = false;
  frame_due_ = true;
  redraw();
}

void TableView::edit(bool batch) {
  ViewState& v = s_.view;
  const int field = column(cursor_col_).field;
  v.batch_field = batch ? field : 0;
  // Refused before editing starts, since a batch over the key field would change the index key of
  // every record in the table.
  if (batch && index_active(s_) && index_key_field(s_) == field) {
    refuse(s_, "Can't batch update an index field. ");
    v.batch_field = 0;
    return;
  }
  if (field_def(s_, field).type == 'C') {
    v.batch_field = 0;
    return;
  }
  edit_cell(s_, cursor_row_, cursor_col_, start_[static_cast<size_t>(cursor_col_)],
            cursor_record());
  // Drawn at once, so that a reread asked for by a declined edit reaches this very record.
  draw_row(cursor_record(), FIRST_ROW + cursor_row_);
  // Still set unless edit_cell withdrew the batch; other visible rows may have changed, so all are
  // drawn again.
  if (v.batch_field != 0) {
    v.batch_field = 0;
    redraw();
  }
}

void TableView::sort(int field) {
  // Tests the configured table size, not the number of records found: a short table is refused too
  // when the maximum is set above 4000.
  if (s_.params.table_size > SORT_TABLE_LIMIT) {
    refuse(s_, "Cannot sort when max. table size is over 4000. ");
    return;
  }
  sort_table(s_, field);
  redraw();
}

// Returns 1 when the search should go on and 0 when it should end or there is nothing to show.
// batch_field is cleared before each key, so no edit inherits a batch request from an earlier one.
int TableView::run() {
  ViewState& v = s_.view;
  if (count_ <= 0) return 0;
  v.sequence_number = 1;
  redraw();
  for (;;) {
    show_help();
    set_cursor(s_, FIRST_ROW + cursor_row_, start_[static_cast<size_t>(cursor_col_)]);
    v.batch_field = 0;
    const int key = read_key(s_);
    const bool ext = s_.console.key_extended;
    if (!ext) {
      if (key == '#') {
        page_size();
      } else if (key == 'I' || key == 'i') {
        insert_column();
      } else if (key == 'D' || key == 'd') {
        delete_column();
      } else if (key == KEY_ESC) {
        if (confirm_abort(s_)) return 0;
      } else {
        beep(s_);
      }
      continue;
    }
    switch (key) {
      case SCAN_UP:
        scroll_up_one();
        break;
      case SCAN_DOWN:
        scroll_down_one();
        break;
      case SCAN_RIGHT:
        move_right();
        break;
      case SCAN_LEFT:
        if (cursor_col_ > 0) {
          --cursor_col_;
          if (cursor_col_ < first_col_) redraw();
        }
        break;
      case SCAN_CTRL_RIGHT:
        if (last_col_ < used_ - 1) {
          // The last column that fitted becomes the first, so one column stays in view. When just
          // one fits, the + 1 makes sure the view moves.
          first_col_ = std::max(last_col_, first_col_ + 1);
          cursor_col_ = first_col_;
          redraw();
        }
        break;
      case SCAN_CTRL_LEFT:
        if (first_col_ > 0) {
          int span = 0;
          int k = first_col_;
          // Steps back over as many columns as fit: at width 25 each takes 26, so two (52) are
          // passed and a third (78) is not. The std::min below forces one step even when the
          // column before is too wide.
          while (k > 0 && span + shown_width(column(k - 1)) + 1 < LINE - 1) {
            span += shown_width(column(k - 1)) + 1;
            --k;
          }
          first_col_ = std::min(k, first_col_ - 1);
          cursor_col_ = first_col_;
          redraw();
        }
        break;
      case SCAN_HOME:
        // Each press takes the next stage: first column, then top screen row, then top of the
        // table.
        if (cursor_col_ != 0) {
          cursor_col_ = 0;
          if (first_col_ != 0) {
            first_col_ = 0;
            redraw();
          }
        } else if (cursor_row_ != 0) {
          cursor_row_ = 0;
        } else if (top_ != 0) {
          top_ = 0;
          redraw();
        }
        break;
      case SCAN_END:
        if (cursor_row_ != rows_shown() - 1) {
          cursor_row_ = rows_shown() - 1;
        } else if (bottom_ < count_ - 1) {
          top_ = std::max(count_ - ROWS, 0);
          redraw();
          // Set after redraw(), which recalculates bottom_ and with it rows_shown().
          cursor_row_ = rows_shown() - 1;
        }
        break;
      case F3:
      case SCAN_PGUP:
        top_ = std::max(top_ - page_, 0);
        cursor_row_ = 0;
        redraw();
        break;
      case F4:
      case SCAN_PGDN:
        if (bottom_ < count_ - 1) {
          bottom_ = std::min(bottom_ + page_, count_ - 1);
          // Counted back from bottom_ to keep the last page full: with 50 records the final window
          // is 30 to 49.
          top_ = std::max(bottom_ - (ROWS - 1), 0);
          cursor_row_ = 0;
          redraw();
        }
        break;
      case F5:
        set_width();
        break;
      case F6:
        sort(column(cursor_col_).field);
        break;
      case SHIFT_F6:
        sort(0);
        break;
      case F7:
        edit(true);
        break;
      case F9:
        edit(false);
        break;
      case F8:
        form_view();
        break;
      case F10:
        // A full table may have cut the search short, so the user may ask for more records. Esc at
        // the question returns to the table; with room left there is nothing to ask.
        if (count_ >= table_capacity(s_)) {
          bottom_message(s_, "Continue search (Y/N) <Y>");
          const int answer = ask_yes_no(s_);
          if (answer == KEY_ESC) break;
          return answer == 'Y' || answer == KEY_RET ? 1 : 0;
        }
        return 0;
      default:
        beep(s_);
        break;
    }
  }
}

// The field list's line of field n in reverse video, when the list on the screen shows it.
void mark_listed(Session& s, int n, int first_listed, int last_listed) {
  if (n < first_listed || n > last_listed) return;
  // Field 25 has slot 24, which lies in the second screen column: row 4 + 5 = 9, position 26.
  const int slot = (n - 1) % FIELD_LIST_SLOTS;
  const FieldDef d = field_def(s, n);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%3d. %-*s %4d", n, 14, d.name.c_str(), d.size);
  reverse_video(s);
  put_at(s, FIELD_LIST_FIRST_ROW + slot % FIELD_LIST_ROWS,
         FIELD_LIST_WIDTH * (slot / FIELD_LIST_ROWS), buf);
  normal_video(s);
}

// The columns typed in; false after Esc.
bool choose_columns(Session& s) {
  TableColumns& columns = s.view.columns;
  const int fields = s.file.field_count - 1;
  set_cursor(s, FIRST_ROW, 0);
  clear_to_bottom(s, FIRST_ROW);
  const int listed = show_field_list(s);
  const int last_listed = listed > fields ? fields : listed;
  // The first field on the list's last page: if the list ended at field 100, 99 / 57 * 57 + 1 =
  // 58.
  const int first_listed = (std::max(last_listed, 1) - 1) / FIELD_LIST_SLOTS * FIELD_LIST_SLOTS + 1;
  int chosen = 0;
  while (chosen < TABLE_COLUMNS) {
    char prompt[64];
    std::snprintf(prompt, sizeof prompt, "Enter fields to view/edit (up to %d)", TABLE_COLUMNS);
    std::string text = prompt;
    if (chosen == 0) {
      char rest[32];
      std::snprintf(rest, sizeof rest, "first %d.", TABLE_COLUMNS);
      text += std::string(", or <0> for ") + (s.file.field_count < TABLE_COLUMNS ? "all." : rest);
    } else {
      text += ".";
    }
    bottom_message(s, text);
    top_message(s, "Enter field & <Ret>, <Ret> when done: ");
    std::string typed;
    if (text_input(s, typed, FIELD_NAME_LENGTH, true) == 0) {
      // An empty entry and Esc both return 0 from text_input; input_escaped tells giving up from
      // being done.
      if (s.console.input_escaped) return false;
      break;
    }
    const int f = find_field(s, input_text(typed));
    if (f == FIELD_ALL) {
      if (chosen != 0) {
        beep(s);
        continue;
      }
      for (int n = 1; n <= fields && n <= TABLE_COLUMNS; ++n) {
        columns[static_cast<size_t>(n - 1)] = {static_cast<int16_t>(n), DEFAULT_COLUMN_WIDTH};
      }
      break;
    }
    if (f < 0 || f > fields) {
      refuse(s, "Bad field.  ");
      continue;
    }
    columns[static_cast<size_t>(chosen++)] = {static_cast<int16_t>(f), DEFAULT_COLUMN_WIDTH};
    mark_listed(s, f, first_listed, last_listed);
  }
  return true;
}

}  // namespace

// Each call builds a new TableView, so cursor, first column and page size start afresh when a
// continued search fills the table again.
int table_view(Session& s, int top_row, int /*bottom_row*/, int count) {
  return TableView(s, top_row, count).run();
}

void table_setup(Session& s) {
  ViewState& v = s.view;
  if (table_capacity(s) <= 0) {
    top_message(s, "Not enough memory for table use. ");
    beep(s);
    press_space(s);
    return;
  }
  s.console.screen_title = "VIEW/EDIT TABLE";
  s.form.current_page = 0;
  v.table_form_changed = false;
  // An entry of 0 ends the table, so leftovers from an earlier search must go before new records
  // are entered.
  std::fill(s.areas.record_table.begin(), s.areas.record_table.end(), uint16_t{0});
  v.table_count = 0;
  draw_frame(s);
  // Columns set up earlier are used again without questions; an Esc below returns before
  // table_form_loaded is set, so the next call asks again.
  if (!v.table_form_loaded) {
    v.columns = {};
    v.table_form_from_file = false;
    top_message(s, "Use table form file (Y/N)? <Y>");
    const int answer = ask_yes_no(s);
    if (answer == KEY_ESC) return;
    // A form file that cannot be loaded leads on to choosing the columns by hand.
    if (answer != 'N' && load_table_form(s)) v.table_form_from_file = true;
    if (!v.table_form_from_file) {
      v.columns = {};
      if (!choose_columns(s)) return;
    }
  }
  if (columns_in_use(v.columns) == 0) return;
  v.table_form_loaded = true;
  s.loop.table_mode = true;
  select_records(s);
  // Columns that came from a file and were not altered in the view are not offered for saving.
  if (v.table_form_from_file && !v.table_form_changed) return;
  clear_bottom_line(s);
  top_message(s, "Save table parameters (Y/N)? <N>");
  if (ask_yes_no(s) != 'Y') {
    clear_top_line(s);
    return;
  }
  if (!save_table_form(s)) {
    bottom_message(s, "Table not saved. ");
    press_space(s);
  }
}

}  // namespace vorn
