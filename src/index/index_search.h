// The walk through the index in key order for a selection whose first criterion is on the
// indexed field. The caller says what the criterion is and what to do with each record found;
// the walk reads the blocks, tests the keys and hands over the records.
#pragma once

#include <cstdint>
#include <functional>

namespace vorn {

struct Session;

struct IndexSearch {
  // Record-shaped search values; the second values (upper limit, OR value) lie record_size + 2
  // bytes further on.
  const uint8_t* search_values = nullptr;
  // The indexed field's criterion code: 1 EQ, 2 GT, 3 GE, 4 LT, 5 LE, 6 BT, 7 BE, 9 OR, or -1
  // for a lone "*" (every key).
  int code = 1;
  // A merge looks for one record: the first found is handed back and the walk ends.
  bool single_lookup = false;
  // The table view collects the records: the message line is left alone on the first find.
  bool collecting = false;

  // The other criteria of the list, all required; unset: none.
  std::function<bool(const uint8_t* record)> other_criteria;
  // The consumer of each record found, with its position from 1: 1 to go on, 0 to stop.
  std::function<int(int record_number, uint8_t* record, int position)> deliver;
  // Closes the search with the number of records found; its result is the search's.
  std::function<int(int count)> end_search;

  // What a single lookup found.
  int found_number = 0;
  uint8_t* found_record = nullptr;
};

// Runs the walk (twice for OR). Returns 1 when a single lookup found its record or the consumer
// stopped the search; otherwise the result of end_search (1 without one; 0 for a single lookup
// that found nothing).
int index_search(Session& s, IndexSearch& search);

}  // namespace vorn
