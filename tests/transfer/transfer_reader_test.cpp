// Reading single fields of the data file in both layouts: what each field holds and how it
// ended, for texts with and without delimiters, doubled delimiters, breaks inside texts, CR LF,
// NUL bytes, texts longer than the field and the end of the file.
#include "transfer/transfer_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos.h"
#include "transfer/transfer_rig.h"

namespace vorn {
namespace {

using testing::TransferRig;

// What one call gave. For FIELD_BAD `stored` is left empty, as the bytes of a bad field are not
// compared.
struct Read {
  int result;
  std::string stored;  // the field's bytes, NUL-padded to the length
};

// Reads fields of `length` bytes from `input` until the end of the file or a format error.
std::vector<Read> read_all(const std::string& input, BreakChars breaks, bool text, int length) {
  TransferRig rig("", testing::items_file({}));
  Session& s = rig.s();
  s.transfer.breaks = breaks;
  rig.dir().write("DATA.ASC", input);
  DosFile file(s.dos, s.dos.open("C:\\DATA.ASC", 0));
  // The same reader serves every call of the loop, because it carries the place in the file from
  // one field to the next.
  TransferReader in(s, file.get());
  std::vector<Read> out;
  // The limit keeps a reader that never reports the end from looping for ever; the count of fields
  // then shows the failure.
  for (int i = 0; i < 20; ++i) {
    // Filled with a byte other than NUL, so the padding the cases expect can only come from the
    // call itself.
    std::string field(static_cast<size_t>(length), '\x7F');
    const int r =
        read_transfer_field(s, in, 1, text, length, reinterpret_cast<uint8_t*>(field.data()));
    out.push_back({r, r == FIELD_BAD ? "" : field});
    if (r == FIELD_AT_END || r == FIELD_BAD) break;
  }
  return out;
}

std::string padded(const std::string& text, size_t n) {
  return testing::zero_padded(text, n);
}

constexpr BreakChars kDefault{};
constexpr BreakChars kFixed{0, 0, 0};
constexpr BreakChars kFixedLines{0, 0, 10};
// Short names for the tables below: another field follows, the record ended, the file ended, the
// format is bad.
constexpr int N = FIELD_NEXT, R = FIELD_RECORD_ENDS, E = FIELD_AT_END, B = FIELD_BAD;

// `text` tells whether the field is read as text or as a number, which decides what happens to
// bytes before an opening delimiter: text drops them, a number keeps them.
struct Case {
  const char* what;
  BreakChars breaks;
  std::string input;
  bool text;
  std::vector<Read> expected;
};

// Each case's input read in fields of n bytes gives its fields, in order.
void expect_reads(const std::vector<Case>& cases, size_t n) {
  for (const Case& c : cases) {
    const std::vector<Read> got = read_all(c.input, c.breaks, c.text, static_cast<int>(n));
    // Must stop here on a mismatch, as the loop below indexes both lists by the same i. It leaves
    // this function, so the cases after the failing one are not run.
    ASSERT_EQ(got.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].result, c.expected[i].result) << c.what << " field " << i;
      EXPECT_EQ(got[i].stored, c.expected[i].stored) << c.what << " field " << i;
    }
  }
}

