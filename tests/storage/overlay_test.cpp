// Screen overlays: which pages have one, short files, page numbers out of range, and the file
// written byte for byte.
#include "storage/overlay.h"

#include <gtest/gtest.h>

#include "storage/active_file.h"
#include "storage/form_file.h"
#include "storage_rig.h"

namespace vorn {
namespace {

using testing::FixtureField;
using testing::form_file;
using testing::overlay_file;
using testing::status_entry;
using testing::StorageRig;

std::string form_of_pages(unsigned pages) {
  std::vector<FixtureField> fields{status_entry()};
  // One field on each page, 2 bytes long at offset 2 * p, so the highest page number in the table
  // is the page count.
  for (unsigned p = 1; p <= pages; ++p) fields.push_back({p, "F", 'A', 0, 5, 5, 5, 2, 2 * p});
  return form_file("SALES", fields, {});
}

TEST(Overlay, TheFormLoadFindsWhichPagesHaveAnOverlay) {
  StorageRig rig;
  rig.dir().write("SALES.SCN", form_of_pages(3));
  rig.dir().write("SALES.OV2", overlay_file({"Page two"}));
  Session& s = rig.s();
  ASSERT_EQ(load_form(s, true), 1);
  // The form load looks for the overlays of its own pages, 1 to 3, and notes what it finds without
  // making any current; page 4 stays untried.
  EXPECT_EQ(s.file.overlay_state[1], OVERLAY_MISSING);
  EXPECT_EQ(s.file.overlay_state[2], OVERLAY_EXISTS);
  EXPECT_EQ(s.file.overlay_state[3], OVERLAY_MISSING);
  EXPECT_EQ(s.file.overlay_state[4], OVERLAY_UNTRIED);
  EXPECT_EQ(s.file.current_overlay, 0);
  // A page known to be missing is not looked for again.
  rig.dir().write("SALES.OV1", overlay_file({"Page one"}));
  // SALES.OV1 exists by now, but the state noted at the form load decides, so the result is still
  // 0.
  EXPECT_EQ(load_overlay(s, 1), 0);
  ASSERT_EQ(load_overlay(s, 2), 1);
  EXPECT_EQ(s.file.current_overlay, 2);
  EXPECT_FALSE(s.file.overlay_shown);
  EXPECT_EQ(overlay_line(s, 0), "Page two");
  EXPECT_EQ(overlay_line(s, 1), "");
}

TEST(Overlay, PagesAboveNineHaveNone) {
  StorageRig rig;
  rig.dir().write("SALES.SCN", form_of_pages(12));
  Session& s = rig.s();
  ASSERT_EQ(load_form(s, true), 1);
  EXPECT_EQ(s.file.page_count, 12);
  // The page is a single digit of the extension, so of the 12 pages just the first nine are looked
  // for.
  for (int p = 1; p <= 9; ++p)
    EXPECT_EQ(s.file.overlay_state[static_cast<size_t>(p)], OVERLAY_MISSING);

  StorageRig debug("<Space><Space><Space>");
  debug.s().startup.debug_mode = true;
  // Preset to 3 so that the 0 below shows that even a refused page number drops the current
  // overlay.
  debug.s().file.current_overlay = 3;
  EXPECT_EQ(load_overlay(debug.s(), 10), 0);
  EXPECT_EQ(debug.row(24),
            "ERROR [ Only screens 1 - 9 can have overlays.:0-32]   Press space bar.");
  EXPECT_EQ(debug.s().file.current_overlay, 0);
  EXPECT_EQ(load_overlay(debug.s(), 4), 0);
  EXPECT_EQ(debug.row(24), "ERROR [ No overlay found or bad file.:0-32]   Press space bar.");
}

TEST(Overlay, AShortFileLoadsAndTheRestOfTheBufferStays) {
  StorageRig rig;
  Session& s = rig.s();
  std::fill(s.areas.overlay_buffer.begin(), s.areas.overlay_buffer.end(), uint8_t{'Q'});
  rig.dir().write("SALES.OV1", overlay_file({"Short"}).substr(0, 100));
  ASSERT_EQ(load_overlay(s, 1), 1);
  EXPECT_EQ(overlay_line(s, 0), "Short");
  EXPECT_EQ(s.areas.overlay_buffer[100], 'Q');
  EXPECT_EQ(s.areas.overlay_buffer[1639], 'Q');
  EXPECT_EQ(overlay_line(s, 5), std::string(80, 'Q'));  // a line ends at column 79

  rig.dir().write("SALES.OV2", "");
  EXPECT_EQ(load_overlay(s, 2), 0);  // an empty file is no overlay
  EXPECT_EQ(s.file.current_overlay, 0);
}

TEST(Overlay, IsWrittenAsTwentyLinesOf82Bytes) {
  StorageRig rig;
  Session& s = rig.s();
  // The frame characters have codes above 0x7F and must reach the disk unchanged, as must the
  // blank line between the texts.
  std::string bytes = overlay_file({"\xC9\xCD\xCD\xBB Title", "", "  last"});
  std::copy(bytes.begin(), bytes.end(), s.areas.overlay_buffer.begin());
  ASSERT_EQ(write_overlay(s, 2), 1);
  EXPECT_EQ(rig.dir().read("SALES.OV2"), bytes);
  EXPECT_EQ(rig.dir().read("SALES.OV2").size(), 1640u);
  EXPECT_EQ(s.file.overlay_file_path, "C:SALES.ov2");
  // Pages outside 1 to 9 are refused on writing as they are on loading.
  EXPECT_EQ(write_overlay(s, 0), 0);
  EXPECT_EQ(write_overlay(s, 10), 0);
}

}  // namespace
}  // namespace vorn
