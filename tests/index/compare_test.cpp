// Value comparison and text_to_number. Values live in heap buffers of exactly the field's
// length and patterns in buffers that end at their zero byte, so that any read past either
// trips the address sanitizer.
#include "index/compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "storage/coding.h"

namespace vorn {
namespace {

// `length` bytes: the text, then zero bytes. No terminator when the text fills the field.
struct Bytes {
  Bytes(const std::string& text, int length) : size(length), data(new uint8_t[length]) {
    EXPECT_LE(static_cast<int>(text.size()), length) << "field text longer than its field";
    std::memset(data.get(), 0, static_cast<std::size_t>(length));
    std::memcpy(data.get(), text.data(), std::min(text.size(), static_cast<std::size_t>(length)));
  }
  // A text with its terminator and nothing behind it.
  static Bytes terminated(const std::string& text) {
    return Bytes(text, static_cast<int>(text.size()) + 1);
  }
  int size;
  std::unique_ptr<uint8_t[]> data;
};

struct Float {
  explicit Float(float f) : data(new uint8_t[4]) { put_f32(data.get(), f); }
  explicit Float(uint32_t bits) : data(new uint8_t[4]) { put_u32(data.get(), bits); }
  std::unique_ptr<uint8_t[]> data;
};

bool compare_text(const std::string& value, int length, const std::string& pattern, int mode) {
  Bytes v(value, length);
  Bytes p = Bytes::terminated(pattern);
  return compare_value(v.data.get(), p.data.get(), mode, length, 'A', false);
}

// ---- text_to_number

struct NumberCase {
  std::string text;
  int length;
  double expected;
};

TEST(TextToNumber, KeepsDigitsPointAndMinus) {
  const std::vector<NumberCase> cases = {
      {"$1,234.50", 9, 1234.5},
      {"12-34", 5, 12},  // a minus in the middle ends the number
      {"abc", 3, 0},
      {"1.5", 3, 1.5},
      {"01.50", 5, 1.5},
      {"1.5 kg", 6, 1.5},
      {"-12.5", 5, -12.5},
      {" -3", 3, -3},
      {"$-1,000", 7, -1000},
      {"+7", 2, 7},  // '+' is not kept, so it is no sign but no obstacle either
      {"1.2.3", 5, 1.2},
      {".5", 2, 0.5},
      {"5.", 2, 5},
      {"12345", 3, 123},  // at most `length` characters
      {"", 4, 0},
      {"99", 0, 0},
      {"99", -4, 0},
  };
  for (const NumberCase& c : cases) {
    Bytes text(c.text, std::max(c.length, static_cast<int>(c.text.size())));
    EXPECT_DOUBLE_EQ(text_to_number(text.data.get(), c.length), c.expected)
        << "'" << c.text << "' over " << c.length;
  }
}

TEST(TextToNumber, StopsAtZeroByteAndAfterThirtyCharacters) {
  Bytes stopped(std::string("12\0"
                            "34",
                            5),
                5);
  EXPECT_DOUBLE_EQ(text_to_number(stopped.data.get(), 5), 12);

  // Thirty zeros, then a digit the conversion never sees.
  Bytes long_text(std::string(30, '0') + "7", 40);
  EXPECT_DOUBLE_EQ(text_to_number(long_text.data.get(), 40), 0);
  Bytes thirty(std::string(29, '0') + "7", 40);
  EXPECT_DOUBLE_EQ(text_to_number(thirty.data.get(), 40), 7);

  // A full field without a terminator.
  Bytes full("123456", 6);
  EXPECT_DOUBLE_EQ(text_to_number(full.data.get(), 6), 123456);
}

TEST(TextToNumber, MinusWithoutDigitsIsZero) {
  for (const char* text : {"-", "--5", "-abc"}) {
    Bytes t = Bytes::terminated(text);
    EXPECT_EQ(text_to_number(t.data.get(), t.size), 0) << text;
  }
}

// ---- sound_code

TEST(SoundCode, Codes) {
  struct Case {
    std::string text;
    int n;
    std::string code;
  };
  const std::vector<Case> cases = {
      {"Robert", 6, "61"},  // O and E use positions without writing a digit
      {"Rupert", 6, "61"},
      {"robert", 6, "61"},
      {"Lee", 3, "40"},  // ends after three positions: one '0' pads it
      {"Smith", 5, "253"},
      {"Smyth", 5, "253"},
      {"Tymczak", 7, "352"},
      // P and F give the same digit twice; the vowel after them takes the second back.
      {"Pfister", 7, "123"},
      {"Lloyd", 5, "43"},
      {" Robert", 7, "61"},  // blanks, W and H use no position
      {"WHRobert", 8, "61"},
      {"Adams", 5, "035"},  // a first vowel writes '0'
      {"7", 1, "0000"},
      {"Hh", 2, "0000"},
      {"", 0, "0000"},
      {"Robert", 2, "600"},  // only the first n characters
      {"Robert", -3, "0000"},
  };
  for (const Case& c : cases) {
    Bytes t = Bytes::terminated(c.text);
    EXPECT_EQ(sound_code(t.data.get(), c.n), c.code) << "'" << c.text << "' n=" << c.n;
  }
}

TEST(SoundCode, ZeroByteEndsTheText) {
  Bytes t(std::string("Ro\0bert", 7), 7);
  EXPECT_EQ(sound_code(t.data.get(), 7), "600");
}

// ---- text comparison

struct TextCase {
  std::string value;
  int length;
  std::string pattern;
  int mode;
  bool expected;
};

void run_text_cases(const std::vector<TextCase>& cases) {
  for (const TextCase& c : cases) {
    EXPECT_EQ(compare_text(c.value, c.length, c.pattern, c.mode), c.expected)
        << "value '" << c.value << "' (" << c.length << ") pattern '" << c.pattern << "' mode "
        << c.mode;
  }
}

TEST(CompareText, CaseAndLeadingBlanksAreIgnored) {
  run_text_cases({
      {"SMITH", 8, "SMITH", MODE_EQUAL, true},
      {"SMITH", 8, "smith", MODE_EQUAL, true},
      {"SMITH", 8, " smith", MODE_EQUAL, true},
      {"  Smith", 8, "SMITH", MODE_EQUAL, true},
      {"SMITH", 8, "SMITH", MODE_NOT_EQUAL, false},
      {"SMITH", 8, "JONES", MODE_NOT_EQUAL, true},
      {"SMITH", 8, "JONES", MODE_EQUAL, false},
  });
}

TEST(CompareText, Ordering) {
  run_text_cases({
      {"SMITH", 8, "JONES", MODE_GREATER, true},
      {"SMITH", 8, "JONES", MODE_GREATER_EQUAL, true},
      {"SMITH", 8, "JONES", MODE_LESS, false},
      {"SMITH", 8, "JONES", MODE_LESS_EQUAL, false},
      {"jones", 8, "SMITH", MODE_LESS, true},
      {"SMITH", 8, "SMITH", MODE_GREATER, false},
      {"SMITH", 8, "SMITH", MODE_LESS_EQUAL, true},
      // A shorter value is less: its zero padding meets the pattern's next letter.
      {"SMITH", 8, "SMITHSON", MODE_LESS, true},
      {"SMITH", 8, "SMITHSON", MODE_EQUAL, false},
      {"SMITH", 8, "SMITHSON", MODE_NOT_EQUAL, true},
      {"SMITH", 8, "SMITHSON", MODE_GREATER, false},
  });
}

TEST(CompareText, PatternThatIsAPrefixOfTheValue) {
  // Equal for every mode but "equal" itself, which wants the whole value; so neither equal
  // nor not equal.
  run_text_cases({
      {"SMITHSON", 8, "SMITH", MODE_EQUAL, false},
      {"SMITHSON", 8, "SMITH", MODE_NOT_EQUAL, false},
      {"SMITHSON", 8, "SMITH", MODE_GREATER_EQUAL, true},
      {"SMITHSON", 8, "SMITH", MODE_LESS_EQUAL, true},
      {"SMITHSON", 8, "SMITH", MODE_GREATER, false},
      {"SMITHSON", 8, "SMITH", MODE_LESS, false},
  });
}

TEST(CompareText, PatternCharacters) {
  run_text_cases({
      {"SMITHSON", 8, "*SON", MODE_EQUAL, true},
      {"SMITHSON", 10, "*son", MODE_EQUAL, true},
      {"SMITHSON", 8, "*ITH", MODE_EQUAL, true},  // a leading star finds the rest anywhere
      {"SMITHSON", 8, "*SON", MODE_LESS, true},   // ... and every mode but 0 means equal
      {"SMITHSON", 8, "*SON", MODE_NOT_EQUAL, false},
      {"JONES", 8, "*SON", MODE_EQUAL, false},
      {"JONES", 8, "*SON", MODE_NOT_EQUAL, true},
      {"MASON", 5, "*SON*", MODE_EQUAL, true},  // a trailing star may match nothing
      {"SMITH", 8, "SM?TH", MODE_EQUAL, true},
      {"SMYTH", 8, "SM?TH", MODE_EQUAL, true},
      {"SMOOTH", 8, "SM?TH", MODE_EQUAL, false},
      {"SMITH", 8, "SMI*", MODE_EQUAL, true},
      {"SMITHSON", 8, "SMI*", MODE_EQUAL, true},
      {"SMYTH", 8, "SMI*", MODE_EQUAL, false},
      {"SMALL", 8, "SM*XY", MODE_EQUAL, true},  // a star inside matches all that follows
  });
}

TEST(CompareText, LoneStar) {
  std::vector<TextCase> cases;
  for (int mode = MODE_EQUAL; mode <= MODE_LESS_EQUAL; ++mode) {
    cases.push_back({"SMITH", 8, "*", mode, true});
    cases.push_back({"", 8, "*", mode, true});
    cases.push_back({"        ", 8, "*", mode, true});
  }
  cases.push_back({"SMITH", 8, "*", MODE_NOT_EQUAL, false});
  cases.push_back({"", 8, "*", MODE_NOT_EQUAL, true});
  cases.push_back({"        ", 8, "*", MODE_NOT_EQUAL, true});
  cases.push_back({"   ", 8, "*", MODE_NOT_EQUAL, true});  // blanks, then the zero padding
  cases.push_back({"SMITH", 8, " *", MODE_NOT_EQUAL, false});
  run_text_cases(cases);
}

TEST(CompareText, BlankValueMatchesNoPattern) {
  std::vector<TextCase> cases;
  for (int mode = MODE_NOT_EQUAL; mode <= MODE_LESS_EQUAL; ++mode) {
    for (const char* pattern : {"SMITH", "?", "*SMITH", "S*", ""}) {
      cases.push_back({"        ", 8, pattern, mode, false});
    }
  }
  run_text_cases(cases);
  EXPECT_TRUE(compare_text("        ", 8, "SMITH", MODE_ANY));
}

TEST(CompareText, EmptyPattern) {
  run_text_cases({
      {"SMITH", 8, "", MODE_GREATER, true},
      {"SMITH", 8, "", MODE_EQUAL, false},
      {"SMITH", 8, "   ", MODE_NOT_EQUAL, true},
      {"", 8, "", MODE_EQUAL, true},
      {"", 8, "  ", MODE_LESS_EQUAL, true},
  });
}

TEST(CompareText, OnlyTheFieldLengthTakesPart) {
  run_text_cases({
      // The field cannot hold more than "SMITH", so the pattern's rest is not looked at.
      {"SMITH", 5, "SMITHSON", MODE_EQUAL, true},
      {"SMITH", 5, "SMITHSON", MODE_NOT_EQUAL, false},
      // Full fields without a terminator.
      {"SMITH", 5, "SMITH", MODE_EQUAL, true},
      {"SMITH", 5, "SMI", MODE_EQUAL, false},
      {"SMITH", 5, "SMI", MODE_GREATER_EQUAL, true},
      {"SMITH", 5, "SMI?H", MODE_EQUAL, true},
      {"SMITH", 5, "*ITH", MODE_EQUAL, true},
      {"SMITH", 5, "*TH*", MODE_EQUAL, true},
  });
}

TEST(CompareText, LeadingBlanksInAFullField) {
  // With the value's blanks skipped, the place after the compared part lies past the field;
  // it counts as the value's end, so these are exactly equal (and nothing is read out there).
  run_text_cases({
      {" SMITH", 6, "SMITH", MODE_EQUAL, true},
      {"  SMIT", 6, "smit", MODE_EQUAL, true},
      {"   ABC", 6, "ABC", MODE_EQUAL, true},
      {"   ABC", 6, "ABC", MODE_NOT_EQUAL, false},
      {"   ABC", 6, "  ABC", MODE_EQUAL, true},
      {"   ABC", 6, "*BC", MODE_EQUAL, true},
      {"   ABC", 6, "AB?", MODE_EQUAL, true},
      {"     X", 6, "*", MODE_NOT_EQUAL, false},
  });
}

TEST(CompareText, ZeroLength) {
  run_text_cases({
      {"", 0, "SMITH", MODE_EQUAL, false},
      {"", 0, "SMITH", MODE_NOT_EQUAL, false},
      {"", 0, "SMITH", MODE_ANY, true},
      {"", 0, "@SMITH", MODE_EQUAL, false},
      {"", 0, "", MODE_EQUAL, false},
  });
}

TEST(CompareText, UnterminatedPatternEndsAtTheLength) {
  // A stored index key of exactly `length` bytes serves as the pattern.
  struct Case {
    std::string value;
    std::string key;
    int mode;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"SMITH", "SMITH", MODE_EQUAL, true},    {"SMITH", "SMITH", MODE_GREATER, false},
      {"SMITI", "SMITH", MODE_GREATER, true},  {"ABCDE", "ABCDF", MODE_LESS, true},
      {"ABCDE", "ABCDF", MODE_GREATER, false}, {"ABC", "ABCDF", MODE_LESS, true},
      {"ROBERT", "@RUPER", MODE_EQUAL, true},
  };
  for (const Case& c : cases) {
    const int length = static_cast<int>(c.key.size());
    Bytes v(c.value, length);
    Bytes key(c.key, length);
    EXPECT_EQ(compare_value(v.data.get(), key.data.get(), c.mode, length, 'A', false), c.expected)
        << c.value << " against key " << c.key << " mode " << c.mode;
  }
}

TEST(CompareText, SoundsLike) {
  run_text_cases({
      {"Rupert", 8, "@Robert", MODE_EQUAL, true},
      {"Robert", 8, "@Rupert", MODE_EQUAL, true},
      {"Robert", 8, "@Smith", MODE_EQUAL, false},
      {"Smyth", 8, "@Smith", MODE_EQUAL, true},
      {"Rupert", 8, "@Robert", MODE_NOT_EQUAL, true},  // the mode is not used
      {"Rupert", 8, "@Robert", MODE_LESS, true},
      {"Smith", 8, "@Robert", MODE_ANY, true},
      // "@" alone compares no characters: both codes are "0000".
      {"SMITH", 8, "@", MODE_EQUAL, true},
      {"        ", 8, "@", MODE_EQUAL, true},
      // Only length - 1 characters of the name count: "RO" against "RO".
      {"ROB", 3, "@Robert", MODE_EQUAL, true},
      {"RAT", 3, "@Robert", MODE_EQUAL, true},
      {"SOB", 3, "@Robert", MODE_EQUAL, false},
  });
}

// ---- numeric comparison

struct NumericCase {
  std::string value;
  int length;
  std::string pattern;
  int mode;
  bool expected;
};

TEST(CompareNumeric, ByValue) {
  const std::vector<NumericCase> cases = {
      {"1.5", 8, "01.50", MODE_EQUAL, true},
      {"1.5 kg", 8, "1.5", MODE_EQUAL, true},
      {"01.50", 8, "1.5 kg", MODE_NOT_EQUAL, false},
      {"10", 8, "9", MODE_GREATER, true},  // by text, "10" would be less
      {"9", 8, "10", MODE_LESS, true},
      {"-3", 8, "2", MODE_LESS, true},
      {"-3", 8, "-4", MODE_GREATER, true},
      {"5", 8, "5", MODE_GREATER_EQUAL, true},
      {"5", 8, "5", MODE_LESS_EQUAL, true},
      {"5", 8, "5", MODE_GREATER, false},
      {"5", 8, "5", MODE_LESS, false},
      {"", 8, "0", MODE_EQUAL, true},
      {"123", 3, "123", MODE_EQUAL, true},  // full field, no terminator
      {"1234", 8, "123456", MODE_LESS, true},
      {"123", 3, "123456", MODE_EQUAL, true},  // only `length` characters of the pattern
      {"5", 8, "@5", MODE_EQUAL, true},        // no sounds-like for numbers
      {"5", 8, "*5", MODE_EQUAL, true},        // no star patterns either
      {"5", 8, "*", MODE_EQUAL, true},
      {"5", 8, "*", MODE_LESS, true},
      {"5", 8, "*", MODE_NOT_EQUAL, false},
      {"", 8, "*", MODE_NOT_EQUAL, true},
      {"   ", 8, "*", MODE_NOT_EQUAL, true},
      {"0", 8, "*", MODE_NOT_EQUAL, false},
      {"7", 8, "3", MODE_ANY, true},
  };
  for (char type : {'N', 'C'}) {
    for (const NumericCase& c : cases) {
      Bytes v(c.value, c.length);
      Bytes p = Bytes::terminated(c.pattern);
      EXPECT_EQ(compare_value(v.data.get(), p.data.get(), c.mode, c.length, type, false),
                c.expected)
          << type << " value '" << c.value << "' pattern '" << c.pattern << "' mode " << c.mode;
    }
  }
}

TEST(CompareNumeric, BadModeGivesCode42) {
  Bytes v("5", 4);
  Bytes p = Bytes::terminated("5");
  for (int mode : {6, 7, -2, 42}) {
    int code = 0;
    EXPECT_FALSE(compare_value(v.data.get(), p.data.get(), mode, 4, 'N', false, &code)) << mode;
    EXPECT_EQ(code, COMPARE_BAD_MODE) << mode;
    EXPECT_FALSE(compare_value(v.data.get(), p.data.get(), mode, 4, 'C', false)) << mode;
  }
  Float a(1.0f);
  int code = 0;
  EXPECT_FALSE(compare_value(a.data.get(), a.data.get(), 9, 4, 'N', true, &code));
  EXPECT_EQ(code, COMPARE_BAD_MODE);

  // Good modes leave the code alone.
  code = 7;
  for (int mode = MODE_ANY; mode <= MODE_LESS_EQUAL; ++mode) {
    compare_value(v.data.get(), p.data.get(), mode, 4, 'N', false, &code);
  }
  EXPECT_EQ(code, 7);
}

TEST(CompareNumeric, TextModesOutsideTheRangeReportNothing) {
  // Texts use the mode's bits; only numbers know the range.
  Bytes v("SMITH", 8);
  Bytes p = Bytes::terminated("JONES");
  int code = 0;
  EXPECT_TRUE(compare_value(v.data.get(), p.data.get(), 6, 8, 'A', false, &code));
  EXPECT_EQ(code, 0);
}

TEST(CompareNumeric, KeyFlagComparesFloats) {
  struct Case {
    float value;
    float pattern;
    int mode;
    bool expected;
  };
  const std::vector<Case> cases = {
      {2.5f, 1.0f, MODE_GREATER, true},     {2.5f, 1.0f, MODE_LESS, false},
      {-1.0f, 0.0f, MODE_LESS, true},       {-1.0f, -2.0f, MODE_GREATER_EQUAL, true},
      {1234.5f, 1234.5f, MODE_EQUAL, true}, {1234.5f, 1234.5f, MODE_NOT_EQUAL, false},
      {0.0f, -0.0f, MODE_EQUAL, true},      {3.0f, 3.0f, MODE_LESS_EQUAL, true},
      {100.0f, 99.0f, MODE_GREATER, true},  // bytes compared as text would say less
  };
  for (const Case& c : cases) {
    Float v(c.value);
    Float p(c.pattern);
    EXPECT_EQ(compare_value(v.data.get(), p.data.get(), c.mode, 4, 'N', true), c.expected)
        << c.value << " vs " << c.pattern << " mode " << c.mode;
    // The key flag alone decides that the operands are numbers.
    EXPECT_EQ(compare_value(v.data.get(), p.data.get(), c.mode, 4, 'A', true), c.expected);
  }
}

TEST(CompareNumeric, KeyWhoseBytesSpellAStarIsANumber) {
  // 0x3F80002A is a little over 1.0; stored, it begins with '*' and a zero byte.
  Float star_like(static_cast<uint32_t>(0x3F80002Au));
  ASSERT_EQ(star_like.data[0], '*');
  ASSERT_EQ(star_like.data[1], 0);
  Float one(1.0f);
  Float two(2.0f);
  EXPECT_FALSE(compare_value(two.data.get(), star_like.data.get(), MODE_LESS, 4, 'N', true));
  EXPECT_TRUE(compare_value(two.data.get(), star_like.data.get(), MODE_GREATER, 4, 'N', true));
  EXPECT_FALSE(compare_value(one.data.get(), star_like.data.get(), MODE_GREATER, 4, 'N', true));
  EXPECT_TRUE(compare_value(star_like.data.get(), star_like.data.get(), MODE_EQUAL, 4, 'N', true));
}

}  // namespace
}  // namespace vorn
