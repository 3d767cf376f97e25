// Record selection, the one query engine: the selection dialogue on a blank form, the search
// (sequential or through the index), the hand-over of each found record to the task's consumer,
// and the end of a search.
#pragma once

#include <cstdint>

namespace vorn {

struct Session;

// Criterion codes, as field_flags holds them.
constexpr int CODE_NE = 0, CODE_EQ = 1, CODE_GT = 2, CODE_GE = 3, CODE_LT = 4, CODE_LE = 5,
              CODE_BT = 6, CODE_BE = 7, CODE_AND = 8, CODE_OR = 9;

// One selection dialogue and the search it asks for. 0 when the user left with Esc, else 1.
int select_records(Session& s);
// Builds the criterion list from the search values and runs the search. 0 when nothing was
// done; in merge mode the index search's result (1: found, in s.view.merge_found_*).
int search_records(Session& s, uint8_t* search_values);
// Hands one found record to the consumer; 1 to go on, 0 to stop.
int deliver_record(Session& s, int record_number, uint8_t* record, int position);
// Closes a search that found `count` records; 1 (0 in merge mode).
int end_search(Session& s, int count);

// The search values: record_size + 2 bytes laid out like a record, then the second values
// (upper limits, AND and OR values) of the same size. Null when no file is active.
uint8_t* search_values(Session& s);
// The criterion code of field n (0 NE ... 9 OR), as field_flags holds it.
void set_criterion(Session& s, int field, int code);
int criterion(const Session& s, int field);

// Whether the text of a numeric search value can be compared as a number: "*", or a number
// with at most a sign, a decimal point, thousands commas, a currency sign and blanks.
bool numeric_criterion_ok(const uint8_t* text, int size);

}  // namespace vorn
