// Code page 437, the PC's character set: every stored and shown byte is a CP437 code, and the
// terminals translate to and from Unicode at the edge.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

// The Unicode glyph of a CP437 code; 0 is shown as a blank.
char32_t cp437_to_unicode(uint8_t code);

// The CP437 code of a Unicode character, or -1 when CP437 has none. ASCII maps to itself.
int unicode_to_cp437(char32_t ch);

// Append the UTF-8 encoding of `ch` to `out`.
void append_utf8(std::string& out, char32_t ch);

// Decode one UTF-8 character starting at `pos`; advances `pos`. Returns -1 for a malformed
// sequence (and skips one byte).
long decode_utf8(const std::string& text, size_t& pos);

}  // namespace vorn
