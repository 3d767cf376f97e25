// The screen form: the form buffer with its header, the field table and the help texts, the
// ".scn" file it is stored in, and the name checks that tie a form to its data file. The bytes
// of the form buffer are the stored truth; FieldDef is a decoded view of one entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

struct Session;

// The form header: the first 16 bytes of the buffer and of the file.
constexpr int FORM_FILE_NAME = 0;     // 8 bytes: the record file's name, zero-padded
constexpr int FORM_FIELD_COUNT = 8;   // u16: F, the field count
constexpr int FORM_VERSION = 10;      // u16: the form version
constexpr int FORM_HELP_OFFSET = 12;  // u32: H, where the help texts start in the file
constexpr int FORM_HEADER_SIZE = 16;
constexpr int CURRENT_FORM_VERSION = 14;
// The field table follows at FORM_HEADER_SIZE, one entry per field, entry 0 the status word.
constexpr int FIELD_DEF_SIZE = 30;
constexpr int FD_PAGE = 0;       // u16: 1, 2, ...; 0 ends the table
constexpr int FD_NAME = 2;       // 14 bytes: up to 13 characters and a zero
constexpr int FD_TYPE = 17;      // 'A', 'N' or 'C'
constexpr int FD_NAME_COL = 18;  // u16
constexpr int FD_NAME_ROW = 20;  // u16
constexpr int FD_DATA_COL = 22;  // u16: the column of the data-begin mark
constexpr int FD_DATA_ROW = 24;  // u16
constexpr int FD_SIZE = 26;      // u16: bytes in the record
constexpr int FD_OFFSET = 28;    // u16: offset in the record
constexpr int FIELD_NAME_LENGTH = 13;
// The field area is (max_fields + 1) entries and spare bytes; the help texts follow it.
constexpr int FORM_SPARE_BYTES = 48;
constexpr int HELP_TEXT_SIZE = 60;
constexpr int HELP_TEXT_LENGTH = 58;
constexpr int MAX_NUMERIC_SIZE = 30;

struct FieldDef {
  int page, type, name_col, name_row, data_col, data_row, size, offset;
  std::string name;
};

// Where things lie in the form buffer, from max_fields (and never past the buffer's end).
long form_area_size(const Session& s);     // header and field table: (max_fields + 1) * 30 + 64
long help_table_offset(const Session& s);  // the help texts start here
int help_table_entries(const Session& s);  // help texts the buffer has room for

// Entry n of the field table, or null when the buffer has no such entry.
uint8_t* field_entry(Session& s, int n);
const uint8_t* field_entry(const Session& s, int n);
// Entry n decoded; an entry the buffer has not (n out of range) reads as an unused one.
FieldDef field_def(const Session& s, int n);
// The page of entry n, and whether it has no name (a hidden field), read without decoding the
// whole entry; an entry the buffer has not reads as an unused one (page 0, no name).
int field_page(const Session& s, int n);
bool field_unnamed(const Session& s, int n);
// Stores `def` as entry n (the name cut to 13 characters); false when there is no such entry.
bool set_field_def(Session& s, int n, const FieldDef& def);
// The number of the first unused entry, as taken at the last load (fields are 1 to this - 1).
int field_count(const Session& s);
// The 60-byte help text of field n (the formula of a C field); zeros for an entry that the
// buffer has not. help_text_buffer gives the writable entry, or null.
const uint8_t* help_text(const Session& s, int n);
uint8_t* help_text_buffer(Session& s, int n);
// The help text as a string, up to its zero byte.
std::string help_string(const Session& s, int n);
// The record file name stored in the form header.
std::string form_owner_name(const Session& s);

// Reads form_file_path into the form buffer. With `as_active`, the form must belong to
// file_name (7 characters, any case) and be of this version. Sets the counts and the overlay
// states and loads the overlay of page 1. load_form(s) is the load for the active file.
int load_form(Session& s, bool as_active);
int load_form(Session& s);
// Writes the form buffer, with F fields, as the ".scn" file form_file_path; stamps file_name
// into it first. write_form_file(s) writes the active file's field_count fields.
int write_form_file(Session& s, int field_count);
int write_form_file(Session& s);
// The ".scn" file of the form buffer with F fields, byte for byte (file_name stamped in);
// false after the report when F does not fit the buffer.
bool form_file_image(Session& s, int field_count, std::vector<uint8_t>* image);

// Compares two texts over at most n characters without regard to case; the difference of the
// first pair that differs, else 0.
int compare_nocase(const std::string& a, const std::string& b, int n);
// "Form is for file [%s] OK? <Y>": 1 for Y or Ret.
int confirm_form_file(Session& s, const std::string& stored_name);
// 1 when `path` does not exist, or when the user lets it be destroyed.
int confirm_overwrite(Session& s, const std::string& path);

}  // namespace vorn
