// The data files and the tools people use: an export with the default break characters read by
// Python's csv module and by sqlite3's CSV import as the same rows and fields, and CSV written
// by Python (minimal quoting, LF or CR LF, with or without a last line end) and by sqlite3
// loaded as the same records.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "transfer/export.h"
#include "transfer/load_records.h"
#include "transfer/transfer_rig.h"

namespace vorn {
namespace {

using testing::item;
using testing::items_file;
using testing::TransferRig;

// The rows as exported: NAME, QTY (digits kept), NOTE, TOTAL.
struct Row {
  std::string name, qty, note, total;
};

const std::vector<Row>& rows() {
  // The rows hold what CSV readers and writers tend to disagree on: commas, quotes, LF and CR LF
  // inside a text, bytes above 127 and empty fields. The numbers contain just digits, point and
  // minus and the texts fit their fields, so the numeric clean-up and the field widths change
  // nothing.
  static const std::vector<Row> r = {
      {"Bolt, M6", "12", "say \"hi\"", "24"}, {"Caf\xE9 cr\xE8me", "-3.5", "\xC7\xFC\xE9\xE2", ""},
      {"two\nlines", "", "CR\r\nLF", "0"},    {"", "7", "", "14"},
      {"\"quoted\"", "100", ",", "200"},
  };
  return r;
}

std::vector<std::string> records_of(const std::vector<Row>& rs) {
  std::vector<std::string> out;
  for (const Row& r : rs) out.push_back(item(r.name, r.qty, r.note, r.total));
  return out;
}

std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // The bytes must be unsigned: where char is signed, 0xE9 would be negative and index outside the
  // digits. As 233 it gives 14 and 9, so "e9".
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The rows as lines of tab-separated hex fields, as the scripts print them.
std::string hex_lines(const std::vector<Row>& rs) {
  std::string out;
  // Hex has no tabs or line ends of its own, so a row with line breaks in its texts still makes
  // one line.
  for (const Row& r : rs) {
    out += hex(r.name) + "\t" + hex(r.qty) + "\t" + hex(r.note) + "\t" + hex(r.total) + "\n";
  }
  return out;
}

int shell(const std::string& command) {
  const int rc = std::system(command.c_str());
  // std::system returns a wait status, not the exit code. A command ended by a signal gives -1,
  // which cannot pass for the 0 the tests expect.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string exported(TransferRig& rig) {
  Session& s = rig.s();
  s.transfer.all_fields = true;
  s.transfer.transfer_mode = TRANSFER_OUT;
  DosFile file(s.dos, s.dos.create("C:\\OUT.ASC"));
  begin_export(s, file.get());
  std::vector<std::string> records = records_of(rows());
  for (size_t i = 0; i < records.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    EXPECT_EQ(export_record(s, n, reinterpret_cast<uint8_t*>(records[i].data()), n), 1);
  }
  EXPECT_EQ(finish_export(s), 1);
  // The file is closed before another program opens it by the host path returned here.
  file.reset();
  return rig.dir().path() + "/OUT.ASC";
}

// Loads `name` of the rig's directory with every field; the records as stored.
std::string loaded(const std::string& name, TransferRig& rig) {
  Session& s = rig.s();
  s.transfer.all_fields = true;
  s.transfer.transfer_mode = TRANSFER_IN;
  s.transfer.transfer_path = "C:\\" + name;
  // run() tells whether the scripted session went through, and rig.result holds what load_records
  // returned; both must be right before the stored file is compared.
  EXPECT_TRUE(rig.run([](Session& s) { return load_records(s); }));
  EXPECT_EQ(rig.result, 1);
  return rig.fil();
}

TEST(Interop, PythonCsvReadsAnExportAsTheSameRows) {
  TransferRig rig("", items_file({}));
  const std::string file = exported(rig);
  const std::string dir = rig.dir().path();
  // newline='' keeps Python from translating the CR LF inside a field. Latin-1 maps each byte to
  // one character and back, so the hex printed is that of the bytes in the file.
  rig.dir().write("read.py",
                  "import csv, sys\n"
                  "with open(sys.argv[1], newline='', encoding='latin-1') as f:\n"
                  "    for row in csv.reader(f):\n"
                  "        print('\\t'.join(x.encode('latin-1').hex() for x in row))\n");
  ASSERT_EQ(shell("python3 '" + dir + "/read.py' '" + file + "' > '" + dir + "/rows.txt'"), 0);
  EXPECT_EQ(rig.dir().read("rows.txt"), hex_lines(rows()));
}

TEST(Interop, Sqlite3ImportsAnExportAsTheSameRows) {
  TransferRig rig("", items_file({}));
  const std::string file = exported(rig);
  const std::string dir = rig.dir().path();
  // The table is created first because .import would otherwise take the first row as column names.
  // lower() is needed since SQLite's hex() gives capitals, and char(9) is the tab that hex_lines
  // puts between fields.
  ASSERT_EQ(shell("cd '" + dir +
                  "' && sqlite3 t.db 'CREATE TABLE t(a, b, c, d);' "
                  "'.import --csv " +
                  file +
                  " t' "
                  "\"SELECT lower(hex(a)) || char(9) || lower(hex(b)) || char(9) || "
                  "lower(hex(c)) || char(9) || lower(hex(d)) FROM t ORDER BY rowid;\" > rows.txt"),
            0);
  EXPECT_EQ(rig.dir().read("rows.txt"), hex_lines(rows()));
}

TEST(Interop, CsvFromPythonLoadsAsTheSameRecords) {
  struct Case {
    const char* line_end;
    bool last_line_end;
  };
  // The line ends are passed as a backslash and letters, which the script turns into control
  // characters with unicode_escape.
  for (const Case& c :
       {Case{"\\n", true}, Case{"\\n", false}, Case{"\\r\\n", true}, Case{"\\r\\n", false}}) {
    // The n declines the index update and the space bar answers the summary.
    TransferRig rig("n<Space>", items_file({}));
    const std::string dir = rig.dir().path();
    rig.dir().write("rows.txt", hex_lines(rows()));
    // "cut" strips CR and LF from the end of the whole file. The last row ends in 200, so this
    // removes its line end and no data.
    rig.dir().write(
        "write.py",
        "import csv, sys\n"
        "rows = [[bytes.fromhex(x).decode('latin-1') for x in line.rstrip('\\n').split('\\t')]\n"
        "        for line in open(sys.argv[1])]\n"
        "with open(sys.argv[2], 'w', newline='', encoding='latin-1') as f:\n"
        "    csv.writer(f, lineterminator=sys.argv[3].encode().decode('unicode_escape'))"
        ".writerows(rows)\n"
        "if sys.argv[4] == 'cut':\n"
        "    data = open(sys.argv[2], 'rb').read()\n"
        "    open(sys.argv[2], 'wb').write(data.rstrip(b'\\r\\n'))\n");
    ASSERT_EQ(shell("python3 '" + dir + "/write.py' '" + dir + "/rows.txt' '" + dir + "/PY.ASC' '" +
                    c.line_end + "' " + (c.last_line_end ? "keep" : "cut")),
              0);
    // The whole ITEMS file is compared, so the header must match along with the records.
    EXPECT_EQ(loaded("PY.ASC", rig), items_file(records_of(rows())))
        << c.line_end << (c.last_line_end ? "" : " without the last line end");
  }
}

TEST(Interop, CsvFromSqlite3LoadsAsTheSameRecords) {
  TransferRig rig("n<Space>", items_file({}));
  const std::string dir = rig.dir().path();
  std::string sql = "CREATE TABLE t(a, b, c, d);";
  for (const Row& r : rows()) {
    // Each value is written as a hex blob and cast to text, so quotes, line breaks and high bytes
    // need no escaping in the SQL.
    sql += "INSERT INTO t VALUES(CAST(X'" + hex(r.name) + "' AS TEXT), CAST(X'" + hex(r.qty) +
           "' AS TEXT), CAST(X'" + hex(r.note) + "' AS TEXT), CAST(X'" + hex(r.total) +
           "' AS TEXT));";
  }
  rig.dir().write("make.sql", sql);
  // One run of sqlite3 builds the table and a second writes SQ.ASC. The order by rowid keeps the
  // rows in the order of rows(), which the comparison needs.
  ASSERT_EQ(shell("cd '" + dir +
                  "' && sqlite3 t.db < make.sql && "
                  "sqlite3 t.db '.mode csv' '.output SQ.ASC' 'SELECT * FROM t ORDER BY rowid;'"),
            0);
  EXPECT_EQ(loaded("SQ.ASC", rig), items_file(records_of(rows())));
}

}  // namespace
}  // namespace vorn
