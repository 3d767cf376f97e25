// The formula evaluator and the recalculation of stored calculated fields, over records laid
// out byte by byte in the test.
#include "form/formula.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace {

struct FieldSetup {
  char type;
  int size;
  const char* text;  // stored bytes, zero-padded; nullptr leaves the field empty
};

// A record of a 2-byte status word followed by the given fields back to back. The buffer is
// exactly the record size, so a read or write beyond it trips the address sanitizer.
struct Form {
  explicit Form(const std::vector<FieldSetup>& setup) {
    fields.push_back({2, 0, 'A'});
    int offset = 2;
    for (const FieldSetup& f : setup) {
      fields.push_back({f.size, offset, f.type});
      offset += f.size;
    }
    record.assign(static_cast<std::size_t>(offset), 0);
    for (std::size_t n = 0; n < setup.size(); ++n) {
      if (setup[n].text != nullptr) {
        std::memcpy(record.data() + fields[n + 1].offset, setup[n].text,
                    std::strlen(setup[n].text));
      }
    }
    env.record_size = offset;
  }
  // The settings of `env` over this form's own table, wherever the form has been moved to.
  FormulaEnv bound() const {
    FormulaEnv e = env;
    e.fields = &fields;
    return e;
  }
  std::string eval(std::string_view formula, int slot = -1, bool nested = false) const {
    return evaluate_formula(bound(), slot, formula, record.data(), nested);
  }
  std::string bytes(int n) const {
    const FormulaField& f = fields[static_cast<std::size_t>(n)];
    return std::string(reinterpret_cast<const char*>(record.data()) + f.offset,
                       static_cast<std::size_t>(f.size));
  }
  std::vector<FormulaField> fields;
  std::vector<uint8_t> record;
  FormulaEnv env;
};

// Fields 1-2 are text and unused numbers, field 3 holds 100, field 4 holds 5, field 5 is
// empty, field 6 a damaged value, 7 and 8 other number texts, 9 a full field without a
// terminator followed directly by field 10.
Form sample_form() {
  Form form({{'A', 10, "Smith"},
             {'N', 8, "42"},
             {'N', 6, "100"},
             {'N', 6, "5"},
             {'N', 6, nullptr},
             {'N', 6, nullptr},  // "\0" "7": a zero first byte
             {'N', 12, "$1,234.50"},
             {'N', 6, "12-34"},
             {'N', 3, "999"},
             {'N', 3, "111"}});
  form.record[static_cast<std::size_t>(form.fields[6].offset) + 1] = '7';
  return form;
}

struct Case {
  const char* formula;
  const char* result;
};

void expect_all(const Form& form, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(form.eval(c.formula), c.result) << "formula: \"" << c.formula << "\"";
  }
}

TEST(FormulaEvaluate, WorkedExamples) {
  expect_all(sample_form(), {{"([3]*1.08)+[4]", "113"},
                             {"2+3*4", "20"},
                             {"[3]/([4]-5)", "!/0 "},
                             {"[3]*2%2", "200.00"},
                             {"-[3]+1", "-99"}});
}

TEST(FormulaEvaluate, OperatorsAndSigns) {
  expect_all(sample_form(), {{"", "0"},
                             {"7", "7"},
                             {"7-10", "-3"},
                             {"2^10", "1024"},
                             {"7/2%1", "3.5"},
                             {"5*-3", "-15"},
                             {"5-+3", "2"},
                             {"-+5", "-5"},
                             {"+5", "5"},
                             // The leading minus becomes a subtraction with one operand only.
                             {" -5", "5"},
                             // Without an operator the first operand is kept.
                             {"5 3", "5"},
                             // The later of two operators wins.
                             {"6*/2", "3"},
                             {"1/0", "!/0 "},
                             {"0/5", "0"},
                             {"abc 4 xyz", "4"}});
}

TEST(FormulaEvaluate, NumbersAndDecimals) {
  expect_all(sample_form(), {{"1.2.3%1", "1.2"},
                             {".5%1", "0.5"},
                             {"5.%1", "5.0"},
                             {".+4", "4"},
                             {"2.7", "3"},
                             {"1/3%5", "0.33333"},
                             {"1/3%0", "0"},
                             {"1/4%", "0"},      // "%" at the very end: 0 places
                             {"1.7%x", "2"},     // a non-digit after "%" means 0 places
                             {"5%x+1", "6"},     // ... and is consumed with it
                             {"5%3%1", "5.0"},   // the last setting counts
                             {"0-0.4", "-0"}});  // as "%.0f" writes it
}

