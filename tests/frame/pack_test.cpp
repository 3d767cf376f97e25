// Pack file: the packed record file byte by byte, the names it ends up under, the refusals, and
// a fault at every step of the disk work, after which the record file's name must hold either
// the old file or the new one and the screen must say which.
#include "frame/pack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frame/misc.h"
#include "frame/pack_fixture.h"
#include "frame/started_rig.h"
#include "frame/stored_files.h"
#include "harness/session_setup.h"
#include "session.h"
#include "storage/active_file.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using testing::empty_name_index;
using testing::form_file;
using testing::numbered_records;
using testing::pack_header;
using testing::pack_record_file;
using testing::packed_file;
using testing::PackRecord;
using testing::text_at;

struct RigSizes {
  int file_ram = 20000;
  int index_ram = 20000;
};

// SALES on C:\ with its form and (optionally) an empty index, loaded as the active file.
struct PackRig {
  explicit PackRig(const std::string& keys, RigSizes sizes = {}) : rig(keys) {
    testing::size_buffers(rig.s(), sizes.file_ram, sizes.index_ram);
    // Buffers of exactly their size, so that a write past the end is caught.
    for (std::vector<uint8_t>* ram : {&rig.s().areas.file_ram, &rig.s().areas.index_ram}) {
      *ram = std::vector<uint8_t>(ram->size());
    }
    rig.rig.terminal().on_wait = [this](const Screen& screen) {
      rig.waits.push_back(screen);
      if (at_wait) at_wait(rig.s(), screen);
    };
  }
  Session& s() { return rig.s(); }
  testing::TempDir& dir() { return rig.dir(); }
  std::string read(const std::string& name) { return dir().read(name); }
  bool exists(const std::string& name) { return dir().exists(name); }

  void write(const std::vector<PackRecord>& records, int record_size = 14, bool index = true) {
    old_fil = pack_record_file(record_size, records);
    new_fil = packed_file(record_size, records);
    dir().write("SALES.FIL", old_fil);
    dir().write("SALES.SCN", form_file("SALES"));
    if (index) {
      old_ndx = empty_name_index("SALES", 10);
      dir().write("SALES.NDX", old_ndx);
    }
  }
  void load() {
    testing::name_active_file(s(), "SALES");
    ASSERT_EQ(load_active_file(s()), 1);
  }
  // Whether some key wait showed `text` from the start of `row`.
  bool shown(int row, const std::string& text) const { return rig.shown(row, 0, text); }
  // Hidden temporary files of a replacement left behind in `subdir`.
  bool temporary_left(const std::string& subdir = "") {
    for (const auto& e : fs::directory_iterator(dir().path() + "/" + subdir)) {
      if (e.path().filename().string().rfind(".vorn-", 0) == 0) return true;
    }
    return false;
  }

  testing::StartedRig rig;
  std::function<void(Session&, const Screen&)> at_wait;
  std::string old_fil, new_fil, old_ndx;
};

// Ten records of 100 bytes, records 3, 6 and 9 deleted: seven are kept.
std::vector<PackRecord> ten_records() {
  return numbered_records(10, 3);
}

TEST(PackFile, IntoTheDataDirectory) {
  PackRig rig("<Ret><Ret> ");
  rig.write(ten_records());
  rig.load();
  EXPECT_EQ(pack_file(rig.s()), 1);

  EXPECT_EQ(rig.read("SALES.FIL"), rig.new_fil);
  EXPECT_EQ(rig.read("SALES.BAK"), rig.old_fil);
  EXPECT_FALSE(rig.exists("SALES.PAC"));
  std::string ndx = rig.read("SALES.NDX");
  ASSERT_EQ(ndx.size(), rig.old_ndx.size());
  EXPECT_EQ(ndx[7], '*');
  EXPECT_EQ(ndx.substr(8), rig.old_ndx.substr(8));

  EXPECT_TRUE(rig.rig.shown(0, 31, " FILE PACKING  "));
  EXPECT_TRUE(rig.shown(24, "Enter path to put packed file in (<Esc> to exit)."));
  EXPECT_TRUE(rig.shown(1, "Pack C:\\SALES.FIL (Y/N) <Y>"));
  const Screen& last = rig.rig.waits.back();
  EXPECT_EQ(text_at(last, 24, 0, 41), "7 records in C:\\SALES.FIL (3 discarded). ");
  EXPECT_EQ(text_at(last, 1, 0, 62),
            "Reload file and recreate all of its indexes.  Press space bar.");
  // No file is active any more, and the menu draws itself again.
  EXPECT_TRUE(rig.s().file.file_name.empty());
  EXPECT_TRUE(rig.s().file.record_file_path.empty());
  EXPECT_FALSE(rig.s().menu.menu_drawn);
}

