// The page editor: walking fields and pages, the field commands, and the rules that keep the
// record layout of an existing file intact outside the Create task.
#include "design/page_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/design_rig.h"
#include "design/stored_bytes.h"
#include "form/form_page.h"
#include "loop_state.h"
#include "storage/form_file.h"

namespace vorn {
namespace {

using testing::DesignRig;
using testing::text_at;

// Fields named F1, F2, ... of size 5 on the given pages, one row apart, help "help n".
void form_on_pages(DesignRig& rig, const std::vector<int>& pages) {
  int n = 1;
  for (int page : pages) {
    rig.field(n, page, "F" + std::to_string(n), 'A', 3 + n, 0, 3 + n, 10, 5,
              "help " + std::to_string(n));
    ++n;
  }
}

std::vector<int> pages_of(const Session& s) {
  std::vector<int> out;
  for (int n = 1; field_def(s, n).page != 0; ++n) out.push_back(field_def(s, n).page);
  return out;
}

std::vector<std::string> names_of(const Session& s) {
  std::vector<std::string> out;
  for (int n = 1; field_def(s, n).page != 0; ++n) out.push_back(field_def(s, n).name);
  return out;
}

int edit(DesignRig& rig, bool from_first = true) {
  int result = -1;
  EXPECT_TRUE(rig.run([&] { result = edit_form(rig.s(), from_first); }));
  return result;
}

TEST(PageEditor, DeleteWhileCreatingClosesUpFieldsAndPages) {
  struct Case {
    std::vector<int> pages;
    std::string keys;  // from field 1 to the field deleted
    std::vector<int> pages_after;
    std::vector<std::string> names_after;
  };
  const Case cases[] = {
      // The only field of page 2: page 3 becomes page 2.
      {{1, 2, 3, 3}, "<F2>", {1, 2, 2}, {"F1", "F3", "F4"}},
      // One of two fields of page 2: the pages stay.
      {{1, 2, 2, 3}, "<F2>", {1, 2, 3}, {"F1", "F3", "F4"}},
      // The first field.
      {{1, 1, 2}, "", {1, 2}, {"F2", "F3"}},
  };
  for (const Case& c : cases) {
    DesignRig rig(c.keys + "<F9>d<F10>");
    form_on_pages(rig, c.pages);
    EXPECT_EQ(edit(rig), static_cast<int>(c.pages.size()));
    EXPECT_EQ(pages_of(rig.s()), c.pages_after) << c.keys;
    EXPECT_EQ(names_of(rig.s()), c.names_after) << c.keys;
    // The help texts moved with their fields, and the freed entry is empty.
    EXPECT_EQ(help_string(rig.s(), 2), "help 3") << c.keys;
    const int freed = static_cast<int>(c.pages.size());
    EXPECT_EQ(field_def(rig.s(), freed).page, 0);
    EXPECT_EQ(help_string(rig.s(), freed), "");
  }
}

TEST(PageEditor, DeletingTheLastFieldGoesToTheOneBefore) {
  DesignRig rig("<F2><F2><F9>d<F10>");
  form_on_pages(rig, {1, 1, 2});
  EXPECT_EQ(edit(rig), 3);
  EXPECT_EQ(rig.s().design.edit_field, 2);
  EXPECT_EQ(rig.s().form.current_page, 1);
  EXPECT_EQ(text_at(rig.screen(), 0, 60, 19), "Page:1    Field:2  ");
}

TEST(PageEditor, DeletingTheOnlyFieldEndsTheEditor) {
  DesignRig rig("<F9>d");
  form_on_pages(rig, {1});
  EXPECT_EQ(edit(rig), 1);
  EXPECT_EQ(rig.s().form.current_page, 0);
}

TEST(PageEditor, OutsideCreateDeleteAndHideOnlyHideTheField) {
  // D on field 2, then H on field 3 (where the editor went on); I does nothing. F2 from field 1
  // skips the hidden field 2.
  DesignRig rig("<F2><F9>d<F9>h<F9>i<Home><F2><F10>", TASK_MISC);
  form_on_pages(rig, {1, 1, 1, 1});
  EXPECT_EQ(edit(rig), 5);
  Session& s = rig.s();
  EXPECT_EQ(names_of(s), (std::vector<std::string>{"F1", "", "", "F4"}));
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(field_def(s, n).size, 5);
    EXPECT_EQ(field_def(s, n).offset, 2 + 5 * (n - 1));
  }
  EXPECT_EQ(s.design.edit_field, 4);
  // The hidden fields are no longer drawn.
  EXPECT_EQ(text_at(rig.screen(), 5, 0, 20), std::string(20, ' '));
  EXPECT_EQ(text_at(rig.screen(), 4, 0, 17), "F1        [_____]");
  EXPECT_TRUE(rig.seen(24, 0, "[Esc]  H:Hide  M:Move  R:Redo: "));
}

TEST(PageEditor, HiddenFieldsAreVisitedWhenShown) {
  DesignRig rig("<F2><F10>", TASK_MISC);
  form_on_pages(rig, {1, 1});
  rig.field(2, 1, "", 'A', 5, 0, 5, 10, 5);
  rig.s().startup.hidden_fields_shown = true;
  edit(rig);
  EXPECT_EQ(rig.s().design.edit_field, 2);
  EXPECT_TRUE(rig.seen(1, 65, "Hidden field"));
}

TEST(PageEditor, AFormWhoseFieldsAreAllHiddenEndsAtOnce) {
  DesignRig rig("", TASK_MISC);
  rig.field(1, 1, "", 'A', 4, 0, 4, 10, 5);
  rig.field(2, 1, "", 'A', 5, 0, 5, 10, 5);
  EXPECT_EQ(edit(rig), 3);
}

TEST(PageEditor, InsertWhileCreatingDefinesANewFieldInFront) {
  DesignRig rig("<F2><F9>i<F7>NEW<Ret>n<F8>3<Ret>new help<Ret><F10>");
  form_on_pages(rig, {1, 1});
  EXPECT_EQ(edit(rig), 4);
  Session& s = rig.s();
  EXPECT_EQ(names_of(s), (std::vector<std::string>{"F1", "NEW", "F2"}));
  EXPECT_EQ(field_def(s, 2).type, 'N');
  EXPECT_EQ(field_def(s, 2).size, 3);
  EXPECT_EQ(help_string(s, 2), "new help");
  EXPECT_EQ(help_string(s, 3), "help 2");
}

TEST(PageEditor, InsertKeepsTheEndOfTheTable) {
  DesignRig rig("<F9>i <F10>");
  form_on_pages(rig, {1, 1});
  rig.s().params.max_fields = 3;  // two fields at most
  EXPECT_EQ(edit(rig), 3);
  EXPECT_TRUE(rig.seen(24, 0, "Max. fields [2] defined.  Press space bar."));
  EXPECT_EQ(names_of(rig.s()), (std::vector<std::string>{"F1", "F2"}));
}

TEST(PageEditor, MoveCommands) {
  struct Case {
    std::string keys;  // after <F9>m; the cursor starts on the field's name
    int name_row, name_col, data_row, data_col, page;
    std::string message;
  };
  // Field 2: name at (5,0), data mark at (5,70), size 5; field 1 on page 1, field 3 on page 2.
  const Case cases[] = {
      {"<Down><Right>n", 6, 1, 5, 70, 1, ""},
      {"<Down><Right>d", 5, 0, 6, 1, 1, ""},
      {"<Down><Down>b", 7, 0, 7, 70, 1, ""},
      // The data mark pushed past column 78 continues on the next row.
      {"<Right><Right><Right><Right><Right><Right><Right><Right><Right>B", 5, 9, 6, 0, 1, ""},
      {"<Down>+", 6, 0, 6, 70, 2, ""},
      {"<End><Right><Right><Right>b", 5, 0, 5, 70, 1, "Data will not fit.  Press space bar."},
      {"<Esc>", 5, 0, 5, 70, 1, ""},
  };
  for (const Case& c : cases) {
    DesignRig rig("<F2><F9>m" + c.keys + (c.message.empty() ? "" : " ") + "<F10>");
    Session& s = rig.s();
    rig.field(1, 1, "A", 'A', 4, 0, 4, 10, 5);
    rig.field(2, 1, "B", 'A', 5, 0, 5, 70, 5);
    rig.field(3, 2, "C", 'A', 4, 0, 4, 10, 5);
    edit(rig);
    FieldDef d = field_def(s, 2);
    EXPECT_EQ(d.name_row, c.name_row) << c.keys;
    EXPECT_EQ(d.name_col, c.name_col) << c.keys;
    EXPECT_EQ(d.data_row, c.data_row) << c.keys;
    EXPECT_EQ(d.data_col, c.data_col) << c.keys;
    EXPECT_EQ(d.page, c.page) << c.keys;
    if (!c.message.empty()) {
      EXPECT_TRUE(rig.seen(24, 0, c.message)) << c.keys;
    }
  }
}

TEST(PageEditor, MovePlusOnTheLastFieldMakesANewPageAndMinusJoinsThePageBefore) {
  DesignRig rig("<F2><F9>m+<F9>m-<F9>m+<F10>");
  form_on_pages(rig, {1, 1});
  edit(rig);
  // + to page 2, - back to page 1, + to page 2 again; the page shown follows the field.
  EXPECT_EQ(pages_of(rig.s()), (std::vector<int>{1, 2}));
  EXPECT_EQ(rig.s().form.current_page, 2);
  EXPECT_EQ(text_at(rig.screen(), 0, 60, 7), "Page:2 ");
}

TEST(PageEditor, UpAndDownShiftTheFieldAndThoseBehindItOnThePage) {
  DesignRig rig("<F2><Down><Down><F10>");
  Session& s = rig.s();
  rig.field(1, 1, "A", 'A', 10, 0, 10, 10, 5);
  rig.field(2, 1, "B", 'A', 12, 0, 12, 10, 5);
  rig.field(3, 1, "C", 'A', 21, 0, 21, 10, 5);   // one row down, then stuck on row 22
  rig.field(4, 1, "D", 'A', 20, 0, 21, 10, 90);  // would no longer fit above row 23
  rig.field(5, 2, "E", 'A', 5, 0, 5, 10, 5);     // another page
  edit(rig);
  EXPECT_EQ(field_def(s, 1).name_row, 10);
  EXPECT_EQ(field_def(s, 2).name_row, 14);
  EXPECT_EQ(field_def(s, 2).data_row, 14);
  EXPECT_EQ(field_def(s, 3).name_row, 22);
  EXPECT_EQ(field_def(s, 4).data_row, 21);
  EXPECT_EQ(field_def(s, 5).name_row, 5);

  DesignRig up("<Up><Up><F10>");
  up.field(1, 1, "A", 'A', 4, 0, 5, 10, 5);
  edit(up);
  EXPECT_EQ(up.s().form.current_page, 1);
  EXPECT_EQ(field_def(up.s(), 1).name_row, 3);
  EXPECT_EQ(field_def(up.s(), 1).data_row, 4);
}

TEST(PageEditor, RedoOutsideCreateKeepsTheLength) {
  DesignRig rig("<F9>r<Down><Down><F7>NEWNAME<Ret>a<F8>changed<Ret><F10>", TASK_MISC);
  Session& s = rig.s();
  form_on_pages(rig, {1, 1});
  edit(rig);
  FieldDef d = field_def(s, 1);
  EXPECT_EQ(d.name, "NEWNAME");
  EXPECT_EQ(d.name_row, 6);
  EXPECT_EQ(d.data_col, 7);
  EXPECT_EQ(d.size, 5);
  EXPECT_EQ(d.offset, 2);
  EXPECT_EQ(help_string(s, 1), "changed");
}

TEST(PageEditor, F5EditsNameAndHelpOnRowOne) {
  DesignRig rig("<F5>y<F6>RENAMED<Ret>y<Right><Right><Right><Right><Right><Right>!<Ret><F10>",
                TASK_MISC);
  form_on_pages(rig, {1});
  edit(rig);
  EXPECT_EQ(field_def(rig.s(), 1).name, "RENAMED");
  EXPECT_EQ(help_string(rig.s(), 1), "help 1!");
  EXPECT_EQ(text_at(rig.screen(), 4, 0, 7), "RENAMED");
}

TEST(PageEditor, KeyLineAndPageKeys) {
  // F4 to page 2 (its first field), F3 back to page 1 (its last field).
  DesignRig rig("<F4><F3><F10>");
  form_on_pages(rig, {1, 1, 2, 2});
  edit(rig);
  EXPECT_TRUE(rig.seen(24, 0, "F2:+fld  F4:+pg  F5:Edit Name/Hmsg  F9:Edit field  F10:Done"));
  EXPECT_TRUE(rig.seen(24, 0, "F1:-fld  F2:+fld  F3:-pg  F5:Edit"));
  EXPECT_EQ(rig.s().design.edit_field, 2);
  EXPECT_EQ(rig.s().form.current_page, 1);
}

// The form of the rig's fields F1 and F2 (page 1, size 5) as stored, with F2 named `second`.
std::string two_field_form(const std::string& second) {
  using testing::stored::Field;
  return testing::stored::form_file_bytes("TEST",
                                          {Field{1, "F1", 'A', 0, 4, 10, 4, 5, 2, "help 1"},
                                           Field{1, second, 'A', 0, 5, 10, 5, 5, 7, "help 2"}});
}

int modify(DesignRig& rig) {
  int result = -1;
  EXPECT_TRUE(rig.run([&] { result = modify_form(rig.s()); }));
  return result;
}

TEST(ModifyForm, SavesUnderANewName) {
  DesignRig rig(
      "<F2><F9>h<F10>y"
      "NEWF<Ret>",
      TASK_MISC);
  form_on_pages(rig, {1, 1});
  Session& s = rig.s();
  s.file.overlay_state[1] = OVERLAY_EXISTS;
  EXPECT_EQ(modify(rig), 1);
  EXPECT_EQ(s.file.form_name, "NEWF");
  EXPECT_EQ(s.file.form_file_path, "NEWF.scn");
  // The hidden field keeps its place in the record; the overlays are looked for anew.
  EXPECT_EQ(rig.dir().read("NEWF.SCN"), two_field_form(""));
  EXPECT_EQ(s.file.overlay_state[1], OVERLAY_UNTRIED);
  EXPECT_EQ(s.form.current_page, 0);
  EXPECT_TRUE(rig.seen(0, 31, "  MODIFY FORM  "));
  EXPECT_TRUE(rig.seen(24, 0, "Enter new name, or press <Ret> for same name."));
}

TEST(ModifyForm, AFailedSaveKeepsTheOldName) {
  DesignRig rig("<F10>yNEWF<Ret> ", TASK_MISC);
  form_on_pages(rig, {1, 1});
  Session& s = rig.s();
  s.dos.faults.read_only = true;
  s.file.overlay_state[1] = OVERLAY_EXISTS;
  EXPECT_EQ(modify(rig), 1);
  EXPECT_EQ(s.file.form_name, "TEST");
  EXPECT_EQ(s.file.form_file_path, "TEST.scn");
  EXPECT_EQ(s.file.overlay_state[1], OVERLAY_EXISTS);
  EXPECT_FALSE(rig.dir().exists("NEWF.SCN"));
}

TEST(ModifyForm, RetKeepsTheFormName) {
  DesignRig rig("<F10>y<Ret>", TASK_MISC);
  form_on_pages(rig, {1, 1});
  EXPECT_EQ(modify(rig), 1);
  EXPECT_EQ(rig.dir().read("TEST.SCN"), two_field_form("F2"));
  EXPECT_EQ(text_at(rig.screen(), 1, 12, 4), "TEST");
}

TEST(ModifyForm, EscAtTheNameSavesNothing) {
  DesignRig rig("<F10>y<Esc>", TASK_MISC);
  form_on_pages(rig, {1, 1});
  EXPECT_EQ(modify(rig), 0);
  EXPECT_FALSE(rig.dir().exists("TEST.SCN"));
}

TEST(ModifyForm, NotSavingReloadsTheStoredForm) {
  DesignRig rig("<F2><F9>h<F10>n", TASK_MISC);
  form_on_pages(rig, {1, 1});
  rig.dir().write("TEST.SCN", two_field_form("KEPT"));
  EXPECT_EQ(modify(rig), 1);
  EXPECT_EQ(names_of(rig.s()), (std::vector<std::string>{"F1", "KEPT"}));
}

}  // namespace
}  // namespace vorn
