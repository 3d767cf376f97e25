// The selection dialogue: search data typed into a blank copy of the form, a criterion chosen
// for every field filled, and the fetch of records by number ("=" and "+" in field 1).
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/dialogue.h"
#include "entry/field_editor.h"
#include "form/form_page.h"
#include "loop_state.h"
#include "platform/keys.h"
#include "session.h"
#include "storage/coding.h"
#include "storage/form_file.h"
#include "storage/record_file.h"
#include "view/browse.h"
#include "view/selection.h"
#include "view/view_common.h"

namespace vorn {

namespace {

using namespace view;

// "Enter " is 6 characters and each label in criteria_prompt is padded to 15, so the text starts
// at column 21, just after the "[". A label of another length would break this.
constexpr int SECOND_VALUE_COL = 21;
constexpr int SECOND_VALUE_MAX = 40;

void refuse_numeric(Session& s) {
  refuse(s, "Enter a number, or * for any, in a numeric field. ");
  clear_bottom_line(s);
}

// The value of a field of the search values as text, up to its first zero byte.
std::string value_text(const uint8_t* value, int size) {
  // A value that fills its field has no zero byte, so size must end the scan.
  int n = 0;
  while (n < size && value[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(value), static_cast<size_t>(n));
}

// One run of the dialogue. values_ points into the session's criteria buffer, which the class does
// not own: the first values lie at the record's own offsets, the second values record_size + 2
// bytes further on.
class SelectionDialogue {
 public:
  explicit SelectionDialogue(Session& s)
      : s_(s), values_(search_values(s)), count_(s.file.field_count) {}

  int run();

 private:
  // How a round of editing ended: Esc makes run return 0, Search starts the search, Fetched means
  // the records were already shown by number, and Restart opens the form again with a fetched
  // record as search data.
  enum class End { Esc, Search, Fetched, Restart };

  int page_of(int field) const { return field_def(s_, field).page; }
  bool hidden(int field) const { return field_def(s_, field).name.empty(); }
  // Offsets 0 and 1 hold the record's status word, so a field that begins there, or runs past the
  // record, is not typed into.
  bool editable(int field) const {
    const FieldDef d = field_def(s_, field);
    return d.size > 0 && d.offset >= 2 && d.offset + d.size <= s_.file.record_size;
  }
  bool any_value() const {
    for (int n = 1; n < count_; ++n) {
      const FieldDef d = field_def(s_, n);
      if (d.size > 0 && d.offset + d.size <= s_.file.record_size && values_[d.offset] != 0) {
        return true;
      }
    }
    return false;
  }

  void start();
  End edit_loop();
  void draw();
  void move(const Key& key);
  void pass_hidden(bool backwards);
  bool value_acceptable(int field, const uint8_t* value);
  void criteria_prompt(int field);
  End fetch_by_number(bool plus);

  Session& s_;
  uint8_t* values_;
  int count_;
  int field_ = 1;
  // The direction of travel, used to step over fields that cannot be edited.
  Key last_move_;
  bool must_draw_ = true;
  bool show_values_ = false;
};

// Called once, before the loop in run, so that values and criteria survive a Restart or a kept
// search. The criteria buffer is filled with zeros and not resized, which keeps values_ valid.
void SelectionDialogue::start() {
  ViewState& v = s_.view;
  for (int n = 1; n < count_; ++n) set_criterion(s_, n, CODE_EQ);
  std::fill(v.criteria.begin(), v.criteria.end(), uint8_t{0});
  v.required_matches = 0;
  v.partial_search = false;
  v.count_only = false;
  v.number_mode = false;
  v.chain_walk = false;
  v.batch_field = 0;
  v.delete_all = false;
  v.skip_index_delete = false;
  v.index_changes_pending = 0;
  v.last_shown = 0;
  v.reread_record = false;
  s_.entry.jump_field = 0;
  v.start_field = 0;
}

void SelectionDialogue::draw() {
  s_.form.current_field = field_;
  draw_frame(s_);
  // Values typed before the page was left are shown when it comes back.
  show_page(s_, show_values_ || any_value(), values_);
  must_draw_ = false;
}

// Going back, a hidden field 1 turns the direction round: with fields 1 and 2 hidden, a step back
// from 3 goes 2, 1, 2 and ends on 3. The count of tries ends the loop when every field is hidden.
void SelectionDialogue::pass_hidden(bool backwards) {
  for (int tries = 0; tries < count_ && hidden(field_); ++tries) {
    if (backwards && field_ > 1) {
      --field_;
      continue;
    }
    backwards = false;
    field_ = field_ + 1 < count_ ? field_ + 1 : 1;
  }
}

// F3 walks back to the last field of an earlier page, F4 on to the first field of a later one. A
// key not named here steps forward, and past the last field the cursor returns to field 1.
void SelectionDialogue::move(const Key& key) {
  const int page = s_.form.current_page;
  const int before = field_;
  if (key.is(F1)) {
    if (field_ > 1) --field_;
  } else if (key.is(F3)) {
    if (page > 1) {
      while (field_ > 1 && page_of(field_) == page) --field_;
    }
  } else if (key.is(F4)) {
    const int last_page = page_of(count_ - 1);
    if (page < last_page) {
      while (field_ < count_ - 1 && page_of(field_) == page) ++field_;
    }
  } else {
    ++field_;
  }
  if (field_ >= count_ || field_ < 1) field_ = 1;
  pass_hidden(key.is(F1) || key.is(F3));
  // Ret never skips a whole page: the cursor stays where it was.
  if (key.is_char(KEY_RET) && page_of(field_) > page + 1) field_ = before;
}

// Checks types N and C only, and lets an empty value through. "1,250" passes and so does a lone
// "*", but "+" is refused because it has no digit. First and second values both go through here.
bool SelectionDialogue::value_acceptable(int field, const uint8_t* value) {
  const FieldDef d = field_def(s_, field);
  if ((d.type != 'N' && d.type != 'C') || value[0] == 0) return true;
  if (numeric_criterion_ok(value, d.size)) return true;
  refuse_numeric(s_);
  return false;
}

// Ret keeps the code shown, while a digit is stored at once without Ret. Codes below BT need
// nothing more; the others go on to ask for the second value.
void SelectionDialogue::criteria_prompt(int field) {
  const std::string head = "Criteria (0:NE 1:EQ 2:GT 3:GE 4:LT 5:LE";
  char tail[48];
  std::snprintf(tail, sizeof tail, " 6:BT 7:BE 8:AND 9:OR): <%d>", criterion(s_, field));
  top_message(s_, head + tail);
  // The text ends in "<d>", so the digit is the last character but one: 39 + 27 characters give
  // column 64. This holds because criterion never gives more than one digit.
  const int digit_col = static_cast<int>(head.size() + std::strlen(tail)) - 2;
  for (;;) {
    set_cursor(s_, TOP_MESSAGE_LINE, digit_col);
    const int key = read_key(s_);
    if (s_.console.key_extended) {
      beep(s_);
      continue;
    }
    if (key == KEY_RET) break;
    if (key >= '0' && key <= '9') {
      set_criterion(s_, field, key - '0');
      put_at(s_, TOP_MESSAGE_LINE, digit_col, std::string(1, static_cast<char>(key)));
      break;
    }
    beep(s_);
  }
  const int code = criterion(s_, field);
  if (code < CODE_BT) return;
  const char* label = code <= CODE_BE    ? "upper limit   ["
                      : code == CODE_AND ? "AND criterion ["
                                         : "OR criterion  [";
  const FieldDef d = field_def(s_, field);
  const int w = std::min(d.size, SECOND_VALUE_MAX);
  // With a record_size of 100, a field at offset 10 has its second value at 112. The search looks
  // for it at the same place, so the two must agree.
  uint8_t* second = values_ + s_.file.record_size + 2 + d.offset;
  for (;;) {
    top_message(s_, std::string("Enter ") + label);
    put_string(s_, value_text(second, w));
    put_at(s_, TOP_MESSAGE_LINE, SECOND_VALUE_COL + w, "]");
    set_cursor(s_, TOP_MESSAGE_LINE, SECOND_VALUE_COL);
    std::string buf;
    // A 0 here leaves the old second value in place, but the criterion code chosen above stays
    // set.
    if (text_input(s_, buf, w, true) == 0) return;
    // Filled with zeros to the full field size, so that copying it whole leaves no tail of a
    // longer old value: "99" typed over "12345" is stored as "99" and zeros.
    std::vector<uint8_t> typed(static_cast<size_t>(d.size), 0);
    const std::string text = input_text(buf);
    std::memcpy(typed.data(), text.data(), std::min(text.size(), static_cast<size_t>(w)));
    if (!value_acceptable(field, typed.data())) continue;
    std::memcpy(second, typed.data(), typed.size());
    return;
  }
}

// Shows records from a typed number on, or, with plus, takes the one record as new search data. A
// negative number walks the deleted chain from its first record instead, and 0 shows nothing.
SelectionDialogue::End SelectionDialogue::fetch_by_number(bool plus) {
  ViewState& v = s_.view;
  ActiveFile& f = s_.file;
  top_message(s_, "Record #: ");
  std::string buf;
  number_input(s_, buf, 5);
  if (s_.console.input_escaped) return End::Fetched;
  long n = decimal_value(input_text(buf));
  v.number_mode = true;
  if (n < 0) {
    n = f.first_deleted;
    v.chain_walk = true;
    f.read_backwards = true;
    if (n == 0) top_message(s_, "No deleted records. ");
  }
  if (s_.loop.table_mode) top_message(s_, "Searching ...");
  int count = 0;
  int steps = 0;
  bool closed = false;
  End end = End::Fetched;
  while (n != 0) {
    if (n > f.record_count) {
      char msg[40];
      std::snprintf(msg, sizeof msg, "Last record is %d", f.record_count);
      top_message(s_, msg);
      break;
    }
    // A chain that runs in a circle would be walked for ever.
    if (v.chain_walk && ++steps > f.record_count) {
      top_message(s_, "The chain is corrupt. ");
      break;
    }
    uint8_t* record = read_record(s_, static_cast<int>(n), false);
    if (record == nullptr) {
      bottom_message(s_, "Read error.  ");
      press_space(s_);
      break;
    }
    ++count;
    // Taken before the record is shown: an un-delete there makes the record live, and the next
    // one of the chain is the one its status word named.
    const int link = get_u16(record) & MAX_RECORD_NUMBER;
    // The copy also replaces the "+" typed in field 1. Leaving by break rather than return lets
    // the walk's flags be reset below, and closed keeps end_search from running for a record that
    // was not shown.
    if (plus) {
      std::memcpy(values_, record, static_cast<size_t>(f.record_size));
      end = End::Restart;
      closed = true;
      break;
    }
    if (s_.loop.table_mode) {
      // The last record ends a walk by number; a walk of the chain ends where the chain does,
      // wherever the last record lies in it.
      const bool last = v.chain_walk ? link == 0 : n >= f.record_count;
      if (!deliver_record(s_, static_cast<int>(n), record, count) || last) {
        end_search(s_, count);
        closed = true;
        break;
      }
      n = v.chain_walk ? link : n + 1;
      continue;
    }
    const int answer = browse_record(s_, static_cast<int>(n), record);
    if (v.reread_record) {
      reread_from_file(s_, static_cast<int>(n));
      v.reread_record = false;
    }
    if (answer == 0) break;
    // In the chain both answers follow the link. By number, Back from record 1 gives 0, which ends
    // the loop, and Next from the last record ends it at the range check with a message.
    n = v.chain_walk ? link : answer == BROWSE_NEXT ? n + 1 : n - 1;
  }
  // Covers the ways out that did not close the search themselves: a stop, a bad number, a read
  // error, a corrupt chain, or a walk that never began.
  if (!closed) end_search(s_, count);
  v.chain_walk = false;
  f.read_backwards = false;
  v.number_mode = false;
  return end;
}

// Each pass edits one field and then acts on the key that ended it. A refused value keeps the
// cursor on its field, and a move to another page asks for a redraw on the next pass.
SelectionDialogue::End SelectionDialogue::edit_loop() {
  ViewState& v = s_.view;
  int passes = 0;
  for (;;) {
    if (must_draw_) draw();
    Key key;
    if (!editable(field_)) {
      // A field without bytes (a calculated field of size 0) is passed over in the direction
      // the cursor was going; a form without any field to type into ends the dialogue.
      if (++passes > count_) return End::Esc;
      // F1 does not move from field 1, so without this an uneditable field 1 would hold the cursor
      // until the passes ran out. move takes the empty key as a step forward.
      if (last_move_.is(F1) && field_ == 1) last_move_ = Key{};
      key = last_move_;
    } else {
      passes = 0;
      if (!v.help_toggle) top_message(s_, "Enter search data for record selection.");
      key.code = edit_field(s_, field_, values_, v.help_toggle);
      key.ext = s_.console.key_extended;
      if (key.is_char(KEY_ESC)) return End::Esc;
      if (key.is_char(KEY_RET) || key.is(F1) || key.is(F2)) last_move_ = key;
      // The page keys are remembered as single steps, so that an uneditable field met after a page
      // change is passed by one field and not by another whole page.
      if (key.is(F3)) last_move_ = Key{F1, true};
      if (key.is(F4)) last_move_ = Key{F2, true};
    }
    const FieldDef d = field_def(s_, field_);
    const uint8_t* value = editable(field_) ? values_ + d.offset : nullptr;
    const bool has_value = value != nullptr && value[0] != 0;
    const std::string text = has_value ? value_text(value, d.size) : "";
    // The whole text must match: "=5" in field 1 is an ordinary search value.
    const bool fetch = field_ == 1 && (text == "=" || text == "+");

    if (key.is_char(KEY_CTRL_F)) {
      const int jump = s_.entry.jump_field;
      if (jump >= 1 && jump < count_) field_ = jump;
    } else if (key.is(F5)) {
      if (s_.params.user_help_messages) v.help_toggle = !v.help_toggle;
    } else if (key.is(F9)) {
      // stays on the field
    } else {
      const bool ends = key.is(F10) || key.is(F8);
      // Tested before value_acceptable, which would refuse "=" and "+" in a numeric field 1.
      if (fetch && (ends || key.is_char(KEY_RET))) {
        s_.entry.adding = false;
        return fetch_by_number(text == "+");
      }
      if (has_value && !value_acceptable(field_, value)) continue;
      if (ends) {
        if (key.is(F8)) v.partial_search = true;
        v.dialogue_end_page = s_.form.current_page;
        v.dialogue_end_field = field_;
        if (s_.form.current_page != 1) v.start_field = -1;
        return End::Search;
      }
      // Leaving a filled field with another key asks nothing and keeps its criterion, which is EQ
      // until one is chosen.
      if (key.is_char(KEY_RET) && has_value) criteria_prompt(field_);
      move(key);
    }
    const int page = page_of(field_);
    if (page != s_.form.current_page) {
      s_.form.current_page = page;
      must_draw_ = true;
    } else {
      s_.form.current_field = field_;
    }
  }
}

// Gives 0 after Esc or when there is no form to fill, 1 after a search or a fetch. Field numbers
// start at 1, so a count below 2 means no fields.
int SelectionDialogue::run() {
  if (values_ == nullptr || count_ < 2) return 0;
  start();
  for (;;) {
    if (s_.loop.current_task == TASK_VIEW) s_.console.screen_title = "VIEW/EDIT REC'S";
    field_ = 1;
    pass_hidden(false);
    s_.form.current_page = std::max(page_of(field_), 1);
    must_draw_ = true;
    s_.entry.adding = true;
    last_move_ = Key{F2, true};
    ViewState& v = s_.view;
    // Cleared for each round, since only F8 sets it; otherwise F10 after a kept partial search
    // would run as a partial search again.
    v.partial_search = false;
    v.count_only = false;
    const End end = edit_loop();
    s_.entry.adding = false;
    v.index_changes_pending = 0;
    if (end == End::Esc) return 0;
    if (end == End::Restart) {
      show_values_ = true;
      continue;
    }
    if (end == End::Fetched) return 1;
    search_records(s_, values_);
    // The search's own result is not used: only a partial search offers another round, even when
    // it was given up at its prompts.
    if (!v.partial_search) return 1;
    bottom_message(s_, "Keep previous data (Y/N)? <N>");
    if (ask_yes_no(s_) != 'Y') return 1;
    show_values_ = true;
  }
}

}  // namespace

int select_records(Session& s) {
  return SelectionDialogue(s).run();
}

}  // namespace vorn
