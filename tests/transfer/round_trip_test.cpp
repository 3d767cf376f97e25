// Every export loads back: random records of every field type, with texts that hold the
// delimiter, the field break, line feeds, carriage returns and bytes above 127, and empty
// fields, exported in each layout and added to an empty copy of the file give the same records,
// byte for byte in the text fields and by value in the numeric ones.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "index/compare.h"
#include "index/index_check.h"
#include "platform/dos.h"
#include "transfer/export.h"
#include "transfer/load_records.h"
#include "transfer/transfer_rig.h"

namespace vorn {
namespace {

using testing::item;
using testing::items_file;
using testing::TransferRig;

struct Layout {
  const char* what;
  BreakChars breaks;
  // Bytes a text may not hold in this layout: a fixed-length record with a record break has
  // no way to tell that byte (or a carriage return before it) from the end of the record.
  std::string excluded;
};

std::string random_text(std::mt19937& rng, int max, const std::string& alphabet,
                        const std::string& excluded) {
  std::uniform_int_distribution<int> length(0, max);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::string out;
  const int n = length(rng) == 0 ? 0 : length(rng);
  while (static_cast<int>(out.size()) < n) {
    const char c = alphabet[pick(rng)];
    if (excluded.find(c) == std::string::npos) out += c;
  }
  return out;
}

std::string text_alphabet() {
  std::string a = "ab Z09,\"\n\r;|*?'";
  for (int c = 128; c < 256; c += 7) a += static_cast<char>(c);
  return a;
}

std::vector<std::string> random_records(std::mt19937& rng, int count, const std::string& excluded) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    out.push_back(item(random_text(rng, 12, text_alphabet(), excluded),
                       random_text(rng, 6, "0123456789.-+, $", ""),
                       random_text(rng, 10, text_alphabet(), excluded),
                       random_text(rng, 8, "0123456789.-", "")));
  }
  return out;
}

std::string field_bytes(const std::string& rec, int offset, int size) {
  return rec.substr(static_cast<size_t>(offset), static_cast<size_t>(size));
}

double value_of(const std::string& bytes) {
  return text_to_number(reinterpret_cast<const uint8_t*>(bytes.data()),
                        static_cast<int>(bytes.size()));
}

TEST(RoundTrip, EveryLayoutLoadsBackWhatItSaved) {
  const std::vector<Layout> layouts = {
      {"delimited", BreakChars{}, ""},
      {"delimited, other breaks", BreakChars{'|', '\'', ';'}, ""},
      {"fixed length", BreakChars{0, 0, 0}, ""},
      {"fixed length with a record break", BreakChars{0, 0, 10}, "\n\r"},
  };
  for (const Layout& layout : layouts) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
      std::mt19937 rng(seed);
      const std::vector<std::string> records = random_records(rng, 60, layout.excluded);
      std::string data;
      {
        TransferRig from("", items_file(records));
        Session& s = from.s();
        s.transfer.breaks = layout.breaks;
        s.transfer.all_fields = true;
        s.transfer.transfer_mode = TRANSFER_OUT;
        DosFile file(s.dos, s.dos.create("C:\\OUT.ASC"));
        begin_export(s, file.get());
        for (size_t i = 0; i < records.size(); ++i) {
          std::string r = records[i];
          const int n = static_cast<int>(i) + 1;
          ASSERT_EQ(export_record(s, n, reinterpret_cast<uint8_t*>(r.data()), n), 1);
        }
        ASSERT_EQ(finish_export(s), 1);
        file.reset();
        data = from.dir().read("OUT.ASC");
      }
      TransferRig to("y<Space>", items_file({}));
      Session& s = to.s();
      to.dir().write("IN.ASC", data);
      s.transfer.breaks = layout.breaks;
      s.transfer.all_fields = true;
      s.transfer.transfer_mode = TRANSFER_IN;
      s.transfer.transfer_path = "C:\\IN.ASC";
      ASSERT_TRUE(to.run([](Session& s) { return load_records(s); }));
      ASSERT_EQ(to.result, 1) << layout.what << " seed " << seed;
      const std::string fil = to.fil();
      ASSERT_EQ(fil.size(), (records.size() + 1) * testing::kItemSize) << layout.what;
      for (size_t i = 0; i < records.size(); ++i) {
        const std::string got = fil.substr((i + 1) * testing::kItemSize, testing::kItemSize);
        const std::string& want = records[i];
        const std::string where = std::string(layout.what) + " seed " + std::to_string(seed) +
                                  " record " + std::to_string(i + 1);
        EXPECT_EQ(field_bytes(got, 0, 2), field_bytes(want, 0, 2)) << where;
        EXPECT_EQ(field_bytes(got, 2, 12), field_bytes(want, 2, 12)) << where;
        EXPECT_EQ(value_of(field_bytes(got, 14, 6)), value_of(field_bytes(want, 14, 6))) << where;
        EXPECT_EQ(field_bytes(got, 20, 10), field_bytes(want, 20, 10)) << where;
        EXPECT_EQ(field_bytes(got, 30, 8), field_bytes(want, 30, 8)) << where;
      }
      EXPECT_TRUE(check_index(s, true).ok()) << layout.what;
    }
  }
}

}  // namespace
}  // namespace vorn
