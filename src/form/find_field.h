// Turning what the user typed for a field into a field number: the one lookup every dialogue
// that asks "which field" uses.
#pragma once

#include <string>

namespace vorn {

struct Session;

constexpr int FIELD_ALL = 0;
constexpr int FIELD_SKIP = -1;
constexpr int FIELD_NONE = 1000;

// A number as typed (text starting with a digit or '-'); else the first field whose name
// equals the text over 13 characters without regard to case; else "ALL..." gives FIELD_ALL,
// "SKIP..." FIELD_SKIP and anything else FIELD_NONE.
int find_field(const Session& s, const std::string& text);

}  // namespace vorn
