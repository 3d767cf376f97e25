// PC key codes: ordinary codes and the scan codes of extended keys, as DOS delivers them.
#pragma once

#include <cstdint>

namespace vorn {

// Ordinary keys.
constexpr uint8_t KEY_BS = 8;
constexpr uint8_t KEY_TAB = 9;
constexpr uint8_t KEY_RET = 13;
constexpr uint8_t KEY_CTRL_P = 16;
constexpr uint8_t KEY_ESC = 27;
constexpr uint8_t KEY_SPACE = 32;

// Scan codes of extended keys.
constexpr uint8_t SCAN_ALT_H = 35;
constexpr uint8_t SCAN_ALT_C = 46;
constexpr uint8_t SCAN_F1 = 59;  // F1-F10: 59-68
constexpr uint8_t SCAN_F10 = 68;
constexpr uint8_t SCAN_HOME = 71;
constexpr uint8_t SCAN_UP = 72;
constexpr uint8_t SCAN_PGUP = 73;
constexpr uint8_t SCAN_LEFT = 75;
constexpr uint8_t SCAN_RIGHT = 77;
constexpr uint8_t SCAN_END = 79;
constexpr uint8_t SCAN_DOWN = 80;
constexpr uint8_t SCAN_PGDN = 81;
constexpr uint8_t SCAN_INS = 82;
constexpr uint8_t SCAN_DEL = 83;
constexpr uint8_t SCAN_SHIFT_F1 = 84;  // Shift-F1..F10: 84-93
constexpr uint8_t SCAN_CTRL_F1 = 94;   // Ctrl-F1..F10: 94-103
constexpr uint8_t SCAN_ALT_F1 = 104;   // Alt-F1..F10: 104-113
constexpr uint8_t SCAN_CTRL_LEFT = 115;
constexpr uint8_t SCAN_CTRL_RIGHT = 116;
constexpr uint8_t SCAN_CTRL_END = 117;
constexpr uint8_t SCAN_CTRL_PGDN = 118;
constexpr uint8_t SCAN_CTRL_HOME = 119;
constexpr uint8_t SCAN_CTRL_PGUP = 132;

// The scan code of Alt and a letter ('A'-'Z'), as the PC keyboard gives it.
uint8_t alt_letter_scan(char letter);

}  // namespace vorn
