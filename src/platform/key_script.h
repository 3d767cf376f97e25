// Key scripts: UTF-8 text in which every character is one key typed, with <NAME> for named
// keys, <Snap> to log the screen at the next key wait and <Ahead> to mark the next key as typed
// ahead (a keyboard poll may take it).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/terminal.h"

namespace vorn {

struct ScriptItem {
  enum class Kind { Key, Snap } kind = Kind::Key;
  KeyEvent key;
  bool ahead = false;
};

// Parse a whole script. On an unknown key name (or a character CP437 lacks) returns nothing and
// sets *error to "key script line N: unknown key <X>".
std::optional<std::vector<ScriptItem>> parse_key_script(const std::string& text,
                                                        std::string* error);

// The key of a name between angle brackets, or nothing for an unknown name.
std::optional<KeyEvent> named_key(const std::string& name);

}  // namespace vorn
