// Little builders for stored bytes in tests, written independently of the code under test:
// little-endian numbers and zero-padded texts.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace vorn::testing {

inline std::string le16(unsigned v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

inline std::string le32(unsigned long v) {
  return le16(static_cast<unsigned>(v & 0xFFFF)) + le16(static_cast<unsigned>(v >> 16));
}

// `text` cut or zero-filled to exactly `width` bytes.
inline std::string zero_padded(const std::string& text, size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, '\0');
  return out;
}

// IEEE single precision, little-endian.
inline std::string float_le(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return le32(bits);
}

}  // namespace vorn::testing
