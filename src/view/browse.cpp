// The record browse screen and the batch change it starts.
#include "view/browse.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/dialogue.h"
#include "entry/field_editor.h"
#include "form/find_field.h"
#include "form/form_page.h"
#include "form/recalc.h"
#include "index/index_file.h"
#include "index/index_update.h"
#include "loop_state.h"
#include "platform/keys.h"
#include "session.h"
#include "storage/coding.h"
#include "storage/form_file.h"
#include "storage/record_file.h"
#include "view/view_common.h"

namespace vorn {

namespace {

using namespace view;

constexpr int ALT_F1 = SCAN_ALT_F1;
constexpr uint8_t KEY_CTRL_U = 21;
constexpr int RECORD_NUMBER_COL = 50;
// Shares its column with the record number but stands on the top message line, not the status
// line.
constexpr int DELETED_COL = 50;
constexpr int MARK_COL = 70;
// At most 60 characters of field 1 are shown, so the cursor can wait at column 62 clear of the
// text.
constexpr int FIELD1_COPY = 60;
constexpr int FIELD1_WAIT_COL = 62;

// Stops at the first NUL, at the field's size or at at_most, whichever comes first.
std::string field_text(const uint8_t* record, const FieldDef& d, int at_most) {
  std::string out;
  for (int i = 0; i < d.size && i < at_most && record[d.offset + i] != 0; ++i) {
    out += static_cast<char>(record[d.offset + i]);
  }
  return out;
}

// One visit to one record. run() loops over act() and edit(), which move field_ and count edits in
// changes_; the edits stay in the caller's record buffer until finish() writes them.
class Browse {
 public:
  Browse(Session& s, int n, uint8_t* record)
      : s_(s), n_(n), record_(record), count_(s.file.field_count) {}

  int run();

 private:
  // No stays on the record, Next leaves through finish(), which saves, and Stop makes run() return
  // 0 with nothing more written.
  enum class Leave { No, Next, Stop };

  FieldDef def(int field) const { return field_def(s_, field); }
  int page_of(int field) const { return def(field).page; }
  bool hidden(int field) const { return def(field).name.empty(); }
  bool calculated(int field) const { return def(field).type == 'C'; }
  // Fields run from 1 to count_ - 1 here, so the last one gives the last page.
  int last_page() const { return page_of(count_ - 1); }

  void start_place();
  void draw();
  void show_help_and_marks();
  Key read();
  Leave act(const Key& key);
  Leave edit();
  Leave leave_asking();
  void start_batch();
  void remove();
  template <typename Write>
  bool as_stored(Write write);
  void previous_named();
  void pass_hidden_forward();
  int finish();

