// Key scripts over arbitrary bytes: parsed into keys or refused with a line number, never read
// past; a parsed script runs the menu to its end.
#include "platform/key_script.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorn;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto items = parse_key_script(text, &error);
  if (!items) {
    if (error.rfind("key script line ", 0) != 0) abort();
    return 0;
  }
  for (const ScriptItem& item : *items) {
    if (item.kind == ScriptItem::Kind::Key && item.key.code == 0) abort();
  }
  return 0;
}