TEST(FormulaEvaluate, FieldReferences) {
  expect_all(sample_form(), {{"[3]", "100"},
                             {"[3", "100"},     // the reference may end the text
                             {"[3)*2", "200"},  // the character after the digits is skipped
                             {"[3]+[4]", "105"},
                             {"[7]%2", "1234.50"},
                             {"[8]", "12"},
                             {"[1]", "0"},       // text that holds no number
                             {"[9]+1", "1000"},  // a full field stops at its own size
                             {"[5]", "!N/A"},
                             {"[5]+1", "!N/A"},
                             {"1+[5]", "!N/A"},
                             {"[6]", "!N/A"},  // only the first byte decides emptiness
                             {"[", "!N/A"},
                             {"[]", "!N/A"},
                             {"[0]", "!N/A"},  // the status word is no field
                             {"[11]", "!N/A"},
                             {"[99999999999999999999999999]", "!N/A"}});
}

TEST(FormulaEvaluate, Groups) {
  expect_all(sample_form(), {{"((1+2)*3)", "9"},
                             {"(1+2", "!Error"},
                             {"2*(3+(4", "!Error"},
                             {"1+2)+5", "3"},
                             {")5", "0"},
                             {"(-5)", "-5"},
                             {"-(2+3)", "-5"},
                             {"4*-(2+3)", "-20"},
                             {"()+5", "5"},  // an empty group is 0
                             {"(2)(3)", "2"},
                             {"([5])+1", "!Error"},
                             {"(1/0)+1", "!Error"},
                             // A group's value passes on rounded to 9 places.
                             {"(1/3)*3%9", "0.999999999"},
                             {"(2/3)%9", "0.666666667"},
                             {"(1.5%0)%1", "1.5"}});  // decimals inside a group do not count
}

TEST(FormulaEvaluate, BlankErrors) {
  Form form = sample_form();
  form.env.blank_errors = true;
  expect_all(form, {{"[5]", ""},
                    {"1/0", ""},
                    {"[3]/([4]-5)", ""},
                    {"(1/0)+5", "5"},  // a blank group counts as 0
                    {"([5])*2+1", "1"},
                    {"(1+2", "!Error"},
                    {"((1+2)", "!Error"},
                    {"[3]+1", "101"}});
}

TEST(FormulaEvaluate, ResultDecimalsBySlotAndMode) {
  Form form = sample_form();
  const std::vector<int> columns = {0, 3, 0, -1, 1};
  form.env.column_decimals = &columns;
  struct DecimalCase {
    bool output_mode;
    int slot;
    bool nested;
    const char* result;
  };
  const DecimalCase cases[] = {
      {true, 1, false, "2.50"},      // entry 3: two places
      {true, 2, false, "2.500000"},  // entry 0 gives -1: the default places
      {true, 3, false, "2.500000"},  // negative entry
      {true, 4, false, "2"},         // entry 1: no places (2.5 to even)
      {true, 5, false, "2.5"},       // past the table: the formula's own "%"
      {true, -1, false, "2.5"},
      {false, 1, false, "2.5"},
      {true, 1, true, "2.500000000"},  // a group always has 9 places
      {false, -1, true, "2.500000000"},
  };
  for (const DecimalCase& c : cases) {
    form.env.output_mode = c.output_mode;
    EXPECT_EQ(form.eval("10/4%1", c.slot, c.nested), c.result)
        << "output_mode " << c.output_mode << " slot " << c.slot << " nested " << c.nested;
  }
}

TEST(FormulaEvaluate, LongResultsLoseDecimalsNeverDigits) {
  expect_all(sample_form(), {{"10^25%9", "10000000000000000905969664.00"},
                             {"0-10^25%9", "-10000000000000000905969664.0"},
                             {"10^27%9", "1000000000000000013287555072"},
                             {"10^40", "!Error"},
                             {"10^400", "inf"}});
  Form form = sample_form();
  const std::vector<int> columns = {0, 200};
  form.env.column_decimals = &columns;
  form.env.output_mode = true;
  EXPECT_EQ(form.eval("1/3", 1), "0.333333333333333314829616256");
}

TEST(FormulaEvaluate, HostileFormulas) {
  const Form form = sample_form();
  // The run is one number read from its first 19 characters; the rest must not become a
  // second operand.
  EXPECT_EQ(form.eval("1.00000000000000000009999+1"), "2");
  EXPECT_EQ(form.eval(std::string(58, '9')), "10000000000000000000");
  EXPECT_EQ(form.eval(std::string(5000, '7') + "*0"), "0");
  EXPECT_EQ(form.eval(std::string(58, '(')), "!Error");
  EXPECT_EQ(form.eval(std::string(100000, '(')), "!Error");
  EXPECT_EQ(form.eval(std::string(30, '(') + "4" + std::string(30, ')')), "4");
  EXPECT_EQ(form.eval(std::string(100, '(') + "4" + std::string(100, ')')), "!Error");
  EXPECT_EQ(form.eval(std::string(58, '[')), "!N/A");
  EXPECT_EQ(form.eval(std::string(58, '%')), "0");
  EXPECT_EQ(form.eval(std::string(58, '-')), "0");
  EXPECT_EQ(form.eval(std::string("5\0+3", 4)), "5");  // a zero byte ends the text
  // No record or no form: every reference is unavailable, nothing is read.
  FormulaEnv bare;
  EXPECT_EQ(evaluate_formula(bare, -1, "[3]+1", nullptr, false), "!N/A");
  EXPECT_EQ(evaluate_formula(bare, -1, "3+1", nullptr, false), "4");
}

