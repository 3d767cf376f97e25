// Form report printing: one record through the design, a page per record or labels across.
#pragma once

#include <cstdint>
#include <string_view>

namespace vorn {

struct Session;

// Prints one record; 0 stops the run.
int print_form_record(Session& s, const uint8_t* record, int position);
// Reads a page setup line (from its leading "."): P, O, L, C and S, cut to what labels allow.
void parse_page_setup(Session& s, std::string_view line);

}  // namespace vorn
