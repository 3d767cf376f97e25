// The one comparison of a field value against a search value, shared by index maintenance, the
// index walk and record selection, and the conversion of a field's text to a number. Pure
// functions of their arguments: no session state, no messages.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

// Comparison modes. The value is the left-hand side: MODE_GREATER asks whether the value is
// greater than the pattern. For texts the modes 1 to 5 are sets of bits: bit 0 equal, bit 1
// greater, bit 2 less.
constexpr int MODE_ANY = -1, MODE_NOT_EQUAL = 0, MODE_EQUAL = 1, MODE_GREATER = 2,
              MODE_GREATER_EQUAL = 3, MODE_LESS = 4, MODE_LESS_EQUAL = 5;

// The error code of a numeric comparison asked for a mode outside MODE_ANY to MODE_LESS_EQUAL.
constexpr int COMPARE_BAD_MODE = 42;

// The number in a field's text: of the characters before the first zero byte, at most
// min(length, 30), only digits, '.' and '-' are kept; then an optional sign, digits, and after
// a '.' more digits, up to the first other character. '$1,234.50' gives 1234.5, '12-34' 12.
double text_to_number(const uint8_t* text, int length);

// The sounds-like code of the first n characters of a text (fewer when a zero byte comes
// first): up to 4 digit characters. The returned string holds them, without a terminator.
std::string sound_code(const uint8_t* text, int n);

// Compares a field value with a search value under a mode.
// value: `length` bytes of field data (zero-padded, unterminated when full), or a 4-byte
// little-endian IEEE float when key_flag. pattern: text that ends at its first zero byte or
// after `length` bytes, whichever comes first (so a stored index key of `length` bytes serves
// as well as a typed search value), or a 4-byte float when key_flag.
// type: 'A', 'N' or 'C'; 'N' and 'C' compare by value, and so does every comparison with the
// key flag. Texts compare without regard to case and after leading blanks, with '*', '?' and a
// leading '@' (sounds like) as pattern characters.
// A numeric comparison with a mode outside -1 to 5 gives false and, when `error_code` is not
// null, sets *error_code to COMPARE_BAD_MODE; the caller reports it.
bool compare_value(const uint8_t* value, const uint8_t* pattern, int mode, int length, char type,
                   bool key_flag, int* error_code = nullptr);

}  // namespace vorn
