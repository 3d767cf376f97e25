// The reports' fixture: a small sales file written byte by byte as its stored files (the
// ".scn" form and the ".fil" records), loaded as the active file of a started session over a
// key script, and the helpers that print records straight through the report printing.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/started_rig.h"
#include "harness/bytes.h"
#include "index/index_build.h"
#include "index/index_file.h"
#include "reports/line_print.h"
#include "reports/output.h"
#include "session.h"
#include "storage/active_file.h"
#include "storage/coding.h"
#include "storage/file_names.h"
#include "storage/record_file.h"

namespace vorn::testing {

struct StoredField {
  std::string name;
  char type;
  int size;
  std::string help;
};

// The form file: header (owner, field count, version 14, help offset), the field entries with
// entry 0 the status word, an empty entry, one spare byte, then the help texts.
inline std::string scn_bytes(const std::string& owner, const std::vector<StoredField>& fields) {
  const int count = static_cast<int>(fields.size()) + 1;
  std::string b = zero_padded(owner, 8) + le16(count) + le16(14) + le32(16 + (count + 1) * 30 + 1);
  b += le16(1) + std::string(14, '\0') + '\0' + 'N' + le16(0) + le16(0) + le16(0) + le16(0) +
       le16(2) + le16(0);
  int offset = 2;
  for (size_t i = 0; i < fields.size(); ++i) {
    const StoredField& f = fields[i];
    const int row = 4 + static_cast<int>(i);
    b += le16(1) + zero_padded(f.name, 14) + '\0' + f.type + le16(0) + le16(row) + le16(15) +
         le16(row) + le16(f.size) + le16(offset);
    offset += f.size;
  }
  b += std::string(30, '\0');
  b += '\0';
  b += zero_padded(owner, 60);
  for (const StoredField& f : fields) b += zero_padded(f.help, 60);
  b += std::string(60, '\0');
  return b;
}

inline int record_size_of(const std::vector<StoredField>& fields) {
  int size = 2;
  for (const StoredField& f : fields) size += f.size;
  size = std::max(size, 14);
  return size + (size & 1);
}

// One live record: the status word 0, then each value zero-padded to its field.
inline std::string record_bytes(const std::vector<StoredField>& fields,
                                const std::vector<std::string>& values) {
  std::string b = le16(0);
  for (size_t i = 0; i < fields.size(); ++i) {
    b += zero_padded(i < values.size() ? values[i] : "", static_cast<size_t>(fields[i].size));
  }
  b.resize(static_cast<size_t>(record_size_of(fields)), '\0');
  return b;
}

inline std::string fil_bytes(const std::vector<StoredField>& fields,
                             const std::vector<std::vector<std::string>>& records) {
  const int size = record_size_of(fields);
  std::string b = le16(size) + le16(static_cast<int>(records.size())) + le16(0);
  b.resize(static_cast<size_t>(size), '\0');
  for (const auto& r : records) b += record_bytes(fields, r);
  return b;
}

inline const std::vector<StoredField>& sales_fields() {
  static const std::vector<StoredField> fields = {
      {"REGION", 'A', 8, "Sales region"}, {"ITEM", 'A', 12, "What was sold"},
      {"QTY", 'N', 5, "Units sold"},      {"PRICE", 'N', 8, "Price of one unit"},
      {"VALUE", 'C', 10, "[3]*[4]%2"},    {"NOTE", 'A', 30, "Remarks"},
  };
  return fields;
}

// Sorted by region, as an index on REGION delivers them; North is a group of one.
inline const std::vector<std::vector<std::string>>& sales_records() {
  static const std::vector<std::vector<std::string>> records = {
      {"East", "Bolts", "2", "1.50", "3.00", "boxes of 100"},
      {"East", "Nuts", "4", "0.25", "1.00", ""},
      {"North", "Hinges", "9", "3.00", "27.00", "brass, polished"},
      {"West", "Latches", "1", "12.00", "12.00", ""},
      {"West", "Screws", "10", "0.10", "1.00", "wood screws, 4 x 40 mm"},
      {"West", "Washers", "5", "0.20", "1.00", ""},
  };
  return records;
}

// A started session with SALES active.
struct ReportRig {
  explicit ReportRig(const std::string& keys,
                     const std::vector<StoredField>& fields = sales_fields(),
                     const std::vector<std::vector<std::string>>& records = sales_records())
      : started(keys) {
    dir().write("SALES.SCN", scn_bytes("SALES", fields));
    dir().write("SALES.FIL", fil_bytes(fields, records));
    Session& ses = s();
    ses.file.drive_prefix = "C:";
    ses.file.file_name = ses.file.form_name = ses.file.index_name = "SALES";
    build_file_paths(ses);
    EXPECT_EQ(load_active_file(ses), 1);
    ses.loop.current_task = TASK_REPORTS;
  }

