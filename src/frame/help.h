// The help viewer: shows the entry of the help file that belongs to a menu item and sub-item.
//
// The file is text. An entry starts with '#', a digit for the item and one for the sub-item,
// then two characters that are skipped (the line end). Its text runs up to a '|'; a '~' ends a
// page and the two characters after it are skipped.
#pragma once

#include <optional>
#include <string>

namespace vorn {

struct Session;

// The contents of the help file: looked for in the start-up directory first, then beside the
// program and in the installed data directory. Nothing when none can be read.
std::optional<std::string> read_help_file(Session& s);

void show_help_entry(Session& s, int item, int sub_item);

}  // namespace vorn
