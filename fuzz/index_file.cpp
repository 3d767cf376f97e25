// The index loader over arbitrary bytes, then what is done with a loaded index: the check
// against the records, walks in key order and an insert and a delete. A damaged index may be
// refused or walked, never read outside index RAM, and every walk ends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_session.h"
#include "index/index_check.h"
#include "index/index_hooks.h"
#include "index/index_search.h"
#include "index/index_update.h"
#include "storage/active_file.h"
#include "storage/record_file.h"

namespace {

using vorn::fuzzing::le16;

// SALES with NAME ('A', 12 bytes at 2) and AMOUNT ('N', 8 bytes at 14): records of 22 bytes.
std::string form() {
  auto entry = [](unsigned page, const std::string& name, char type, unsigned size,
                  unsigned offset) {
    std::string e = le16(page) + name + std::string(14 - name.size(), '\0') + '\0' + type;
    return e + le16(5) + le16(5) + le16(12) + le16(5) + le16(size) + le16(offset);
  };
  std::string f = std::string("SALES\0\0\0", 8) + le16(3) + le16(14) + le16(137) + le16(0);
  f += entry(1, "", 'N', 2, 0) + entry(1, "NAME", 'A', 12, 2) + entry(1, "AMOUNT", 'N', 8, 14);
  f += std::string(30, '\0') + '\0';
  f += std::string("SALES", 5) + std::string(55, '\0') + std::string(180, '\0');
  return f;
}

std::string records() {
  const char* names[] = {"AL", "", "BOB", "bob", "CY", "DEE", "EVE", "AL"};
  std::string f = le16(22) + le16(40) + le16(0) + std::string(16, '\0');
  for (unsigned n = 1; n <= 40; ++n) {
    std::string name = names[n % 8];
    std::string amount = std::to_string(static_cast<int>(n % 13) - 4);
    f += le16(n % 9 == 0 ? 0x8000 : 0) + name + std::string(12 - name.size(), '\0') + amount +
         std::string(8 - amount.size(), '\0');
  }
  return f;
}

int walk(vorn::Session& s, int code, const std::string& first, const std::string& second) {
  std::vector<uint8_t> values(2 * (22 + 2), 0);
  for (int offset : {2, 14}) {
    std::copy(first.begin(), first.end(), values.begin() + offset);
    std::copy(second.begin(), second.end(), values.begin() + offset + 24);
  }
  vorn::IndexSearch q;
  q.search_values = values.data();
  q.code = code;
  int found = 0;
  q.deliver = [&](int, uint8_t*, int) { return ++found, 1; };
  vorn::index_search(s, q);
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorn;
  fuzzing::FuzzSession fuzz;
  Session& s = fuzz.s();
  fuzz.write("SALES.SCN", form());
  fuzz.write("SALES.FIL", records());
  fuzz.write("SALES.NDX", data, size);
  try {
    if (!load_active_file(s) || s.file.index_name.empty()) return 0;
    check_index(s, true);
    walk(s, -1, "*", "");
    walk(s, 1, "BOB", "");
    walk(s, 2, "b", "");
    walk(s, 5, "C", "");
    walk(s, 7, "1", "5");
    walk(s, 9, "AL", "EVE");
    std::vector<uint8_t> record(22, 0);
    if (const uint8_t* r = read_record(s, 3, false)) record.assign(r, r + 22);
    index_delete(s, 3, record.data());
    index_insert(s, 3, record.data());
    index_insert(s, 41, record.data());
    check_index(s, false);
  } catch (const PowerOff&) {
  }
  return 0;
}