  Session& s() { return started.s(); }
  TempDir& dir() { return started.dir(); }
  const Screen& screen() { return started.screen(); }
  bool shown(int row, int col, const std::string& text) const {
    return started.shown(row, col, text);
  }

  // The index header in RAM names `field` as the indexed one, as a loaded index would.
  void index_on(int field) {
    Session& ses = s();
    ses.file.index_name = "SALES";
    put_u16(ses.areas.index_ram.data() + IH_KEY_FIELD, static_cast<uint16_t>(field));
  }

  // An index on `field` with keys of `key_length`, built as Create, Index builds it.
  void build_index_on(int field, int key_length) {
    Session& ses = s();
    uint8_t* h = ses.areas.index_ram.data();
    std::fill(h, h + INDEX_HEADER_SIZE, 0);
    std::memcpy(h + IH_OWNER_NAME, "SALES", 5);
    put_u16(h + IH_KEY_FIELD, static_cast<uint16_t>(field));
    put_u16(h + IH_KEY_LENGTH, static_cast<uint16_t>(key_length));
    put_u16(h + IH_BLOCK_ENTRIES, 10);
    put_u16(h + IH_LAST_BLOCK, 1);
    ses.file.index_name = "SALES";
    build_file_paths(ses);
    ASSERT_EQ(write_index_file(ses), 1);
    ASSERT_EQ(load_index(ses), 1);
    ASSERT_EQ(build_index(ses), 1);
  }

  // The records the table view collected: `numbers`, and the table mode it leaves set.
  void table(const std::vector<int>& numbers) {
    Session& ses = s();
    std::fill(ses.areas.record_table.begin(), ses.areas.record_table.end(), 0);
    for (size_t i = 0; i < numbers.size(); ++i) {
      ses.areas.record_table[i] = static_cast<uint16_t>(numbers[i]);
    }
    ses.view.table_count = static_cast<int>(numbers.size());
    ses.loop.table_mode = true;
  }

  // Runs `body`; when the keys run out first, the test fails with the trace of the waits.
  template <typename F>
  auto keys_suffice(F&& body) -> decltype(body()) {
    try {
      return body();
    } catch (const PowerOff&) {
      ADD_FAILURE() << "the keys ran out:\n" << trace();
      return {};
    }
  }

  // Rows 1 and 24 of every key wait, for a test whose keys went astray.
  std::string trace() {
    std::string out;
    for (const Screen& w : started.waits) {
      out += "[" + row_utf8(w, 1) + "]\n[" + row_utf8(w, 24) + "]\n";
    }
    return out;
  }

  // The screen's rows, for a test that failed.
  std::string dump() {
    std::string out;
    for (int r = 0; r < 25; ++r) out += row_utf8(screen(), r) + "\n";
    return out;
  }

