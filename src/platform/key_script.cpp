/*
 * Turns script text into key and snap items in one left-to-right pass. Most printable ASCII takes
 * a short path, bracketed names are looked up in a table and then by pattern, and what remains is
 * decoded from UTF-8 and mapped to CP437. Line feeds yield no key and only advance the line number
 * used in error messages. The first unknown name or character ends the parse, and the items
 * gathered so far are dropped.
 */
#include "platform/key_script.h"

#include <string_view>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace vorn {

namespace {

KeyEvent ordinary(int code, bool shift = false) {
  return KeyEvent{static_cast<uint8_t>(code), false, shift};
}

KeyEvent extended(int scan) {
  return KeyEvent{static_cast<uint8_t>(scan), true, false};
}

// Function keys: "F1".."F10" after an optional modifier prefix.
std::optional<KeyEvent> function_key(const std::string& name, int base) {
  // The digits are read by hand so that only the plain spelling passes. With base 84, "F3" gives
  // 84 + 3 - 1 = 86.
  if (name.size() < 2 || name[0] != 'F') return std::nullopt;
  int n = 0;
  for (size_t i = 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    n = n * 10 + (name[i] - '0');
    // Stopping here also keeps a long run of digits from overflowing n.
    if (n > 10) return std::nullopt;
  }
  // "F0" fails the first test and "F01" the second, so each function key has one spelling.
  if (n < 1 || (name.size() > 2 && name[1] == '0')) return std::nullopt;
  return extended(base + n - 1);
}

}  // namespace

std::optional<KeyEvent> named_key(const std::string& name) {
  struct Named {
    std::string_view name;
    KeyEvent key;
  };
  static const Named kNames[] = {
      {"Ret", ordinary(KEY_RET)},
      {"Esc", ordinary(KEY_ESC)},
      {"Tab", ordinary(KEY_TAB)},
      {"BS", ordinary(KEY_BS)},
      {"Space", ordinary(KEY_SPACE)},
      {"lt", ordinary('<')},
      {"KP+", ordinary('+', false)},
      {"Ins", extended(SCAN_INS)},
      {"Del", extended(SCAN_DEL)},
      {"Home", extended(SCAN_HOME)},
      {"End", extended(SCAN_END)},
      {"PgUp", extended(SCAN_PGUP)},
      {"PgDn", extended(SCAN_PGDN)},
      {"Up", extended(SCAN_UP)},
      {"Down", extended(SCAN_DOWN)},
      {"Left", extended(SCAN_LEFT)},
      {"Right", extended(SCAN_RIGHT)},
      {"C-Left", extended(SCAN_CTRL_LEFT)},
      {"C-Right", extended(SCAN_CTRL_RIGHT)},
      {"C-Home", extended(SCAN_CTRL_HOME)},
      {"C-End", extended(SCAN_CTRL_END)},
  };
  // Names match exactly, case included. The table comes before the prefix rules, so "C-Left" is
  // found here.
  for (const Named& n : kNames) {
    if (name == n.name) return n.key;
  }
  if (auto k = function_key(name, SCAN_F1)) return k;
  if (name.size() > 2 && name[1] == '-') {
    std::string rest = name.substr(2);
    char mod = name[0];
    int base = mod == 'S'   ? SCAN_SHIFT_F1
               : mod == 'C' ? SCAN_CTRL_F1
               : mod == 'A' ? SCAN_ALT_F1
                            : 0;
    // A modified function key starts from its own base: "C-F2" gives 94 + 2 - 1 = 95. Other
    // prefixes leave base at 0 and fall through.
    if (base != 0) {
      if (auto k = function_key(rest, base)) return k;
    }
    if (rest.size() == 1 && rest[0] >= 'A' && rest[0] <= 'Z') {
      if (mod == 'A') return extended(alt_letter_scan(rest[0]));
      // Ctrl and a letter is an ordinary control code, not an extended key: "C-P" gives 80 - 65 +
      // 1 = 16.
      if (mod == 'C') return ordinary(rest[0] - 'A' + 1);
    }
  }
  return std::nullopt;
}

std::optional<std::vector<ScriptItem>> parse_key_script(const std::string& text,
                                                        std::string* error) {
  std::vector<ScriptItem> items;
  bool ahead = false;
  int line = 1;
  auto fail = [&](const std::string& what) {
    if (error) *error = "key script line " + std::to_string(line) + ": unknown key <" + what + ">";
    return std::nullopt;
  };
  // The ahead mark covers one key only, so it is cleared as soon as a key has taken it.
  auto add_key = [&](KeyEvent key) {
    items.push_back(ScriptItem{ScriptItem::Kind::Key, key, ahead});
    ahead = false;
  };
  // Most of a script is plain characters, a key each: room for them all at once.
  items.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    char c = text[pos];
    // '<' opens a name and '+' carries a Shift state, so both are left to the code below.
    if (c >= ' ' && c < 0x7F && c != '<' && c != '+') {
      // Printable ASCII stands for itself in code page 437.
      add_key(ordinary(static_cast<unsigned char>(c)));
      ++pos;
      continue;
    }
    if (c == '\n') {
      ++line;
      ++pos;
      continue;
    }
    // Only the '\r' of a CR LF pair is skipped; the '\n' is left for the next round, which counts
    // the line.
    if (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') {
      ++pos;
      continue;
    }
    if (c == '<') {
      size_t close = text.find('>', pos + 1);
      size_t eol = text.find('\n', pos + 1);
      // A name must close on its own line. Otherwise the error quotes the text up to the line's
      // end, not the rest of the script.
      if (close == std::string::npos || (eol != std::string::npos && eol < close)) {
        size_t end = eol == std::string::npos ? text.size() : eol;
        return fail(text.substr(pos + 1, end - pos - 1));
      }
      std::string name = text.substr(pos + 1, close - pos - 1);
      pos = close + 1;
      if (name == "Snap") {
        items.push_back(ScriptItem{ScriptItem::Kind::Snap, {}, false});
      } else if (name == "Ahead") {
        ahead = true;
      } else if (auto key = named_key(name)) {
        add_key(*key);
      } else {
        return fail(name);
      }
      continue;
    }
    size_t start = pos;
    // The decoder moves pos past what it read; start keeps the beginning for the error text.
    long ch = decode_utf8(text, pos);
    int code = ch < 0 ? -1 : unicode_to_cp437(static_cast<char32_t>(ch));
    // Code 0 is refused along with unmapped characters, since ordinary key codes begin at 1.
    if (code <= 0) return fail(text.substr(start, pos - start));
    // The main '+' needs Shift on a PC keyboard; only the keypad '+' is unshifted.
    add_key(ordinary(code, code == '+'));
  }
  return items;
}

}  // namespace vorn