TEST(PackFile, IntoAnotherDirectoryReplacesTheFileThereAndLeavesTheBackup) {
  PackRig rig("NEW<Ret><Ret> ");
  rig.write(ten_records());
  fs::create_directory(rig.dir().path() + "/NEW");
  rig.dir().write("NEW/SALES.FIL", "an older file of that name");
  rig.load();
  EXPECT_EQ(pack_file(rig.s()), 1);

  EXPECT_EQ(rig.read("NEW/SALES.FIL"), rig.new_fil);
  EXPECT_FALSE(rig.exists("NEW/SALES.PAC"));
  EXPECT_FALSE(rig.exists("NEW/SALES.BAK"));
  // The data directory keeps only the backup of the old file.
  EXPECT_FALSE(rig.exists("SALES.FIL"));
  EXPECT_EQ(rig.read("SALES.BAK"), rig.old_fil);
  EXPECT_EQ(rig.read("SALES.NDX")[7], '*');
  EXPECT_TRUE(rig.shown(24, "7 records in C:\\NEW\\SALES.FIL (3 discarded). "));
  // The data directory is still the current one.
  EXPECT_EQ(rig.s().dos.current_dir('C'), "\\");
}

TEST(PackFile, OntoAnotherDrive) {
  PackRig rig("D:\\OUT<Ret><Ret> ");
  rig.write(ten_records());
  fs::create_directories(rig.dir().path() + "/d/OUT");
  ASSERT_TRUE(rig.s().dos.mount('D', rig.dir().path() + "/d"));
  rig.load();
  EXPECT_EQ(pack_file(rig.s()), 1);
  EXPECT_EQ(rig.read("d/OUT/SALES.FIL"), rig.new_fil);
  EXPECT_FALSE(rig.exists("d/OUT/SALES.PAC"));
  EXPECT_FALSE(rig.exists("SALES.FIL"));
  EXPECT_EQ(rig.read("SALES.BAK"), rig.old_fil);
  EXPECT_TRUE(rig.shown(24, "7 records in D:\\OUT\\SALES.FIL (3 discarded). "));
  EXPECT_EQ(rig.s().dos.current_dir('D'), "\\");
}

TEST(PackFile, HeaderBytesAndPasswordAreCarriedOver) {
  PackRig rig("<Ret><Ret> ");
  std::vector<PackRecord> records = ten_records();
  const std::string password = "\x7a\x79\x78";  // as stored, masked
  rig.dir().write("SALES.FIL", pack_record_file(14, records, password, 'T'));
  rig.dir().write("SALES.SCN", form_file("SALES"));
  rig.load();
  EXPECT_EQ(pack_file(rig.s()), 1);
  EXPECT_EQ(rig.read("SALES.FIL"), packed_file(14, records, password, 'T'));
}

TEST(PackFile, AFileOfDeletedRecordsOnlyPacksToAHeaderWithCountZero) {
  PackRig rig("<Ret><Ret> ");
  std::vector<PackRecord> records = numbered_records(4, 1);
  rig.write(records);
  rig.load();
  EXPECT_EQ(pack_file(rig.s()), 1);
  EXPECT_EQ(rig.read("SALES.FIL"), pack_header(14, 0, 0));
  EXPECT_TRUE(rig.shown(24, "0 records in C:\\SALES.FIL (4 discarded). "));
}

TEST(PackFile, BatchSizeFromTheIndexRam) {
  struct Case {
    int record_size, index_ram, batch;
  };
  const Case cases[] = {{500, 1520, 2}, {500, 1519, 1}, {500, 1020, 1},
                        {500, 1019, 0}, {14, 20, 0},    {100, 65000, 648}};
  for (const Case& c : cases) {
    testing::StartedRig rig("");
    testing::size_buffers(rig.s(), 20000, c.index_ram);
    rig.s().file.record_size = c.record_size;
    EXPECT_EQ(pack_batch_records(rig.s()), c.batch) << c.record_size << " " << c.index_ram;
  }
}

