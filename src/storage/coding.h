// Little-endian coding of the numbers in stored files. Every stored format reads and writes its
// numbers through these, never by laying a struct over bytes.
#pragma once

#include <cstdint>
#include <cstring>

namespace vorn {

inline void put_u16(uint8_t* dst, uint16_t value) {
  dst[0] = static_cast<uint8_t>(value & 0xFF);
  dst[1] = static_cast<uint8_t>(value >> 8);
}

inline uint16_t get_u16(const uint8_t* src) {
  return static_cast<uint16_t>(src[0] | (src[1] << 8));
}

inline void put_i16(uint8_t* dst, int16_t value) {
  put_u16(dst, static_cast<uint16_t>(value));
}
inline int16_t get_i16(const uint8_t* src) {
  return static_cast<int16_t>(get_u16(src));
}

inline void put_u32(uint8_t* dst, uint32_t value) {
  put_u16(dst, static_cast<uint16_t>(value & 0xFFFF));
  put_u16(dst + 2, static_cast<uint16_t>(value >> 16));
}

inline uint32_t get_u32(const uint8_t* src) {
  return static_cast<uint32_t>(get_u16(src)) | (static_cast<uint32_t>(get_u16(src + 2)) << 16);
}

// IEEE single precision, stored little-endian (the keys of a numeric index).
inline void put_f32(uint8_t* dst, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  put_u32(dst, bits);
}

inline float get_f32(const uint8_t* src) {
  uint32_t bits = get_u32(src);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace vorn