  Session& s_;
  int n_;
  uint8_t* record_;
  int count_;
  int field_ = 1;
  int result_ = BROWSE_NEXT;
  // Edits not yet saved; above 0 the user is asked on leaving, and finish() writes the record.
  int changes_ = 0;
  bool auto_edit_ = false;
  bool deleted_ = false;
  // How many of this record's edits touched the index key while the record was live.
  int key_edits_ = 0;
  std::string field1_;
  // The record as the file holds it: a delete or an un-delete writes only its new status, not
  // the edits still waiting for the save question.
  std::vector<uint8_t> stored_;
};

// Runs `write` (true when it wrote the record) on the record as stored, then puts the edits not
// yet saved back over it, under the status word it now has. The index follows what was written;
// a key edit that is still to be saved counts as one the index does not follow, now that the
// record is live.
template <typename Write>
bool Browse::as_stored(Write write) {
  const size_t size = stored_.size();
  // With no edits waiting, the buffer already matches the file and can be written directly; only
  // the two status bytes of the copy then need renewing.
  if (changes_ == 0 || size < 2) {
    const bool written = write();
    if (written && size >= 2) std::copy(record_, record_ + 2, stored_.begin());
    return written;
  }
  const std::vector<uint8_t> edited(record_, record_ + size);
  // The first two bytes are the status word and stay as they are; the rest goes back to the stored
  // content for the write.
  std::copy(stored_.begin() + 2, stored_.end(), record_ + 2);
  const bool written = write();
  std::copy(record_, record_ + 2, stored_.begin());
  std::copy(edited.begin() + 2, edited.end(), record_ + 2);
  // A zero status word means the record is live. edit() does not count key edits on a deleted
  // record, so one made before the un-delete is found here by comparing the key bytes.
  if (written && get_u16(record_) == 0 && index_active(s_)) {
    const FieldDef k = def(index_key_field(s_));
    if (k.size > 0 && k.offset + k.size <= static_cast<int>(size) &&
        !std::equal(edited.begin() + k.offset, edited.begin() + k.offset + k.size,
                    stored_.begin() + k.offset)) {
      ++key_edits_;
      ++s_.view.index_changes_pending;
    }
  }
  return written;
}

void Browse::start_place() {
  ViewState& v = s_.view;
  // -1 asks for the field where the dialogue ended, and is used up at once. A positive start_field
  // stays set, so the following records open on the same field.
  if (v.start_field == -1) {
    field_ = v.dialogue_end_field;
    v.start_field = 0;
  } else if (v.start_field > 0 && v.start_field < count_) {
    field_ = v.start_field;
  } else {
    field_ = 1;
  }
  if (field_ < 1 || field_ >= count_) field_ = 1;
  pass_hidden_forward();
  s_.form.current_page = std::max(page_of(field_), 1);
}

void Browse::draw() {
  s_.form.current_field = field_;
  draw_frame(s_);
  show_page(s_, true, record_);
  char buf[16];
  // The number is padded to five places: record 42 shows as "[   42]".
  std::snprintf(buf, sizeof buf, "[%5d]", n_);
  put_at(s_, STATUS_LINE, RECORD_NUMBER_COL, buf);
}

void Browse::show_help_and_marks() {
  const int page = s_.form.current_page;
  set_cursor(s_, BOTTOM_MESSAGE_LINE, 0);
  std::string help;
  // Keys are offered only where they lead somewhere: field 1 of a one-page form gets neither F1
  // nor F3 nor F4.
  if (field_ > 1) help += "F1:-fld ";
  if (field_ < count_ - 1) help += "Ret/F2:+fld ";
  if (page > 1) help += "F3:-page ";
  if (page < last_page()) help += "F4:+page ";
  help += "F6:Del-rec ";
  if (!calculated(field_)) help += "F7/F9:Edit-fld ";
  help += "F10:Next-rec";
  put_string(s_, help);
  clear_to_eol(s_);
  clear_top_line(s_);
  if (deleted_) put_at(s_, TOP_MESSAGE_LINE, DELETED_COL, "Deleted");
  if (calculated(field_)) {
    put_at(s_, TOP_MESSAGE_LINE, 0, help_string(s_, field_));
    put_at(s_, TOP_MESSAGE_LINE, MARK_COL, "Calc");
  } else if (is_index_field(s_, field_)) {
    put_at(s_, TOP_MESSAGE_LINE, MARK_COL, "Index");
  }
  s_.form.current_field = field_;
  update_page_field(s_, page, field_);
  // Comes last, since the messages written above have moved the cursor.
  cursor_to_data(s_, field_);
}

Key Browse::read() {
  Key key;
  key.code = read_key(s_);
  // Belongs to the key just read, so it is taken before another read can replace it.
  key.ext = s_.console.key_extended;
  return key;
}

void Browse::previous_named() {
  // Looks for a named field rather than stepping back once: run() pushes a hidden field forward
  // again, so from field 4 with field 3 hidden a single step would end on 4. If no earlier field
  // has a name, field_ stays.
  for (int f = field_ - 1; f >= 1; --f) {
    if (!hidden(f)) {
      field_ = f;
      return;
    }
  }
}

void Browse::pass_hidden_forward() {
  while (field_ < count_ && hidden(field_)) ++field_;
  // With only hidden fields left ahead, the search turns back from the end. With count_ 6 and
  // field 5 hidden, a start at 5 runs to 6, is set to 5 and settles on 4.
  if (field_ >= count_) {
    field_ = count_ - 1;
    while (field_ > 1 && hidden(field_)) --field_;
  }
}

// F10 or Down: asks about the changes; the record is left either way.
Browse::Leave Browse::leave_asking() {
  if (changes_ > 0) {
    bottom_message(s_, "Save record with all changes (Y/N) <Y>");
    const int answer = ask_yes_no(s_);
    if (answer == 'N' || answer == KEY_ESC) {
      // With the count at 0 finish() writes nothing, and reread_record marks the buffer as no
      // longer matching the file. Any other answer keeps the count, and finish() saves.
      changes_ = 0;
      s_.view.batch_field = 0;
      s_.view.reread_record = true;
    }
  }
  return Leave::Next;
}

void Browse::start_batch() {
  ViewState& v = s_.view;
  if (s_.loop.table_mode) {
    refuse(s_, "Do batch changes from the table form. ");
    return;
  }
  if (is_index_field(s_, field_)) {
    refuse(s_, "Can't batch update the index field. ");
    return;
  }
  // On a deleted record or in number mode no batch is set up, and F7 goes on as a plain edit.
  if (!deleted_ && !v.number_mode) v.batch_field = field_;
}

Browse::Leave Browse::edit() {
  ViewState& v = s_.view;
  if (calculated(field_)) {
    v.batch_field = 0;
    auto_edit_ = false;
    return Leave::No;
  }
  const FieldDef d = def(field_);
  std::vector<uint8_t> before;
  // The field's old bytes are kept in case the batch question is declined.
  if (d.size > 0 && d.offset + d.size <= s_.file.record_size) {
    before.assign(record_ + d.offset, record_ + d.offset + d.size);
  }
  Key key;
  int changed = 0;
  // Ctrl-F opens the editor on the same field again, so the changes of each pass are added up.
  do {
    key.code = edit_field(s_, field_, record_, true);
    key.ext = s_.console.key_extended;
    changed += s_.entry.field_changed;
  } while (key.is_char(KEY_CTRL_F));
  if (s_.file.calc_field_count > 0) cursor_to_data(s_, field_);
  // If the user does not confirm the abort, the edit goes on below as if ended by a key that moves
  // nowhere.
  if (key.is_char(KEY_ESC) && confirm_abort(s_)) {
    v.reread_record = true;
    return Leave::Stop;
  }
  if (changed == 0) {
    v.batch_field = 0;
  } else {
    // An edit ended with F9 or F5 changed the record too: it is saved or discarded with the
    // rest, never left in memory unsaved.
    ++changes_;
    // The key field cannot be batch changed. Its edit is counted twice over: in key_edits_ for
    // this record, and in index_changes_pending for the view.
    if (is_index_field(s_, field_)) {
      v.batch_field = 0;
      if (!deleted_) {
        ++key_edits_;
        ++v.index_changes_pending;
      }
    } else if (v.batch_field != 0 && !key.is(F9) && !key.is(F5)) {
      top_message(s_, "Change field in all selected records (Y/N) <N>");
      if (ask_yes_no(s_) == 'Y') {
        const uint8_t* edited = record_ + d.offset;
        // The value ends at the first NUL or at the field's size: "SMITH" in a field of 10 gives 5
        // characters.
        v.batch_value.assign(
            reinterpret_cast<const char*>(edited),
            strnlen(reinterpret_cast<const char*>(edited), static_cast<size_t>(d.size)));
        v.batch_written = 0;
        bottom_message(s_, "Changing selected records...");
        refresh_screen(s_);
        auto_edit_ = false;
        // batch_field is still set and changes_ is above 0, so finish() hands this record to
        // change_field as the first of the batch.
        return Leave::Next;
      }
      // The declined value goes back, on the screen and in memory. Only this edit stops
      // counting: edits of other fields made before it still ask to be saved, for memory
      // would otherwise hold them while the file does not.
      v.batch_field = 0;
      // After two earlier edits changes_ stands at 3 here and goes back to 2.
      --changes_;
      std::copy(before.begin(), before.end(), record_ + d.offset);
      draw();
    }
  }
  auto_edit_ = false;
  // Moving on with Enter or F2, or back with F1, opens the next field's editor at once; run()
  // drops auto_edit_ on a calculated field.
  if (key.is_char(KEY_RET) || key.is(F2)) {
    if (field_ < count_ - 1) {
      ++field_;
      auto_edit_ = true;
    }
  } else if (key.is(F1)) {
    if (field_ > 1) {
      previous_named();
      auto_edit_ = true;
    }
  } else if (key.is(F9)) {
    auto_edit_ = true;
  }
  // Y or Enter leaves and saves. Any other answer stays on the record with the edits still
  // counted, so they are asked about again on leaving.
  if (key.is(F10) && !deleted_) {
    if (changes_ > 0) {
      bottom_message(s_, "Save edited record (Y/N)? <Y>");
      const int answer = ask_yes_no(s_);
      if (answer == 'Y' || answer == KEY_RET) return Leave::Next;
    } else {
      v.index_changes_pending = std::max(v.index_changes_pending - key_edits_, 0);
      key_edits_ = 0;
      v.reread_record = true;
    }
  }
  return Leave::No;
}

void Browse::remove() {
  ViewState& v = s_.view;
  if (deleted_) return;
  top_message(s_, "Delete this record (Y/N/A)? ");
  int answer = 0;
  for (;;) {
    const int key = read_key(s_);
    const bool ext = s_.console.key_extended;
    // Only plain characters are put in upper case ('y', 121, becomes 89, 'Y'); the code of an
    // extended key may fall in the same range without being a letter.
    answer = !ext && key >= 'a' && key <= 'z' ? key - 32 : key;
    if (!ext && (answer == 'Y' || answer == 'N' || answer == 'A')) break;
    if (!ext && answer == KEY_ESC) {
      answer = 'N';
      break;
    }
    beep(s_);
  }
  clear_top_line(s_);
  if (answer == 'N') return;
  if (answer == 'A') {
    top_message(s_, "Delete all selected records (Y/N)? <N>");
    beep(s_);
    // Deleting the whole selection needs a second, explicit Y; any other answer also spares the
    // record shown.
    if (ask_yes_no(s_) != 'Y') {
      clear_top_line(s_);
      return;
    }
    // During an index walk the keys are left in place without asking. Otherwise any answer but Y
    // leaves them, and delete_shown_record then marks the index as not current.
    if (v.index_walk) {
      v.skip_index_delete = true;
    } else if (index_is_current(s_)) {
      top_message(s_, "Update index (Y/N)? <N>");
      v.skip_index_delete = ask_yes_no(s_) != 'Y';
    }
    clear_top_line(s_);
    bottom_message(s_, "Deleting selected records...");
    refresh_screen(s_);
    // act() tests this flag after remove() and leaves for the next record, whether or not the
    // delete below succeeds.
    v.delete_all = true;
  }
  // Edits of the key field were counted as changes the index does not follow: it says so now,
  // before anything of this record is written.
  if (key_edits_ > 0) index_falls_behind(s_);
  if (as_stored([&] { return delete_shown_record(s_, n_, record_) != 0; })) deleted_ = true;
}

Browse::Leave Browse::act(const Key& key) {
  ViewState& v = s_.view;
  const int page = s_.form.current_page;
  if (key.is_char(KEY_RET) || key.is(F2)) {
    if (field_ < count_ - 1) ++field_;
  } else if (key.is(F1)) {
    previous_named();
  } else if (key.is(F3)) {
    // Walking back until the page changes lands on the last field of the page before, then passes
    // hidden ones. If page 2 starts at field 8, F3 from field 10 ends on 7.
    if (page > 1) {
      while (field_ > 1 && page_of(field_) == page) --field_;
      while (field_ > 1 && hidden(field_)) --field_;
    }
  } else if (key.is(F4)) {
    // Walking forward lands on the first field of the next page; run() then passes any hidden
    // fields.
    if (page < last_page()) {
      while (field_ < count_ - 1 && page_of(field_) == page) ++field_;
    }
  } else if (key.is(SCAN_HOME)) {
    // Home switches between the two ends: from field 1 to the last field, from anywhere else to
    // field 1.
    if (field_ == 1) {
      field_ = count_ - 1;
    } else {
      field_ = 1;
    }
  } else if (key.is(F5)) {
    // start_place() reads this for the next record, which then opens on the same field.
    v.start_field = field_;
  } else if (key.is(F6)) {
    remove();
    if (v.delete_all) return Leave::Next;
  } else if (key.is(F7)) {
    start_batch();
    // Repeats the tests of start_batch(), which has already told the user, so that a refused F7
    // does not open the editor.
    if (s_.loop.table_mode || is_index_field(s_, field_)) return Leave::No;
    return edit();
  } else if (key.is(F9)) {
    return edit();
  } else if (key.is(F10) || key.is(SCAN_DOWN)) {
    return leave_asking();
  } else if (key.is(F8) || key.is(SCAN_UP)) {
    // Going back works in the view task alone; elsewhere the key does nothing. result_ is set
    // before the question because finish() returns it whatever the answer.
    if (s_.loop.current_task == TASK_VIEW) {
      result_ = BROWSE_BACK;
      return leave_asking();
    }
  } else if (key.is(ALT_F1)) {
    // Shows field 1 as it was when the record was opened, not as edited since.
    top_message(s_, field1_);
    set_cursor(s_, TOP_MESSAGE_LINE, FIELD1_WAIT_COL);
    // Letters and digits are read and dropped; Space, Enter or Esc ends the wait.
    while (read_key(s_) > KEY_SPACE) {
    }
  } else if (key.is_char(KEY_CTRL_U)) {
    if (as_stored([&] { return undelete_shown_record(s_, n_, record_) != 0; })) deleted_ = false;
  } else if (key.is_char(KEY_CTRL_F)) {
    bottom_message(s_, "Field: ");
    std::string buf;
    if (text_input(s_, buf, FIELD_NAME_LENGTH, true) > 0) {
      const int f = find_field(s_, input_text(buf));
      // A name that is not found, or a number outside the fields, leaves the place unchanged.
      if (f >= 1 && f < count_) field_ = f;
    }
  } else if (key.is_char(KEY_ESC)) {
    // Esc drops unsaved edits without a question, so the buffer must be read afresh.
    if (changes_ > 0) v.reread_record = true;
    return Leave::Stop;
  } else {
    beep(s_);
  }
  return Leave::No;
}

int Browse::finish() {
  ViewState& v = s_.view;
  if (changes_ > 0) {
    // change_field writes the whole record, including edits of other fields, and its result takes
    // the place of result_.
    if (v.batch_field != 0) return change_field(s_, n_, record_);
    // Marked before the write, so that the file does not hold a new key under an index still
    // called current.
    if (key_edits_ > 0 && !deleted_) index_falls_behind(s_);
    v.reread_record = false;
    if (!write_record(s_, n_, record_)) return 0;
  }
  if (s_.form.current_page != 1) draw_status_line(s_);
  return result_;
}

int Browse::run() {
  ViewState& v = s_.view;
  // Field 0 is not shown, so fewer than two leaves nothing to browse.
  if (record_ == nullptr || count_ < 2) return 0;
  s_.entry.numeric_changes = 0;
  v.sequence_number = 1;
  start_place();
  deleted_ = (get_u16(record_) & DELETED_FLAG) != 0;
  field1_ = field_text(record_, def(1), FIELD1_COPY);
  // Taken before any key is read, while the buffer still holds no edits; as_stored() relies on
  // this.
  if (s_.file.record_size > 0) stored_.assign(record_, record_ + s_.file.record_size);
  // The outer loop redraws the screen when the page changes; the inner one handles keys on the
  // same page.
  for (;;) {
    draw();
    for (;;) {
      Leave leave = Leave::No;
      if (auto_edit_ && !calculated(field_)) {
        leave = edit();
      } else {
        auto_edit_ = false;
        show_help_and_marks();
        leave = act(read());
      }
      if (leave == Leave::Stop) return 0;
      if (leave == Leave::Next) return finish();
      // act() and edit() may leave field_ on a hidden field; this one call puts it right for them
      // before the page is worked out.
      pass_hidden_forward();
      const int page = std::max(page_of(field_), 1);
      if (page != s_.form.current_page) {
        s_.form.current_page = page;
        break;
      }
    }
  }
}

}  // namespace

int browse_record(Session& s, int record_number, uint8_t* record) {
  return Browse(s, record_number, record).run();
}

int change_field(Session& s, int record_number, uint8_t* record) {
  ViewState& v = s.view;
  const FieldDef d = field_def(s, v.batch_field);
  // An offset below 2 would overwrite the status word at the start of the record.
  if (record == nullptr || d.size <= 0 || d.offset < 2 || d.offset + d.size > s.file.record_size) {
    return 0;
  }
  // The whole record is kept, not just the field, because the recalculation may change others.
  std::vector<uint8_t> before(record, record + s.file.record_size);
  uint8_t* field = record + d.offset;
  // Cleared first, so that a shorter value leaves no tail: "SMITH" over "JOHNSON" would otherwise
  // read "SMITHON".
  std::memset(field, 0, static_cast<size_t>(d.size));
  const std::string& value = v.batch_value;
  // A value starting with "#" stands for a running number when the field has at least 5 bytes and
  // numeric_changes is above 0. Browse::run() sets the sequence to 1, so successive records get 1,
  // 2, 3, each followed by NULs.
  if (!value.empty() && value[0] == '#' && s.entry.numeric_changes > 0 && d.size >= 5) {
    char number[16];
    const int len = std::snprintf(number, sizeof number, "%d", v.sequence_number++);
    std::memcpy(field, number, static_cast<size_t>(std::min(len, d.size)));
  } else {
    std::memcpy(field, value.data(), std::min(value.size(), static_cast<size_t>(d.size)));
    if (s.file.calc_field_count > 0 && s.entry.numeric_changes > 0) recalc_record(s, record, false);
  }
  if (!write_record(s, record_number, record)) {
    // Memory goes back to what the file holds.
    std::copy(before.begin(), before.end(), record);
    return 0;
  }
  // Counts written records only; report_batch_stopped shows this number.
  ++v.batch_written;
  return 1;
}

void report_batch_stopped(Session& s) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "Changed %d records; the rest are unchanged. ",
                s.view.batch_written);
  refuse(s, buf);
}

