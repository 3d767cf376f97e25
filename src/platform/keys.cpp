#include "platform/keys.h"

namespace vorn {

uint8_t alt_letter_scan(char letter) {
  // Scan codes follow the keyboard's rows: QWERTYUIOP, ASDFGHJKL, ZXCVBNM.
  static constexpr uint8_t kScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return 0;
  return kScan[letter - 'A'];
}

}  // namespace vorn
