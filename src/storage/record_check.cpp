/*
 * Checks a stored record file against itself and gathers the findings as lines of text. The header
 * is read first; a missing file, a short header or an unusable record size ends the check there,
 * since later steps divide by that size. The count is then compared with the file's length, and
 * the status words are read in chunks into one vector. Both the tally and the walk along the
 * deleted chain work from that vector. Problems make the report not ok, notes do not.
 */
#include "storage/record_check.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "session.h"
#include "storage/coding.h"
#include "storage/record_file.h"

namespace vorn {

namespace {

constexpr long kChunkBytes = 1 << 16;

// The second number is passed even when the format uses only the first; snprintf ignores it.
std::string text(const char* fmt, long a, long b = 0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

// The status words of records 1 to `count` as stored (fewer when the file ends early).
std::vector<uint16_t> read_statuses(Session& s, int record_size, int count) {
  std::vector<uint16_t> statuses;
  DosFile file(s.dos, s.dos.open(s.file.record_file_path, 0));
  if (!file.ok()) return statuses;
  // Whole records per read: a size of 100 gives 65536 / 100 = 655 records, or 65500 bytes, so no
  // record straddles two chunks.
  const long per_chunk = std::max(1L, kChunkBytes / record_size);
  std::vector<uint8_t> chunk(static_cast<size_t>(per_chunk * record_size));
  for (long first = 1; first <= count; first += per_chunk) {
    long n = std::min<long>(per_chunk, count - first + 1);
    if (s.dos.seek(file.get(), first * record_size, 0) < 0) break;
    int got = s.dos.read(file.get(), chunk.data(), static_cast<int>(n * record_size));
    if (got <= 0) break;
    // The division drops a record cut off by the end of the file.
    for (long i = 0; i < got / record_size; ++i) {
      statuses.push_back(get_u16(chunk.data() + i * record_size));
    }
    if (got < n * record_size) break;
  }
  return statuses;
}

}  // namespace

RecordFileReport check_record_file(Session& s) {
  RecordFileReport report;
  auto problem = [&](const std::string& line) { report.problems.push_back(line); };
  const std::string& path = s.file.record_file_path;
  long size = s.dos.file_size(path);
  if (size < 0) {
    problem("the record file cannot be found");
    return report;
  }
  uint8_t header[MIN_RECORD_SIZE] = {};
  DosFile file(s.dos, s.dos.open(path, 0));
  if (!file.ok() || s.dos.read(file.get(), header, MIN_RECORD_SIZE) != MIN_RECORD_SIZE) {
    problem(text("the record file holds %ld bytes, less than a header", size));
    return report;
  }
  file.reset();
  const int r = get_u16(header + HEADER_RECORD_SIZE);
  const int count = get_u16(header + HEADER_RECORD_COUNT);
  const int first_deleted = get_u16(header + HEADER_FIRST_DELETED);
  report.records = count;
  if (r < MIN_RECORD_SIZE || r % 2 != 0) {
    problem(text("record size %ld is not an even number of at least 14", r));
    return report;
  }
  if (count > MAX_RECORD_NUMBER) {
    problem(
        text("record count %ld is above the highest record number %ld", count, MAX_RECORD_NUMBER));
  }
  // With size 1050 and r 100 this is 10 - 1 = 9; a file shorter than one record gives -1, shown as
  // 0 below.
  const long whole = size / r - 1;  // records stored whole behind the header
  if (whole < count) {
    problem(
        text("the header counts %ld records but the file holds %ld", count, std::max(whole, 0L)));
  } else if (size > (static_cast<long>(count) + 1) * r) {
    // A record written and not yet counted when the program stopped.
    report.notes.push_back(text("%ld bytes lie behind record %ld", size - (count + 1L) * r, count));
  }

  std::vector<uint16_t> status = read_statuses(s, r, count);
  const int held = static_cast<int>(status.size());
  for (int n = 1; n <= held; ++n) {
    uint16_t st = status[static_cast<size_t>(n - 1)];
    if (st == 0) {
      ++report.live;
    } else if (st & DELETED_FLAG) {
      ++report.deleted;
      // The bits this mask keeps name the next deleted record; 0 ends the chain and passes the
      // test.
      int next = st & MAX_RECORD_NUMBER;
      if (next > count) {
        problem(text("deleted record %ld chains to record %ld, past the last one", n, next));
      }
    } else {
      problem(text("record %ld has the status word 0x%04lX, neither live nor deleted", n, st));
    }
  }

  // The chain from the header: deleted records of this file, each met once.
  std::vector<bool> on_chain(static_cast<size_t>(count) + 1, false);
  int chained = 0;
  for (int n = first_deleted; n != 0;) {
    // Tested before on_chain is indexed, which has slots only up to count.
    if (n > count) {
      problem(text("the deleted chain names record %ld, past the last one", n));
      break;
    }
    // A chain 5, 3, 5 is caught at the second 5; without the marks the walk would never end.
    if (on_chain[static_cast<size_t>(n)]) {
      problem(text("the deleted chain runs in a cycle through record %ld", n));
      break;
    }
    on_chain[static_cast<size_t>(n)] = true;
    if (n > held) break;  // past what the file holds: reported above
    uint16_t st = status[static_cast<size_t>(n - 1)];
    if ((st & DELETED_FLAG) == 0) {
      problem(text("the deleted chain reaches record %ld, which is not deleted", n));
      break;
    }
    ++chained;
    n = st & MAX_RECORD_NUMBER;
  }
  // Only distinct deleted records already tallied are counted as chained, so the difference cannot
  // be negative; after a walk cut short it includes those not reached.
  if (report.deleted > chained) {
    report.notes.push_back(
        text("%ld deleted records are not on the deleted chain", report.deleted - chained));
  }
  return report;
}

}  // namespace vorn