// After a final record break one more read gives FIELD_AT_END with an empty field, hence the last
// entry of most cases. Without that break the last field itself comes back as FIELD_AT_END, with
// its data, as "b" does, so that result alone does not mean there was nothing to store.
TEST(ReadTransferField, DelimitedFields) {
  // Six bytes, so that some texts are cut: say "hi" has eight characters once its doubled
  // delimiters are single, and only the first six, up to the h, are stored. The rest is still
  // read, and the next field starts after the break.
  const size_t n = 6;
  const std::vector<Case> cases = {
      {"quoted texts and an empty one",
       kDefault,
       "\"ab\",\"\",\"c d\"\n",
       true,
       {{N, padded("ab", n)}, {N, padded("", n)}, {R, padded("c d", n)}, {E, padded("", n)}}},
      {"a doubled delimiter is one",
       kDefault,
       "\"say \"\"hi\"\"\"\n",
       true,
       {{R, "say \"h"}, {E, padded("", n)}}},
      {"breaks inside the delimiters are data",
       kDefault,
       "\"a,\nb\"\n",
       true,
       {{R, padded("a,\nb", n)}, {E, padded("", n)}}},
      {"unquoted text is read up to its break",
       kDefault,
       "plain,x y\n",
       true,
       {{N, padded("plain", n)}, {R, padded("x y", n)}, {E, padded("", n)}}},
      {"bytes before an opening delimiter are dropped",
       kDefault,
       "  \"ab\"\n",
       true,
       {{R, padded("ab", n)}, {E, padded("", n)}}},
      {"a numeric field keeps the bytes before a delimiter",
       kDefault,
       "12\"34\"\n",
       false,
       {{R, padded("1234", n)}, {E, padded("", n)}}},
      {"CR LF ends the record outside a text",
       kDefault,
       "5\r\n\"ab\"\r\n",
       false,
       {{R, padded("5", n)}, {R, padded("ab", n)}, {E, padded("", n)}}},
      {"CR LF inside a text stays",
       kDefault,
       "\"a\r\nb\"\r\n",
       true,
       {{R, padded("a\r\nb", n)}, {E, padded("", n)}}},
      {"a lone CR is data", kDefault, "a\rb\n", true, {{R, padded("a\rb", n)}, {E, padded("", n)}}},
      {"a longer text is cut",
       kDefault,
       "\"abcdefghij\",x\n",
       true,
       {{N, "abcdef"}, {R, padded("x", n)}, {E, padded("", n)}}},
      {"the last field without its record break",
       kDefault,
       "a,\"b\"",
       true,
       {{N, padded("a", n)}, {E, padded("b", n)}}},
      {"a byte after the closing delimiter", kDefault, "\"ab\"x,\n", true, {{B, ""}}},
      {"a NUL byte marks a binary file", kDefault, std::string("ab\0cd\n", 6), true, {{B, ""}}},
      {"an unclosed text at a line end reads as the line",
       kDefault,
       "\"abc\n\"de\"\n",
       true,
       {{R, padded("abc", n)}, {R, padded("de", n)}, {E, padded("", n)}}},
      {"... also with CR LF",
       kDefault,
       "\"abc\r\nde\r\n",
       true,
       {{R, padded("abc", n)}, {R, padded("de", n)}, {E, padded("", n)}}},
      {"the file ends inside a text", kDefault, "\"abc", true, {{E, padded("abc", n)}}},
  };
  expect_reads(cases, n);
}

// A field that reaches its four bytes ends at once, without a look at the next byte. With a record
// break, "cdef" therefore gives FIELD_NEXT and the line feed after it ends a further, empty field.
// A shorter field such as "ab" takes the line feed as its own end. NUL bytes may only pad a field
// to its end, so a\0b\0 is bad.
TEST(ReadTransferField, FixedLengthFields) {
  const size_t n = 4;
  const std::vector<Case> cases = {
      {"fields of their full size",
       kFixed,
       std::string("ab\0\0cdef", 8),
       true,
       {{N, padded("ab", n)}, {N, "cdef"}, {E, padded("", n)}}},
      {"a byte after a NUL byte", kFixed, std::string("a\0b\0", 4), true, {{B, ""}}},
      {"the record break ends a field early",
       kFixedLines,
       "ab\ncdef\n",
       true,
       {{R, padded("ab", n)}, {N, "cdef"}, {R, padded("", n)}, {E, padded("", n)}}},
      {"CR LF ends a field early as LF does",
       kFixedLines,
       "ab\r\ncd",
       true,
       {{R, padded("ab", n)}, {E, padded("cd", n)}}},
  };
  expect_reads(cases, n);
}

// A field number of -1 reads past the field up to its break, although "skip me" is longer than the
// six bytes given, and leaves the destination alone. The next call must then find "keep", which
// shows that the reader stopped at the right place.
TEST(ReadTransferField, ASkippedFieldStoresNothing) {
  TransferRig rig("", testing::items_file({}));
  Session& s = rig.s();
  rig.dir().write("DATA.ASC", "\"skip me\",\"keep\"\n");
  DosFile file(s.dos, s.dos.open("C:\\DATA.ASC", 0));
  TransferReader in(s, file.get());
  // Filled with x so that both a stored byte and stored padding would show after the skip.
  std::string field(6, 'x');
  uint8_t* dest = reinterpret_cast<uint8_t*>(field.data());
  EXPECT_EQ(read_transfer_field(s, in, -1, true, 6, dest), FIELD_NEXT);
  EXPECT_EQ(field, "xxxxxx");
  EXPECT_EQ(read_transfer_field(s, in, 3, true, 6, dest), FIELD_RECORD_ENDS);
  EXPECT_EQ(field, testing::zero_padded("keep", 6));
}

}  // namespace
}  // namespace vorn