TEST(PackFile, RecordsOf500BytesPackTwoAtATimeIn1520BytesOfIndexRamAndOneAtATimeIn1519) {
  for (int index_ram : {1520, 1519}) {
    SCOPED_TRACE(index_ram);
    PackRig rig("<Ret><Ret> ", {20000, index_ram});
    std::vector<PackRecord> records = numbered_records(9, 2);
    rig.write(records, 500, false);
    rig.load();
    ASSERT_EQ(pack_batch_records(rig.s()), index_ram == 1520 ? 2 : 1);
    EXPECT_EQ(pack_file(rig.s()), 1);
    EXPECT_EQ(rig.read("SALES.FIL"), rig.new_fil);
  }
}

// Nothing done: the files as they were, no packed file, the file still active.
TEST(PackFile, RefusalsAndAnswersThatStopChangeNothing) {
  struct Case {
    const char* name;
    std::string keys;
    int index_ram;
    int every;  // every n-th record deleted; 0: none
    int row;
    const char* message;
  };
  const Case cases[] = {
      {"no deleted records", " ", 20000, 0, 1, "No deleted records indicated.  Press space bar."},
      {"too little index RAM", " ", 1019, 2, 24,
       "Not enough index memeory for packing.  Press space bar."},
      {"Esc at the path", "<Esc>", 20000, 2, 24,
       "Enter path to put packed file in (<Esc> to exit)."},
      {"N at the question", "<Ret>n", 20000, 2, 1, "Pack C:\\SALES.FIL (Y/N) <Y>"},
      {"Esc at the question", "<Ret><Esc>", 20000, 2, 1, "Pack C:\\SALES.FIL (Y/N) <Y>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PackRig rig(c.keys, {20000, c.index_ram});
    rig.write(numbered_records(9, c.every), 500, false);
    rig.load();
    EXPECT_EQ(pack_file(rig.s()), 0);
    EXPECT_TRUE(rig.shown(c.row, c.message));
    EXPECT_EQ(rig.read("SALES.FIL"), rig.old_fil);
    EXPECT_FALSE(rig.exists("SALES.PAC"));
    EXPECT_FALSE(rig.exists("SALES.BAK"));
    EXPECT_EQ(rig.s().file.file_name, "SALES");
  }
}

// Ten records of 100 bytes with an index, packed three to a write in 420 bytes of index RAM:
// [header, 1, 2] [4, 5, 7] [8, 10], then the header again; 900 bytes written, 800 kept. The
// fault plan is set after loading; `at_wait` may lift it when the screen asks for a correction.
struct FaultCase {
  const char* name;
  std::function<void(Session&)> fault;
  std::string keys;
  bool new_file;      // the record file's name holds the packed file afterwards
  bool backup;        // SALES.BAK holds the old file
  bool packed_left;   // SALES.PAC holds the packed file
  bool index_marked;  // the index carries its not-current mark
  int result;
  std::string message;  // shown at some wait, from the start of its row
  int row;
};

std::vector<FaultCase> fault_cases() {
  auto budget = [](long bytes) {
    return [bytes](Session& s) { s.dos.faults.write_budget = bytes; };
  };
  const std::string error = "File packing error; reload file. ";
  const std::string kept_old = "C:\\SALES.FIL keeps the old records. ";
  const std::string in_place = "7 records in C:\\SALES.FIL (3 discarded). ";
  std::vector<FaultCase> cases = {
      {"the first write finds the disk full", budget(0), "<Ret><Ret>  ", false, false, false, false,
       0, error, 24},
      {"the first write is cut short", budget(299), "<Ret><Ret>  ", false, false, false, false, 0,
       error, 24},
      {"the second write", budget(300), "<Ret><Ret>  ", false, false, false, false, 0,
       "ERROR [No space on disk. :0-27]", 24},
      {"the last batch is cut short", budget(799), "<Ret><Ret>  ", false, false, false, false, 0,
       error, 24},
      {"the header written again", budget(800), "<Ret><Ret>  ", false, false, false, false, 0,
       error, 24},
      {"the index mark cannot be saved", budget(900), "<Ret><Ret>   ", false, false, true, false, 1,
       kept_old, 24},
      {"every write an I/O error", [](Session& s) { s.dos.faults.fail_writes = true; },
       "<Ret><Ret>  ", false, false, false, false, 0, "Disk problem - fix and retry. ", 24},
      {"the flush fails", [](Session& s) { s.dos.faults.fail_syncs = true; }, "<Ret><Ret>  ", false,
       false, false, false, 0, error, 24},
      {"the rename fails", [](Session& s) { s.dos.faults.fail_renames = true; }, "<Ret><Ret>   ",
       false, true, true, true, 1, "Packed file is C:\\SALES.PAC. ", 1},
      {"no links: the backup is a copy", [](Session& s) { s.dos.faults.fail_links = true; },
       "<Ret><Ret> ", true, true, false, true, 1, in_place, 24},
      {"no links and the copy cannot be put in place",
       [](Session& s) {
         s.dos.faults.fail_links = true;
         s.dos.faults.fail_renames = true;
       },
       "<Ret><Ret>   ", false, false, true, true, 1, kept_old, 24},
      {"no links and the copy finds the disk full",
       [](Session& s) {
         s.dos.faults.fail_links = true;
         s.dos.faults.write_budget = 918;
       },
       "<Ret><Ret>  ", false, false, true, true, 1, "7 records in C:\\SALES.PAC (3 discarded). ",
       24},
      {"a read fails past the window", [](Session& s) { s.dos.faults.fail_reads = true; },
       "<Ret><Ret>   ", false, false, false, false, 0, "Problem reading record 5. ", 24},
      {"the packed file cannot be created, given up",
       [](Session& s) { s.dos.faults.read_only = true; }, "<Ret><Ret> <Esc> ", false, false, false,
       false, 0, "Can't create C:\\SALES.PAC.  ", 1},
      {"the packed file cannot be created, then can",
       [](Session& s) { s.dos.faults.read_only = true; }, "<Ret><Ret> x ", true, true, false, true,
       1, in_place, 24},
      {"everything works", [](Session&) {}, "<Ret><Ret> ", true, true, false, true, 1, in_place,
       24},
  };
  return cases;
}

TEST(PackFile, AFaultAtAnyStepLeavesTheOldFileOrTheNewOneAndSaysWhich) {
  for (const FaultCase& c : fault_cases()) {
    SCOPED_TRACE(c.name);
    // 706 bytes of file RAM hold the header and a window of four records.
    PackRig rig(c.keys, {706, 420});
    rig.write(ten_records(), 100, true);
    rig.load();
    rig.at_wait = [](Session& s, const Screen& screen) {
      if (text_at(screen, 24, 0, 22) == "Correct if possible an") s.dos.faults.read_only = false;
    };
    c.fault(rig.s());
    EXPECT_EQ(pack_file(rig.s()), c.result);
    rig.s().dos.faults = FaultPlan{};

    EXPECT_EQ(rig.read("SALES.FIL"), c.new_file ? rig.new_fil : rig.old_fil);
    if (c.backup) {
      EXPECT_EQ(rig.read("SALES.BAK"), rig.old_fil);
    } else {
      EXPECT_FALSE(rig.exists("SALES.BAK"));
    }
    if (c.packed_left) {
      EXPECT_EQ(rig.read("SALES.PAC"), rig.new_fil);
    } else if (c.new_file) {
      EXPECT_FALSE(rig.exists("SALES.PAC"));
    }
    std::string ndx = rig.read("SALES.NDX");
    ASSERT_EQ(ndx.size(), rig.old_ndx.size());
    EXPECT_EQ(ndx[7] == '*', c.index_marked);
    EXPECT_EQ(ndx.substr(8), rig.old_ndx.substr(8));
    EXPECT_FALSE(rig.temporary_left());
    EXPECT_TRUE(rig.shown(c.row, c.message));
    if (!c.new_file && c.result == 1) {
      EXPECT_TRUE(rig.shown(1, "Rename files. Reload file and recreate all of its indexes. "));
    }
    EXPECT_TRUE(rig.s().file.file_name.empty());
  }
}

TEST(PackFile, AnOlderBackupIsReplacedAndOneThatCannotBeLeavesTheOldFile) {
  {
    PackRig rig("<Ret><Ret> ");
    rig.write(ten_records());
    rig.dir().write("SALES.BAK", "the backup of an earlier pack");
    rig.load();
    EXPECT_EQ(pack_file(rig.s()), 1);
    EXPECT_EQ(rig.read("SALES.FIL"), rig.new_fil);
    EXPECT_EQ(rig.read("SALES.BAK"), rig.old_fil);
  }
  {
    // A directory of that name can be neither removed nor replaced.
    PackRig rig("<Ret><Ret>  ");
    rig.write(ten_records());
    fs::create_directory(rig.dir().path() + "/SALES.BAK");
    rig.load();
    EXPECT_EQ(pack_file(rig.s()), 1);
    EXPECT_EQ(rig.read("SALES.FIL"), rig.old_fil);
    EXPECT_EQ(rig.read("SALES.PAC"), rig.new_fil);
    EXPECT_TRUE(rig.shown(24, "C:\\SALES.FIL keeps the old records. "));
  }
}

}  // namespace
}  // namespace vorn
