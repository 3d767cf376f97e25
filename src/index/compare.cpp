// Value comparison and the number in a field's text.
#include "index/compare.h"

#include <algorithm>

#include "storage/coding.h"

namespace vorn {

namespace {

// A numeric field holds at most this many characters; text_to_number looks no further.
constexpr int NUMBER_CHARS = 30;
// A sounds-like code has this many positions.
constexpr int SOUND_POSITIONS = 4;

uint8_t upper(uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c;
}

bool is_digit(uint8_t c) {
  return c >= '0' && c <= '9';
}

// The characters of a pattern that take part: up to its zero byte, at most `length`.
int pattern_length(const uint8_t* pattern, int length) {
  int n = 0;
  while (n < length && pattern[n] != 0) ++n;
  return n;
}

// A value byte, where positions at or past the end of the value read as its end. Leading blanks
// move the start of the value into the field, so an index computed from the pattern's length
// can reach past the field's last byte.
uint8_t value_at(const uint8_t* v, int vlen, int pos) {
  return pos < vlen ? v[pos] : 0;
}

// v, vlen: the value after its leading blanks.
bool value_is_empty(const uint8_t* v, int vlen) {
  return vlen == 0 || v[0] == 0;
}

bool pattern_is_lone_star(const uint8_t* pattern, int length) {
  return pattern_length(pattern, length) == 1 && pattern[0] == '*';
}

char sound_digit(uint8_t c) {
  switch (c) {
    case 'B':
    case 'F':
    case 'P':
    case 'V':
      return '1';
    case 'C':
    case 'G':
    case 'J':
    case 'K':
    case 'Q':
    case 'S':
    case 'X':
    case 'Z':
      return '2';
    case 'D':
    case 'T':
      return '3';
    case 'L':
      return '4';
    case 'M':
    case 'N':
      return '5';
    case 'R':
      return '6';
    default:
      return 0;
  }
}

// The numbers compared; a and b are the value and the pattern.
bool compare_numbers(double a, double b, int mode, int* error_code) {
  switch (mode) {
    case MODE_NOT_EQUAL:
      return a != b;
    case MODE_EQUAL:
      return a == b;
    case MODE_GREATER:
      return a > b;
    case MODE_GREATER_EQUAL:
      return a >= b;
    case MODE_LESS:
      return a < b;
    case MODE_LESS_EQUAL:
      return a <= b;
    default:
      if (error_code != nullptr) *error_code = COMPARE_BAD_MODE;
      return false;
  }
}

bool compare_numeric(const uint8_t* value, const uint8_t* pattern, int mode, int length,
                     bool key_flag, int* error_code) {
  if (key_flag) {
    // Index keys are binary numbers: their bytes are never read as the text "*", which a key
    // whose low bytes happen to be '*' and 0 would otherwise turn into a match-all.
    return compare_numbers(get_f32(value), get_f32(pattern), mode, error_code);
  }
  if (pattern_is_lone_star(pattern, length)) {
    if (mode != MODE_NOT_EQUAL) return true;
    int skip = 0;
    while (skip < length && value[skip] == ' ') ++skip;
    return value_is_empty(value + skip, length - skip);
  }
  return compare_numbers(text_to_number(value, length), text_to_number(pattern, length), mode,
                         error_code);
}

bool sounds_like(const uint8_t* value, const uint8_t* pattern, int length) {
  const int n = pattern_length(pattern, length) - 1;  // the '@' is not part of the name
  return sound_code(value, n) == sound_code(pattern + 1, n);
}

// The result of a text comparison from the difference r (value minus pattern).
bool mode_accepts(int mode, int r) {
  if (mode == MODE_NOT_EQUAL) return r != 0;
  return ((mode & 1) != 0 && r == 0) || ((mode & 2) != 0 && r > 0) || ((mode & 4) != 0 && r < 0);
}

bool compare_text(const uint8_t* value, const uint8_t* pattern, int mode, int length) {
  const uint8_t* v = value;
  int vlen = std::max(length, 0);
  const uint8_t* p = pattern;
  int plen = pattern_length(pattern, length);
  while (plen > 0 && *p == ' ') {
    ++p;
    --plen;
  }
  while (vlen > 0 && *v == ' ') {
    ++v;
    --vlen;
  }
  const bool leading_star = plen > 0 && p[0] == '*';
  const bool lone_star = leading_star && plen == 1;
  plen = std::min(plen, vlen);

  int span = 0;
  if (leading_star) {
    if (lone_star) return mode != MODE_NOT_EQUAL || value_is_empty(v, vlen);
    if (vlen == 0) return false;
    // The pattern had a character after the star and the value has one, so plen >= 1 here.
    ++p;
    --plen;
    span = vlen - plen;
    if (mode != MODE_NOT_EQUAL) mode = MODE_EQUAL;
    // A trailing star may match nothing, so the rest can sit one place further on.
    if (plen > 0 && p[plen - 1] == '*') ++span;
  }
  if (vlen == 0) return false;

  int r = 0;
  int matched_at = 0;
  bool star_ended = false;
  if (plen == 0) {
    r = v[0] != 0 ? 1 : 0;
  } else {
    for (int o = 0; o <= span; ++o) {
      r = 0;
      star_ended = false;
      for (int i = 0; i < plen; ++i) {
        const uint8_t pc = p[i];
        if (pc == '*') {
          star_ended = true;
          break;
        }
        if (pc == '?') continue;
        const uint8_t vc = upper(value_at(v, vlen, o + i));
        if (vc != upper(pc)) {
          r = vc - upper(pc);
          break;
        }
      }
      if (r == 0) {
        matched_at = o;
        break;
      }
    }
  }

  // Equal so far but the value goes on: only "equal" insists that the whole value was matched;
  // the other modes treat a pattern that is a prefix of the value as equal.
  if (r == 0 && !leading_star && plen < length && !star_ended && mode == MODE_EQUAL &&
      value_at(v, vlen, matched_at + plen) != 0) {
    r = 1;
  }
  return mode_accepts(mode, r);
}

}  // namespace

double text_to_number(const uint8_t* text, int length) {
  char kept[NUMBER_CHARS];
  int count = 0;
  const int limit = std::clamp(length, 0, NUMBER_CHARS);
  for (int i = 0; i < limit && text[i] != 0; ++i) {
    const uint8_t c = text[i];
    if (is_digit(c) || c == '.' || c == '-') kept[count++] = static_cast<char>(c);
  }
  int i = 0;
  double sign = 1.0;
  if (i < count && (kept[i] == '+' || kept[i] == '-')) {
    if (kept[i] == '-') sign = -1.0;
    ++i;
  }
  double number = 0.0;
  double scale = 1.0;
  for (; i < count && is_digit(static_cast<uint8_t>(kept[i])); ++i) {
    number = number * 10 + (kept[i] - '0');
  }
  if (i < count && kept[i] == '.') {
    for (++i; i < count && is_digit(static_cast<uint8_t>(kept[i])); ++i) {
      number = number * 10 + (kept[i] - '0');
      scale *= 10;
    }
  }
  return sign * number / scale;
}

std::string sound_code(const uint8_t* text, int n) {
  std::string code;
  // d counts the positions used; a character may use one without writing a digit.
  int d = 0;
  for (int i = 0; i < n && d < SOUND_POSITIONS; ++i) {
    const uint8_t c = upper(text[i]);
    if (c == 'W' || c == 'H' || c == ' ') continue;
    if (c == 0) break;
    const char digit = sound_digit(c);
    if (digit != 0) {
      code.push_back(digit);
    } else if (d == 0) {
      code.push_back('0');
    }
    const std::size_t size = code.size();
    if (d > 1 && size >= 2 && code[size - 1] == code[size - 2]) {
      code.pop_back();
      --d;
    }
    ++d;
  }
  for (; d < SOUND_POSITIONS; ++d) code.push_back('0');
  return code;
}

bool compare_value(const uint8_t* value, const uint8_t* pattern, int mode, int length, char type,
                   bool key_flag, int* error_code) {
  if (mode == MODE_ANY) return true;
  if (type == 'N' || type == 'C' || key_flag) {
    return compare_numeric(value, pattern, mode, length, key_flag, error_code);
  }
  if (length > 0 && pattern[0] == '@') return sounds_like(value, pattern, length);
  return compare_text(value, pattern, mode, length);
}

}  // namespace vorn
