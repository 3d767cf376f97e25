// The dialogue pieces that many tasks share: the drive/path dialogue, the listing of the files
// of one kind, and the name entry with its picker. The name list lives in the edit buffer as
// 10-byte entries (an 8-character base name padded with blanks, then NUL bytes); an entry whose
// first byte is NUL ends it.
#pragma once

#include <string>

namespace vorn {

struct Session;

constexpr int NAME_LIST_MAX = 120;
constexpr int NAME_ENTRY_SIZE = 10;

// Asks for a drive and path. `drive` and `path` receive the choice (they may be the session's
// own `drive_prefix` and `data_path`). Mode 0 changes to the chosen directory, mode 2 clears the
// active file when a new path was entered, mode 1 does nothing more. 0 when the user pressed
// Esc, else 1.
int choose_path(Session& s, std::string& drive, std::string& path, int mode);

// Lists the files "<directory>\????????.<extension>" from row 3 on, six to a row, and fills the
// name list with them (at most 120). 1 when at least one file exists, else 0 ("No files. ").
int list_files(Session& s, const std::string& directory, const std::string& extension);

// The chosen (from the list) or typed base name; a typed one in upper case. Returns its length,
// 0 when there is none (Esc or an empty entry; `input_escaped` tells them apart).
int enter_name(Session& s, std::string& name);

// Moves a highlight over the name list; the entry number chosen with Ret, or -1 after Esc (the
// list is then emptied).
int pick_name(Session& s);

// Whether `letter` is one of `valid_drives`, compared in upper case.
bool is_valid_drive(const Session& s, char letter);

// The name list.
int name_list_count(const Session& s);
std::string name_list_entry(const Session& s, int i);  // the 8 stored characters
void clear_name_list(Session& s);

}  // namespace vorn