void index_falls_behind(Session& s) {
  // Once the index is marked this does nothing, so callers need not check whether another has
  // marked it.
  if (index_is_current(s)) mark_index_not_current(s);
}

int delete_shown_record(Session& s, int record_number, uint8_t* record) {
  ViewState& v = s.view;
  const bool leave_index = v.skip_index_delete;
  // The key stays behind while the record goes: the index is marked first.
  if (leave_index) index_falls_behind(s);
  // Success is judged by the deleted flag in the record, not by this result, which only decides
  // whether a pending index change is counted.
  const int removed = delete_record(s, record_number, record, leave_index);
  if ((get_u16(record) & DELETED_FLAG) == 0) return 0;  // not written; reported
  if (!removed) ++v.index_changes_pending;
  return 1;
}

int undelete_shown_record(Session& s, int n, uint8_t* record) {
  ActiveFile& f = s.file;
  clear_top_line(s);
  const uint16_t status = get_u16(record);
  // Deleted records form a chain: first_deleted names the newest, and each status word holds the
  // flag together with the number of the next. Only the head can be taken off without breaking the
  // chain.
  if ((status & DELETED_FLAG) != 0 && n == f.first_deleted) {
    const int old_first = f.first_deleted;
    // If first_deleted is 12 and record 12 names 7, un-deleting 12 makes 7 the new head, and the
    // message below reports it.
    f.first_deleted = status & MAX_RECORD_NUMBER;
    put_u16(record, 0);
    bool written = write_record(s, n, record);
    if (written) {
      put_header_fields(s);
      // Record 0 is the file header. It is written after the record, and if that fails the
      // record's old status is written back.
      if (!write_record(s, 0, s.areas.file_ram.data())) {
        // The header still names the record as deleted: so must the record.
        put_u16(record, status);
        write_record(s, n, record);
        written = false;
      }
    }
    // Both the record and the header fields in memory return to their old values, so the chain is
    // as it was before the attempt.
    if (!written) {
      put_u16(record, status);
      f.first_deleted = old_first;
      put_header_fields(s);
      wait_top(s, "Bad Un-delete.  ");
      return 0;
    }
    // An index that is already behind is left alone; a failed insert is counted as pending while
    // the un-delete itself stands.
    if (index_is_current(s) && !index_insert(s, n, record)) ++s.view.index_changes_pending;
    if (f.first_deleted != 0) {
      char buf[48];
      std::snprintf(buf, sizeof buf, "Next deleted rec: [%d].  ", f.first_deleted);
      wait_top(s, buf);
    }
    return 1;
  }
  // This record is not the head of the chain, or not deleted at all: the user is told which one
  // can be brought back now.
  if (f.first_deleted != 0) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "Last deleted record is %d.  ", f.first_deleted);
    wait_top(s, buf);
  } else {
    wait_top(s, "No deleted records. ");
  }
  return 0;
}

}  // namespace vorn