  // The line report's columns: {field, width, decimals} each, with the line length and the sum
  // count the set-up would have made.
  void columns(const std::vector<std::array<int, 3>>& cols) {
    Session& ses = s();
    ses.transfer.columns = ColumnTable{};
    ses.reports.line_length = 0;
    ses.reports.sums_count = 0;
    for (size_t j = 0; j < cols.size(); ++j) {
      ses.transfer.columns.column_field[j] = static_cast<int16_t>(cols[j][0]);
      ses.transfer.columns.column_width[j] = static_cast<int16_t>(cols[j][1]);
      ses.transfer.columns.column_decimals[j] = static_cast<int16_t>(cols[j][2]);
      ses.reports.line_length += cols[j][1] + ses.reports.column_spacing;
      if (cols[j][2] != 0 && cols[j][0] != 998) ++ses.reports.sums_count;
    }
  }

  // Opens `name` as the disk output file, as the device prompt does for "3".
  void to_disk(const std::string& name = "OUT.TXT") {
    Session& ses = s();
    ses.reports.out_handle = ses.dos.create(name);
    ASSERT_GE(ses.reports.out_handle, 0);
    ses.reports.to_file = true;
    ses.reports.output_device = DEVICE_DISK;
    set_output_service(ses);
    begin_output(ses);
  }

  void to_printer(const std::string& setting) {
    Session& ses = s();
    ses.devices.configure(DeviceId::Printer, setting);
    ses.reports.output_device = DEVICE_PRN;
    set_output_service(ses);
    begin_output(ses);
  }

  // Hands records 1..n (or the given ones) to the printing as a search does, then the totals,
  // the last page's footer and the end of the output. `index_order`: they come through the
  // index search. Returns how many were printed before the printing stopped.
  int print(std::vector<int> numbers = {}, bool index_order = false) {
    Session& ses = s();
    if (numbers.empty()) {
      for (int n = 1; n <= ses.file.record_count; ++n) numbers.push_back(n);
    }
    if (ses.view.output_mode == 0) ses.view.output_mode = 1;
    ses.view.index_walk = index_order;
    int position = 0;
    for (int n : numbers) {
      uint8_t* record = read_record(ses, n, false);
      EXPECT_NE(record, nullptr);
      if (record == nullptr) break;
      std::vector<uint8_t> copy(record, record + ses.file.record_size);
      ++position;
      if (!print_line_record(ses, n, copy.data(), position)) break;
    }
    ses.view.index_walk = false;
    if (position > 0) print_totals(ses);
    finish_line_pages(ses);
    end_output(ses);
    return position;
  }

  StartedRig started;
};

// `text` as a zero-terminated buffer of `size` bytes.
inline void set_text(char* dst, size_t size, const std::string& text) {
  std::memset(dst, 0, size);
  std::memcpy(dst, text.data(), std::min(text.size(), size - 1));
}

// The sales by region: two field columns, the summed quantity and value, a summed computed
// column, sub-totals, statistics, record numbers and one heading line; the index on REGION.
inline void sales_by_region(ReportRig& rig) {
  ReportState& r = rig.s().reports;
  set_text(r.labels[0].data(), LABEL_SIZE, "WITH TAX");
  set_text(r.formulas[0].data(), FORMULA_SIZE, "[5]*1.2");
  rig.columns({{1, 8, 0}, {2, 12, 0}, {3, 5, 1}, {5, 10, 3}, {999, 9, 3}});
  set_text(r.header_lines[0].data(), HEADER_LINE_SIZE, "Sales by region");
  r.subtotals = true;
  r.avg_std = true;
  r.show_record_number = true;
  rig.index_on(1);
}

// The report lines of a disk file: split at each line end (10, 13).
inline std::vector<std::string> report_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = bytes.find("\n\r", start)) != std::string::npos; start = at + 2) {
    lines.push_back(bytes.substr(start, at - start));
  }
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

// The golden file `name` of tests/reports/golden; with VORN_UPDATE_GOLDEN set, `actual`
// becomes it first.
inline std::string golden(const std::string& name, const std::string& actual) {
  const std::string path = std::string(VORN_SOURCE_DIR) + "/tests/reports/golden/" + name;
  if (std::getenv("VORN_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << actual;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace vorn::testing
