#include "platform/key_decoder.h"

#include <optional>
#include <vector>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace vorn {

namespace {

constexpr char kEsc = 0x1B;
constexpr uint8_t SCAN_BACK_TAB = 15;
constexpr uint8_t SCAN_F11 = 133;  // F11, F12 and their Shift, Ctrl and Alt forms: 133-140
constexpr uint8_t SCAN_SHIFT_F11 = 135;
constexpr uint8_t SCAN_CTRL_F11 = 137;
constexpr uint8_t SCAN_ALT_F11 = 139;

// A sequence longer than this is garbage, not a key; it is dropped so the buffer stays small.
constexpr size_t kMaxSequence = 64;

// Modifier bits as xterm encodes them in a parameter (the parameter less one).
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kMeta = 8;

enum class Step { Key, Nothing, NeedMore };

struct Parsed {
  Step step;
  size_t used = 0;
  KeyEvent key{};
};

Parsed need_more() {
  return Parsed{Step::NeedMore};
}
Parsed nothing(size_t used) {
  return Parsed{Step::Nothing, used};
}
Parsed key(size_t used, KeyEvent k) {
  return Parsed{Step::Key, used, k};
}

KeyEvent ordinary(int code, bool shift = false) {
  return KeyEvent{static_cast<uint8_t>(code), false, shift};
}

KeyEvent extended(int scan, bool shift = false) {
  return KeyEvent{static_cast<uint8_t>(scan), true, shift};
}

int modifiers_of(int param) {
  if (param < 2) return 0;
  int m = param - 1;
  return (m & (kShift | kAlt | kCtrl)) | ((m & kMeta) ? kAlt : 0);
}

bool is_letter(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// F1-F12 with the modifiers the PC keyboard knows; Alt wins over Ctrl, Ctrl over Shift.
KeyEvent function_key(int n, int mods) {
  bool shift = (mods & kShift) != 0;
  if (n >= 11) {
    int base = (mods & kAlt)    ? SCAN_ALT_F11
               : (mods & kCtrl) ? SCAN_CTRL_F11
               : shift          ? SCAN_SHIFT_F11
                                : SCAN_F11;
    return extended(base + n - 11, shift);
  }
  int base = (mods & kAlt)    ? SCAN_ALT_F1
             : (mods & kCtrl) ? SCAN_CTRL_F1
             : shift          ? SCAN_SHIFT_F1
                              : SCAN_F1;
  return extended(base + n - 1, shift);
}

// A cursor or editing key; Ctrl gives the PC's Ctrl forms where it has them.
KeyEvent cursor_key(uint8_t scan, int mods) {
  bool shift = (mods & kShift) != 0;
  if (mods & kCtrl) {
    switch (scan) {
      case SCAN_LEFT:
        return extended(SCAN_CTRL_LEFT, shift);
      case SCAN_RIGHT:
        return extended(SCAN_CTRL_RIGHT, shift);
      case SCAN_HOME:
        return extended(SCAN_CTRL_HOME, shift);
      case SCAN_END:
        return extended(SCAN_CTRL_END, shift);
      case SCAN_PGUP:
        return extended(SCAN_CTRL_PGUP, shift);
      case SCAN_PGDN:
        return extended(SCAN_CTRL_PGDN, shift);
      default:
        break;
    }
  }
  return extended(scan, shift);
}

// The final characters CSI and SS3 share: the arrows, Home and End, F1-F4, and rxvt's
// lower-case arrows, which carry `rxvt_mod` on top of the sequence's own modifiers.
std::optional<KeyEvent> shared_final(char final, int mods, int rxvt_mod) {
  switch (final) {
    case 'A':
      return cursor_key(SCAN_UP, mods);
    case 'B':
      return cursor_key(SCAN_DOWN, mods);
    case 'C':
      return cursor_key(SCAN_RIGHT, mods);
    case 'D':
      return cursor_key(SCAN_LEFT, mods);
    case 'H':
      return cursor_key(SCAN_HOME, mods);
    case 'F':
      return cursor_key(SCAN_END, mods);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return function_key(final - 'P' + 1, mods);
    case 'a':
      return cursor_key(SCAN_UP, mods | rxvt_mod);
    case 'b':
      return cursor_key(SCAN_DOWN, mods | rxvt_mod);
    case 'c':
      return cursor_key(SCAN_RIGHT, mods | rxvt_mod);
    case 'd':
      return cursor_key(SCAN_LEFT, mods | rxvt_mod);
    default:
      return std::nullopt;
  }
}

// A key given by its character code and modifiers (the CSI u and modifyOtherKeys forms).
Parsed char_key(size_t used, long code, int mods) {
  bool shift = (mods & kShift) != 0;
  if (is_letter(static_cast<int>(code))) {
    if (mods & kCtrl) return key(used, ordinary(static_cast<int>(code) & 0x1F, shift));
    if (mods & kAlt) return key(used, extended(alt_letter_scan(static_cast<char>(code)), shift));
  }
  switch (code) {
    case 8:
    case 127:
      return key(used, ordinary(KEY_BS, shift));
    case 9:
      return key(used, shift ? extended(SCAN_BACK_TAB, true) : ordinary(KEY_TAB));
    case 10:
    case 13:
      return key(used, ordinary(KEY_RET, shift));
    case '+':
      return key(used, ordinary('+', true));
    default:
      break;
  }
  if (code > 0 && code < 128) return key(used, ordinary(static_cast<int>(code), shift));
  if (code < 128 || code > 0x10FFFF) return nothing(used);
  int cp = unicode_to_cp437(static_cast<char32_t>(code));
  return cp > 0 ? key(used, ordinary(cp, shift)) : nothing(used);
}

// The keys of the "ESC [ n ~" family (xterm, tmux, the Linux console; rxvt ends with $ ^ @).
Parsed tilde_key(size_t used, int n, int mods) {
  switch (n) {
    case 1:
    case 7:
      return key(used, cursor_key(SCAN_HOME, mods));
    case 2:
      return key(used, cursor_key(SCAN_INS, mods));
    case 3:
      return key(used, cursor_key(SCAN_DEL, mods));
    case 4:
    case 8:
      return key(used, cursor_key(SCAN_END, mods));
    case 5:
      return key(used, cursor_key(SCAN_PGUP, mods));
    case 6:
      return key(used, cursor_key(SCAN_PGDN, mods));
    default:
      break;
  }
  // F1-F5 are 11-15, F6-F10 17-21, F11 and F12 23 and 24: the gaps are historical.
  static constexpr int kFunction[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
  for (int i = 0; i < 12; ++i) {
    if (kFunction[i] == n) return key(used, function_key(i + 1, mods));
  }
  // The Linux console and rxvt send Shift-F3..F10 as F13-F20.
  static constexpr int kShifted[] = {25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < 8; ++i) {
    if (kShifted[i] == n) return key(used, function_key(i + 3, mods | kShift));
  }
  return nothing(used);
}

// Numbers of a parameter string "1;5" (an empty one is 0; sub-parameters after ':' ignored).
std::vector<int> parse_params(std::string_view text) {
  std::vector<int> params(1, 0);
  bool in_sub = false;
  for (char c : text) {
    if (c == ';') {
      params.push_back(0);
      in_sub = false;
    } else if (c == ':') {
      in_sub = true;
    } else if (c >= '0' && c <= '9' && !in_sub) {
      int& p = params.back();
      if (p < 100000) p = p * 10 + (c - '0');
    }
  }
  return params;
}

// ESC [ ... : a control sequence. `in` starts at the ESC.
Parsed parse_csi(std::string_view in, int extra_mods) {
  if (in.size() < 3) return need_more();
  if (in[2] == '[') {  // Linux console F1-F5: ESC [ [ A .. ESC [ [ E
    if (in.size() < 4) return need_more();
    if (in[3] >= 'A' && in[3] <= 'E') return key(4, function_key(in[3] - 'A' + 1, extra_mods));
    return nothing(4);
  }
  size_t i = 2;
  while (i < in.size() && in[i] >= 0x30 && in[i] <= 0x3F) ++i;
  size_t params_end = i;
  // rxvt ends its Shift forms with '$', which is otherwise an intermediate byte.
  while (i < in.size() && in[i] >= 0x20 && in[i] <= 0x2F && !(in[i] == '$' && i == params_end)) {
    ++i;
  }
  if (i >= in.size()) return i >= kMaxSequence ? nothing(i) : need_more();
  char final = in[i];
  size_t used = i + 1;
  if (final != '$' && (final < 0x40 || final > 0x7E)) return nothing(i);  // broken off
  // Private parameters (mouse reports, terminal answers) and intermediates are no keys.
  if (params_end != i || (params_end > 2 && in[2] >= 0x3C)) return nothing(used);
  std::vector<int> p = parse_params(in.substr(2, params_end - 2));
  // "ESC [ 1 ; 5 D" carries the modifiers second; a lone parameter of a letter form is one too.
  int mod_param = p.size() >= 2 ? p[1] : p[0];
  int mods = modifiers_of(mod_param) | extra_mods;
  // rxvt: a lower-case arrow after CSI is Shift and the arrow.
  if (auto k = shared_final(final, mods, kShift)) return key(used, *k);
  switch (final) {
    case 'Z':
      return key(used, extended(SCAN_BACK_TAB, true));
    case 'u':
      return char_key(used, p[0], modifiers_of(p.size() >= 2 ? p[1] : 0) | extra_mods);
    case '~':
      if (p[0] == 27 && p.size() >= 3) return char_key(used, p[2], mods);  // modifyOtherKeys
      return tilde_key(used, p[0], modifiers_of(p.size() >= 2 ? p[1] : 0) | extra_mods);
    case '$':
      return tilde_key(used, p[0], kShift | extra_mods);
    case '^':
      return tilde_key(used, p[0], kCtrl | extra_mods);
    case '@':
      return tilde_key(used, p[0], kCtrl | kShift | extra_mods);
    default:
      return nothing(used);
  }
}

// ESC O x: the keys of application mode, and the keypad (whose '+' is the unshifted one).
Parsed parse_ss3(std::string_view in, int extra_mods) {
  size_t i = 2;
  while (i < in.size() && in[i] >= '0' && in[i] <= '9') ++i;
  if (i >= in.size()) return i >= kMaxSequence ? nothing(i) : need_more();
  char final = in[i];
  size_t used = i + 1;
  if (final < 0x40 || final > 0x7E) return nothing(i);
  int mods = modifiers_of(parse_params(in.substr(2, i - 2))[0]) | extra_mods;
  // rxvt: a lower-case arrow after SS3 is Ctrl and the arrow.
  if (auto k = shared_final(final, mods, kCtrl)) return key(used, *k);
  switch (final) {
    case 'k':
      return key(used, ordinary('+', false));
    case 'm':
      return key(used, ordinary('-'));
    case 'j':
      return key(used, ordinary('*'));
    case 'o':
      return key(used, ordinary('/'));
    case 'l':
      return key(used, ordinary(','));
    case 'n':
      return key(used, ordinary('.'));
    case 'X':
      return key(used, ordinary('='));
    case 'M':
      return key(used, ordinary(KEY_RET));
    default:
      break;
  }
  if (final >= 'p' && final <= 'y') return key(used, ordinary('0' + (final - 'p')));
  return nothing(used);
}

// A sequence that starts with ESC: a control sequence, Alt and a key, or Esc itself.
Parsed parse_escape(std::string_view in) {
  if (in.size() < 2) return need_more();
  char c = in[1];
  if (c == '[') return parse_csi(in, 0);
  if (c == 'O') return parse_ss3(in, 0);
  if (c == kEsc) {
    // Terminals whose Alt sends a prefix Esc do so before a whole sequence, too.
    if (in.size() < 3) return need_more();
    if (in[2] == '[' || in[2] == 'O') {
      Parsed inner = in[2] == '[' ? parse_csi(in.substr(1), kAlt) : parse_ss3(in.substr(1), kAlt);
      if (inner.step == Step::NeedMore) return inner;
      inner.used += 1;
      return inner;
    }
    return key(1, ordinary(KEY_ESC));
  }
  if (is_letter(c)) return key(2, extended(alt_letter_scan(c), c >= 'A' && c <= 'Z'));
  return key(1, ordinary(KEY_ESC));
}

// A UTF-8 character, as its CP437 code; one that CP437 lacks is dropped.
Parsed parse_utf8(std::string_view in) {
  auto lead = static_cast<uint8_t>(in[0]);
  size_t len = lead >= 0xC2 && lead <= 0xDF   ? 2
               : lead >= 0xE0 && lead <= 0xEF ? 3
               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                              : 0;
  if (len == 0) return nothing(1);
  for (size_t i = 1; i < len && i < in.size(); ++i) {
    if ((static_cast<uint8_t>(in[i]) & 0xC0) != 0x80) return nothing(1);
  }
  if (in.size() < len) return need_more();
  std::string bytes(in.substr(0, len));
  size_t pos = 0;
  long ch = decode_utf8(bytes, pos);
  if (ch < 0) return nothing(1);
  return char_key(len, ch, 0);
}

Parsed parse(std::string_view in) {
  auto b = static_cast<uint8_t>(in[0]);
  if (b == static_cast<uint8_t>(kEsc)) return parse_escape(in);
  if (b >= 0x80) return parse_utf8(in);
  switch (b) {
    case 0:
      return nothing(1);
    case 8:
    case 127:
      return key(1, ordinary(KEY_BS));
    case 10:
    case 13:
      return key(1, ordinary(KEY_RET));
    // The main '+' needs Shift on a PC keyboard; the keypad's comes as ESC O k.
    case '+':
      return key(1, ordinary('+', true));
    default:
      return key(1, ordinary(b));
  }
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
  pending_.append(bytes);
  decode(false);
}

std::optional<KeyEvent> KeyDecoder::next() {
  if (keys_.empty()) return std::nullopt;
  KeyEvent k = keys_.front();
  keys_.pop_front();
  return k;
}

void KeyDecoder::flush() {
  decode(true);
}

void KeyDecoder::decode(bool at_end) {
  std::string_view in = pending_;
  size_t pos = 0;
  while (pos < in.size()) {
    Parsed p = parse(in.substr(pos));
    if (p.step == Step::NeedMore) {
      if (!at_end) break;
      // Nothing more came: a held Esc is the key itself and what follows it is typed; the
      // first byte of a cut-off character is dropped.
      if (in[pos] == kEsc) keys_.push_back(ordinary(KEY_ESC));
      pos += 1;
      continue;
    }
    if (p.step == Step::Key) keys_.push_back(p.key);
    pos += p.used;
  }
  pending_.erase(0, pos);
}

}  // namespace vorn
