// One writer per file: the active file's record file is locked while it is active, and
// another session that asks for it is told, with nothing read into it or written.
#include "storage/file_lock.h"

#include <gtest/gtest.h>

#include "storage/active_file.h"
#include "storage/file_names.h"
#include "storage/form_file.h"
#include "storage_rig.h"

namespace vorn {
namespace {

using testing::record_file;
using testing::sales_form;
using testing::StorageRig;
using testing::trimmed_row;

constexpr const char* kInUse = "File is in use by another session.  Press space bar.";

struct Files {
  explicit Files(StorageRig& rig) {
    rig.dir().write("SALES.SCN", sales_form());
    rig.dir().write("SALES.FIL", record_file(14, 3));
  }
};

TEST(FileLock, ASecondSessionIsRefusedUntilTheFirstLetsGo) {
  StorageRig first, second(" ");
  Files files(first);
  // Both sessions work on the same directory.
  second.s().dos.mount('C', first.dir().path());
  ASSERT_EQ(load_active_file(first.s()), 1);
  EXPECT_GE(first.s().file.lock_handle, 0);

  const std::string before = first.dir().read("SALES.FIL");
  EXPECT_EQ(load_active_file(second.s()), 0);
  ASSERT_EQ(second.waits.size(), 1u);
  EXPECT_EQ(trimmed_row(second.waits[0], 24), kInUse);
  // Nothing of the file was read into the second session, nor anything written.
  EXPECT_EQ(second.s().file.record_count, 0);
  EXPECT_EQ(first.dir().read("SALES.FIL"), before);

  // Loading the same file again (after a task) keeps the lock; dropping it lets go.
  ASSERT_EQ(load_active_file(first.s()), 1);
  EXPECT_TRUE(locked_elsewhere(second.s(), "C:SALES.FIL"));
  clear_file_names(first.s());
  EXPECT_EQ(first.s().file.lock_handle, -1);
  EXPECT_FALSE(locked_elsewhere(second.s(), "C:SALES.FIL"));
  EXPECT_EQ(load_active_file(second.s()), 1);
}

TEST(FileLock, AnotherFileLoadedLetsGoOfTheFirst) {
  StorageRig a, b(" ");
  Files files(a);
  a.dir().write("OTHER.SCN", sales_form().replace(0, 5, "OTHER"));
  a.dir().write("OTHER.FIL", record_file(14, 1));
  b.s().dos.mount('C', a.dir().path());
  ASSERT_EQ(load_active_file(a.s()), 1);
  a.s().file.file_name = a.s().file.form_name = a.s().file.index_name = "OTHER";
  build_file_paths(a.s());
  ASSERT_EQ(load_active_file(a.s()), 1);
  EXPECT_FALSE(locked_elsewhere(b.s(), "C:SALES.FIL"));
  EXPECT_TRUE(locked_elsewhere(b.s(), "C:OTHER.FIL"));
}

TEST(FileLock, SessionsThatOnlyLookShareTheFileButNotWithAWriter) {
  StorageRig a, b, writer(" ");
  Files files(a);
  for (StorageRig* r : {&b, &writer}) r->s().dos.mount('C', a.dir().path());
  a.s().file.inspect_only = b.s().file.inspect_only = true;
  ASSERT_EQ(load_active_file(a.s()), 1);
  ASSERT_EQ(load_active_file(b.s()), 1);
  EXPECT_EQ(load_active_file(writer.s()), 0);
  EXPECT_EQ(trimmed_row(writer.waits.at(0), 24), kInUse);
}

TEST(FileLock, AFileInUseElsewhereIsNotOverwritten) {
  StorageRig first, second(" ");
  Files files(first);
  second.s().dos.mount('C', first.dir().path());
  ASSERT_EQ(load_active_file(first.s()), 1);
  EXPECT_EQ(confirm_overwrite(second.s(), "C:SALES.FIL"), 0);
  EXPECT_EQ(trimmed_row(second.waits.at(0), 24), kInUse);
  // The session's own active file is its own to overwrite: it is asked as before.
  EXPECT_FALSE(locked_elsewhere(first.s(), "C:SALES.FIL"));
}

}  // namespace
}  // namespace vorn
