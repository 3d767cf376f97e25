// Turns the bytes a terminal sends for typed keys into PC keys: the escape sequences of xterm,
// tmux, rxvt and the Linux console become extended keys with their scan codes, UTF-8 text
// becomes CP437 codes. Pure, so that every sequence can be tested without a terminal.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal.h"

namespace vorn {

class KeyDecoder {
 public:
  // Add bytes read from the terminal; the keys they complete become available from next().
  void feed(std::string_view bytes);

  // The next decoded key, if any.
  std::optional<KeyEvent> next();

  // Bytes are held back that may be the start of a longer sequence: a lone Esc, an unfinished
  // escape sequence or half a UTF-8 character. The caller waits the Esc delay for more.
  bool incomplete() const { return !pending_.empty(); }

  // Nothing more came within the Esc delay: what is held is taken as it stands (a lone Esc is
  // the Esc key, a cut-off UTF-8 character is dropped).
  void flush();

 private:
  void decode(bool at_end);

  std::string pending_;
  std::deque<KeyEvent> keys_;
};

}  // namespace vorn
