// The report form files: a line report's layout (".lrp") and a form report's design (".frp"),
// each ending with the name of the data file it was made for.
#pragma once

#include <string>
#include <string_view>

namespace vorn {

struct Session;

// Asks for a name and writes the line report layout with `column_count` column titles (none
// when the titles are not kept). True when written.
bool save_line_report_form(Session& s, int column_count);
// Lists the ".lrp" files, asks for one and loads it. True when a layout was loaded; a damaged
// file, or one that names fields this file lacks, is reported and changes nothing.
bool load_line_report_form(Session& s);

bool save_form_report_form(Session& s);
bool load_form_report_form(Session& s);

// The stored bytes, for the routines above and their tests.
std::string line_report_form_bytes(const Session& s, int column_count);
std::string form_report_form_bytes(const Session& s);
// Takes stored bytes into the session; false after the user was told what is wrong (or
// declined a form made for another file).
bool read_line_report_form(Session& s, std::string_view bytes);
bool read_form_report_form(Session& s, std::string_view bytes);

}  // namespace vorn
