// The overlay designer: boxes, typed text, the stored form of a design, and the drawing of an
// overlay with transparent blanks.
#include "design/overlay_designer.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/dialogue.h"
#include "design/create_file.h"
#include "design/design_rig.h"
#include "design/stored_bytes.h"
#include "form/form_page.h"
#include "storage/overlay.h"

namespace vorn {
namespace {

using testing::DesignRig;
using testing::text_at;

// Each pair gives a line index and its text. Line k starts at byte k * 82 of the 1640-byte image,
// and whatever the texts leave uncovered stays zero, so a line ends right behind its text. On the
// screen line k belongs to row k + 3.
std::string overlay_bytes(const std::vector<std::pair<int, std::string>>& lines) {
  return testing::stored::overlay_file_bytes(lines);
}

// Takes 1640 bytes, the length overlay_bytes() builds, so the buffer can be compared directly with
// an expected file image.
std::string buffer_of(const Session& s) {
  return std::string(s.areas.overlay_buffer.begin(), s.areas.overlay_buffer.begin() + 1640);
}

TEST(DrawOverlay, BlanksAreTransparentAndAZeroEndsTheLine) {
  DesignRig rig("");
  Session& s = rig.s();
  put_at(s, 5, 0, std::string(79, 'x'));
  std::string stored = overlay_bytes({{2, "AB  CD"}, {3, "EF"}});
  stored[2 * 82 + 10] = 'Z';  // behind the line's zero byte: never drawn
  std::copy(stored.begin(), stored.end(), s.areas.overlay_buffer.begin());
  // Marks the buffer as already holding page 1. No TEST.OV1 is written here, so the text has to
  // come from the buffer.
  s.file.current_overlay = 1;
  draw_overlay(s, 1);
  EXPECT_EQ(text_at(rig.screen(), 5, 0, 12), "ABxxCDxxxxxx");
  EXPECT_EQ(text_at(rig.screen(), 6, 0, 3), "EF ");
  EXPECT_TRUE(s.file.overlay_shown);
}

// Three draws share one session: a page read from disk, a page marked missing, and a page still
// held in the buffer.
TEST(DrawOverlay, LoadsThePageOrDrawsNothingForAMissingOne) {
  DesignRig rig("");
  Session& s = rig.s();
  rig.dir().write("TEST.OV2", overlay_bytes({{0, "  Page two"}}));
  draw_overlay(s, 2);
  EXPECT_EQ(s.file.current_overlay, 2);
  EXPECT_EQ(text_at(rig.screen(), 3, 0, 10), "  Page two");

  draw_frame(s);
  // The state mark wins over the disk: TEST.OV3 is written on the next line, yet page 3 draws
  // nothing and does not replace page 2 in the buffer.
  s.file.overlay_state[3] = OVERLAY_MISSING;
  rig.dir().write("TEST.OV3", overlay_bytes({{0, "three"}}));
  draw_overlay(s, 3);
  EXPECT_EQ(text_at(rig.screen(), 3, 0, 5), "     ");
  // The buffer still holds page two's overlay: it is drawn again without a read.
  EXPECT_EQ(s.file.current_overlay, 2);
  draw_frame(s);
  // With reads made to fail, the text can reach the freshly drawn frame only from the buffer.
  s.dos.faults.fail_reads = true;
  draw_overlay(s, 2);
  EXPECT_EQ(text_at(rig.screen(), 3, 0, 10), "  Page two");
}

// Each case draws over a 5 by 3 block of o and checks screen and buffer alike, since a box has to
// change both in step.
TEST(DrawOverlayBox, StylesAndLines) {
  struct Case {
    // The keys typed at the style question. In "x0" the x is refused with a beep, then 0 erases
    // the outline.
    std::string style;
    // Column before row for each of two opposite corners, which may come in either order.
    int c1, r1, c2, r2;
    std::vector<std::pair<int, std::string>> rows;  // screen row, text from column 2
  };
  const Case cases[] = {
      {"1",
       2,
       4,
       6,
       6,
       {{4, "\xDA\xC4\xC4\xC4\xBF"}, {5, "\xB3ooo\xB3"}, {6, "\xC0\xC4\xC4\xC4\xD9"}}},
      // Corners given the other way round, double lines.
      {"2",
       6,
       6,
       2,
       4,
       {{4, "\xC9\xCD\xCD\xCD\xBB"}, {5, "\xBAooo\xBA"}, {6, "\xC8\xCD\xCD\xCD\xBC"}}},
      {"1", 2, 5, 6, 5, {{5, "\xC4\xC4\xC4\xC4\xC4"}}},            // one row: a horizontal line
      {"2", 2, 4, 2, 6, {{4, "\xBA"}, {5, "\xBA"}, {6, "\xBA"}}},  // one column: a vertical line
      {"1", 2, 5, 2, 5, {{5, "\xB3"}}},                            // equal corners: one vertical
      {"x0", 2, 4, 6, 6, {{4, "     "}, {5, " ooo "}, {6, "     "}}},  // erase keeps the inside
  };
  for (const Case& c : cases) {
    DesignRig rig(c.style);
    Session& s = rig.s();
    std::fill_n(s.areas.overlay_buffer.begin(), 1640, uint8_t{' '});
    for (int r = 4; r <= 6; ++r) {
      put_at(s, r, 2, "ooooo");
      std::fill_n(s.areas.overlay_buffer.begin() + (r - 3) * 82 + 2, 5, uint8_t{'o'});
    }
    ASSERT_TRUE(rig.run([&] { draw_overlay_box(s, c.c1, c.r1, c.c2, c.r2); }));
    for (const auto& [row, text] : c.rows) {
      EXPECT_EQ(text_at(rig.screen(), row, 2, static_cast<int>(text.size())), text)
          << "style " << c.style << " row " << row;
      std::string stored(
          s.areas.overlay_buffer.begin() + (row - 3) * 82 + 2,
          s.areas.overlay_buffer.begin() + (row - 3) * 82 + 2 + static_cast<long>(text.size()));
      EXPECT_EQ(stored, text) << "style " << c.style << " row " << row;
    }
    // Only the two-key style contains a refused key, so it alone beeps.
    EXPECT_EQ(rig.beeps(), c.style.size() == 2 ? 1 : 0);
  }
}

// Page 0 stands for the design of a new file: the question about an existing overlay is not asked,
// and the result is saved as page 1.
TEST(DesignOverlay, NewFileDesignIsSavedAsPageOne) {
  // Text with a correction, an empty line, and a box; then F10 and Ret (save).
  DesignRig rig("Helo<BS>lo<Down><Down><F2><Down><Down><Right><Right><Right><Right> 1<F10><Ret>");
  Session& s = rig.s();
  int result = 0;
  ASSERT_TRUE(rig.run([&] { result = design_overlay(s, 0); }));
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(rig.seen(1, 0, "Use existing"));
  EXPECT_TRUE(rig.seen(24, 0, "[Esc Arr Tab Home Ret]  F2:Box  F10:Done"));
  EXPECT_TRUE(rig.seen(1, 0, "Move cursor to opposite corner and press space bar"));
  std::string expected = overlay_bytes({{0, "Hello"},
                                        {2, "     \xDA\xC4\xC4\xC4\xBF"},
                                        {3, "     \xB3   \xB3"},
                                        {4, "     \xC0\xC4\xC4\xC4\xD9"}});
  EXPECT_EQ(rig.dir().read("TEST.OV1"), expected);
  EXPECT_EQ(s.file.overlay_state[1], OVERLAY_EXISTS);
  EXPECT_EQ(s.file.current_overlay, 1);
  EXPECT_EQ(buffer_of(s), expected);
  EXPECT_EQ(s.form.current_page, 0);
}

TEST(DesignOverlay, ExistingOverlayEditedButNotSavedIsReloaded) {
  const std::string stored = overlay_bytes({{0, "Title"}, {5, "  note"}});
  // The y loads the stored page, End takes the cursor to row 22, the last overlay line, and the n
  // after F10 declines the save.
  DesignRig rig("y<End>typed<F10>n");
  Session& s = rig.s();
  rig.dir().write("TEST.OV2", stored);
  int result = 0;
  ASSERT_TRUE(rig.run([&] { result = design_overlay(s, 2); }));
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(rig.seen(1, 0, "Use existing page 2 overlay (Y/N)? <N>"));
  EXPECT_TRUE(rig.seen(24, 0, "[Esc Arr Tab Home Ret]  F1:Form  F2:Box  F10:Done"));
  // The stored overlay was the start of the design.
  EXPECT_TRUE(rig.seen(3, 0, "Title"));
  EXPECT_TRUE(rig.seen(22, 0, "typed"));
  EXPECT_EQ(rig.dir().read("TEST.OV2"), stored);
  // The typed text must be gone from the buffer too, because page 2 is still marked as loaded and
  // would be drawn from there.
  EXPECT_EQ(buffer_of(s), stored);
  EXPECT_EQ(s.file.current_overlay, 2);
}

// No TEST.OV3 exists, so the y leads to the message, which the space bar answers, and the design
// goes on from an empty page.
TEST(DesignOverlay, MissingExistingOverlayStartsEmpty) {
  DesignRig rig("y <F1>X<F10>y");
  Session& s = rig.s();
  rig.field(1, 3, "NAME", 'A', 10, 4, 10, 10, 5);
  int result = 0;
  ASSERT_TRUE(rig.run([&] { result = design_overlay(s, 3); }));
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(rig.seen(1, 0, "Can't find existing overlay. Press space bar."));
  // F1 showed the page's fields as a guide; only the typed character is stored.
  EXPECT_TRUE(rig.seen(10, 4, "NAME  [_____]"));
  EXPECT_EQ(rig.dir().read("TEST.OV3"), overlay_bytes({{0, "X"}}));
}

TEST(DesignOverlay, ConfirmedEscSavesNothing) {
  DesignRig rig("<Esc>abc<Esc>x<Esc><Esc>");
  Session& s = rig.s();
  // Starts at 1 so that the 0 expected below has to come from the call.
  int result = 1;
  ASSERT_TRUE(rig.run([&] { result = design_overlay(s, 1); }));
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(rig.dir().exists("TEST.OV1"));
  // Page 0 matches no overlay, so the abandoned text left behind cannot pass for a loaded page 1.
  EXPECT_EQ(s.file.current_overlay, 0);
}

TEST(CreateMenu, TheOverlayItemAsksForThePage) {
  struct Case {
    // The first key or keys answer the page question, n declines the existing overlay, and A is
    // the whole design.
    std::string keys;
    std::string written;  // the overlay file saved, if any
  };
  const Case cases[] = {
      {"<Ret>nA<F10><Ret>", "TEST.OV1"},  // an empty answer is page 1
      {"5<Ret>nA<F10><Ret>", "TEST.OV5"},
      {"<Esc>", ""},
  };
  for (const Case& c : cases) {
    DesignRig rig(c.keys);
    Session& s = rig.s();
    // Any page but 0 will do: the check at the end shows that the menu resets it, even when Esc
    // leaves at the page question.
    s.form.current_page = 4;
    int result = -1;
    ASSERT_TRUE(rig.run([&] { result = create_menu(s, '3'); })) << c.keys;
    EXPECT_TRUE(rig.seen(1, 0, "Page <1>")) << c.keys;
    EXPECT_EQ(result, c.written.empty() ? 0 : 1) << c.keys;
    if (!c.written.empty()) {
      EXPECT_EQ(rig.dir().read(c.written), overlay_bytes({{0, "A"}})) << c.keys;
    }
    EXPECT_EQ(s.form.current_page, 0) << c.keys;
  }
}

// Esc abandons the index. The rig's file is named TEST, so "OTHER" is cleared, while "test" equals
// the file name apart from case and is kept as written. The header is marked as changed in both
// cases.
TEST(CreateMenu, AFailedIndexDropsAnIndexNameOfItsOwn) {
  struct Case {
    std::string index_name, after;
  };
  const Case cases[] = {{"OTHER", ""}, {"test", "test"}};
  for (const Case& c : cases) {
    DesignRig rig("<Esc>");
    Session& s = rig.s();
    s.file.index_name = c.index_name;
    int result = -1;
    ASSERT_TRUE(rig.run([&] { result = create_menu(s, '2'); }));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(s.file.index_name, c.after);
    EXPECT_TRUE(s.file.header_changed);
  }
}

// The single space in the script answers the message, and the call returns 0 without asking for
// anything else.
TEST(DesignOverlay, NeedsAnActiveFile) {
  DesignRig rig(" ");
  Session& s = rig.s();
  s.file.file_name.clear();
  int result = 1;
  ASSERT_TRUE(rig.run([&] { result = design_overlay(s, 1); }));
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(rig.seen(1, 0, "There is no active file.   Press space bar."));
  EXPECT_EQ(rig.beeps(), 1);
}

}  // namespace
}  // namespace vorn