TEST(FormulaEvaluate, FieldOutsideTheRecordIsNotRead) {
  Form form({{'N', 4, "12"}, {'N', 4, "34"}});
  form.fields.push_back({4, form.env.record_size - 2, 'N'});  // runs past the end
  form.fields.push_back({4, -3, 'N'});
  form.fields.push_back({0, 2, 'N'});
  expect_all(form, {{"[2]", "34"}, {"[3]", "!N/A"}, {"[4]", "!N/A"}, {"[5]", "!N/A"}});
}

// Calculated fields recomputed over a record whose bytes are set up by hand.
struct RecalcRig {
  RecalcRig()
      : form({{'N', 4, "7"},
              {'C', 6, "old"},                         // [3]+1: sees field 3 before it changes
              {'C', 6, "50"},                          // [1]*2
              {'C', 6, nullptr},                       // [3]+1: sees the fresh field 3
              {'C', 0, nullptr},                       // takes no place: never stored
              {'A', 4, "txt"},                         // not calculated
              {'C', 25, "xxxxxxxxxxxxxxxxxxxxxxxxx"},  // [1]: only 20 bytes change
              {'C', 3, "zzz"},                         // [1]/0 in three bytes
              {'C', 4, "zzzz"}}) {                     // [5]: empty field referenced
    formulas = {"", "", "[3]+1", "[1]*2", "[3]+1", "99", "[6]", "[1]", "[1]/0", "[5]"};
  }
  int run() {
    asked.clear();
    return recalc_fields(
        form.bound(),
        [this](int n) {
          asked.push_back(n);
          return std::string_view(formulas[static_cast<std::size_t>(n)]);
        },
        form.record.data());
  }
  Form form;
  std::vector<std::string> formulas;
  std::vector<int> asked;
};

TEST(FormulaRecalc, StoresCalculatedFieldsInFieldOrder) {
  RecalcRig rig;
  EXPECT_EQ(rig.run(), 6);
  EXPECT_EQ(rig.asked, (std::vector<int>{2, 3, 4, 7, 8, 9}));
  EXPECT_EQ(rig.form.bytes(1), std::string("7\0\0\0", 4));
  EXPECT_EQ(rig.form.bytes(2), std::string("51\0\0\0\0", 6));
  EXPECT_EQ(rig.form.bytes(3), std::string("14\0\0\0\0", 6));
  EXPECT_EQ(rig.form.bytes(4), std::string("15\0\0\0\0", 6));
  EXPECT_EQ(rig.form.bytes(6), std::string("txt\0", 4));
  EXPECT_EQ(rig.form.bytes(7), std::string("7") + std::string(19, '\0') + "xxxxx");
  EXPECT_EQ(rig.form.bytes(8), "!/0");
  EXPECT_EQ(rig.form.bytes(9), std::string("!N/A", 4));
  EXPECT_EQ(rig.form.record[0], 0);
  EXPECT_EQ(rig.form.record[1], 0);
}

TEST(FormulaRecalc, BlankErrorsClearTheField) {
  RecalcRig rig;
  rig.form.env.blank_errors = true;
  rig.run();
  EXPECT_EQ(rig.form.bytes(8), std::string(3, '\0'));
  EXPECT_EQ(rig.form.bytes(9), std::string(4, '\0'));
}

TEST(FormulaRecalc, SkipsFieldsOutsideTheRecord) {
  Form form({{'N', 4, "3"}, {'C', 4, "keep"}});
  const std::vector<uint8_t> before = form.record;
  form.fields[2].offset = form.env.record_size - 2;  // would write past the end
  form.fields.push_back({4, -1, 'C'});
  int asked = 0;
  const auto formula_of = [&asked](int) {
    ++asked;
    return std::string_view("[1]*2");
  };
  EXPECT_EQ(recalc_fields(form.bound(), formula_of, form.record.data()), 0);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(form.record, before);

  FormulaEnv no_form;
  EXPECT_EQ(recalc_fields(no_form, formula_of, form.record.data()), 0);
}

}  // namespace
}  // namespace vorn
