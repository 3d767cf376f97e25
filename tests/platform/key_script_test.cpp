// Reading key scripts and the screen log they write.
#include "platform/key_script.h"

#include <gtest/gtest.h>

#include "platform/keys.h"
#include "platform/script_terminal.h"

namespace vorn {
namespace {

TEST(KeyScript, NamedKeys) {
  struct Case {
    const char* name;
    int code;
    bool extended;
  };
  // The extended entries give scan codes, the others character or control codes. The name lt is
  // needed because a bare < opens a key name in a script.
  const Case cases[] = {
      {"Ret", 13, false},    {"Esc", 27, false},     {"Tab", 9, false},     {"BS", 8, false},
      {"Space", 32, false},  {"lt", '<', false},     {"Ins", 82, true},     {"Del", 83, true},
      {"Home", 71, true},    {"End", 79, true},      {"PgUp", 73, true},    {"PgDn", 81, true},
      {"Up", 72, true},      {"Down", 80, true},     {"Left", 75, true},    {"Right", 77, true},
      {"C-Left", 115, true}, {"C-Right", 116, true}, {"C-Home", 119, true}, {"C-End", 117, true},
      {"F1", 59, true},      {"F10", 68, true},      {"S-F1", 84, true},    {"S-F6", 89, true},
      {"S-F10", 93, true},   {"C-F1", 94, true},     {"C-F10", 103, true},  {"A-F1", 104, true},
      {"A-F10", 113, true},  {"A-A", 30, true},      {"A-C", 46, true},     {"A-H", 35, true},
      {"A-Z", 44, true},     {"C-A", 1, false},      {"C-D", 4, false},     {"C-Z", 26, false},
      {"KP+", '+', false},
  };
  for (const Case& c : cases) {
    auto key = named_key(c.name);
    // ASSERT rather than EXPECT, since the next lines read the key and there may be none.
    ASSERT_TRUE(key.has_value()) << c.name;
    EXPECT_EQ(key->code, c.code) << c.name;
    EXPECT_EQ(key->extended, c.extended) << c.name;
  }
  // Names must match exactly, with case: function keys run from F1 to F10 without a leading zero,
  // and a prefix needs a key that it can go with.
  for (const char* bad : {"F0", "F11", "F01", "ret", "A-a", "S-A", "X-F1", "", "C-"}) {
    EXPECT_FALSE(named_key(bad).has_value()) << bad;
  }
}

TEST(KeyScript, PlainCharactersLineEndsAndMarks) {
  std::string error;
  auto items = parse_key_script("ab\r\n<Snap>c\n<Ahead><Esc>\xC3\xA9", &error);
  ASSERT_TRUE(items.has_value()) << error;
  // Neither the line ends nor <Ahead> make an item. <Ahead> only marks the key after it, which
  // leaves a, b, the snap, c, Esc and the accented e.
  ASSERT_EQ(items->size(), 6u);
  EXPECT_EQ((*items)[0].key.code, 'a');
  EXPECT_EQ((*items)[1].key.code, 'b');
  EXPECT_EQ((*items)[2].kind, ScriptItem::Kind::Snap);
  EXPECT_EQ((*items)[3].key.code, 'c');
  EXPECT_FALSE((*items)[3].ahead);
  EXPECT_EQ((*items)[4].key.code, 27);
  EXPECT_TRUE((*items)[4].ahead);
  EXPECT_EQ((*items)[5].key.code, 130);  // 'é' in CP437
}

TEST(KeyScript, ThePlusSignsDifferInShift) {
  auto items = parse_key_script("+<KP+>", nullptr);
  ASSERT_TRUE(items.has_value());
  EXPECT_TRUE((*items)[0].key.shift);
  EXPECT_FALSE((*items)[1].key.shift);
}

TEST(KeyScript, UnknownNamesAreReportedWithTheirLine) {
  struct Case {
    const char* script;
    const char* error;
  };
  const Case cases[] = {
      {"abc\n<Rett>", "key script line 2: unknown key <Rett>"},
      {"<Ret>\r\n\r\nx<F11>", "key script line 3: unknown key <F11>"},
      {"open <Ret", "key script line 1: unknown key <Ret>"},
      {"\xE2\x82\xAC", "key script line 1: unknown key <\xE2\x82\xAC>"},  // the euro sign
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(parse_key_script(c.script, &error).has_value()) << c.script;
    EXPECT_EQ(error, c.error);
  }
}

TEST(ScreenLog, EntryFormat) {
  Screen screen;
  // The low byte of a cell is the character and the high byte its attribute: a blank in attribute
  // 07.
  for (auto& cell : screen.cells) cell = 0x0720;
  screen.at(0, 0) = 0x7041;   // 'A' reversed
  screen.at(1, 79) = 0x07C9;  // a double-line corner
  screen.at(2, 0) = 0x0700;   // code 0 is logged as a blank
  screen.cursor_row = 3;
  screen.cursor_col = 14;
  screen.cursor_start = 6;
  screen.cursor_end = 7;
  std::string entry = format_screen_log_entry(screen, 2, true);
  std::vector<std::string> lines;
  size_t start = 0;
  // Collects only text that ends in a line feed, so an unfinished last line would be missing from
  // the count.
  for (size_t nl; (nl = entry.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(entry.substr(start, nl - start));
  }
  // One heading, 25 rows of text and 25 rows of attributes.
  ASSERT_EQ(lines.size(), 51u);
  EXPECT_EQ(lines[0], "--- screen 2 cursor 3,14 shown");
  EXPECT_EQ(lines[1], "A" + std::string(79, ' '));
  EXPECT_EQ(lines[2], std::string(79, ' ') + "\xE2\x95\x94");
  EXPECT_EQ(lines[3], std::string(80, ' '));
  // The first attribute row, two hex digits a cell: 70 for the reversed A, 07 for its neighbour,
  // and 160 digits for 80 cells.
  EXPECT_EQ(lines[26].substr(0, 4), "7007");
  EXPECT_EQ(lines[26].size(), 160u);
  screen.cursor_start = 15;
  screen.cursor_end = 0;
  // 32 characters take in the line feed, so nothing may follow the word hidden.
  EXPECT_EQ(format_screen_log_entry(screen, 1, false).substr(0, 32),
            "--- screen 1 cursor 3,14 hidden\n");
}

TEST(ScriptTerminal, SnapsAreLoggedAtTheNextWaitAndTheEndStopsABatchRun) {
  auto items = parse_key_script("a<Snap><Ahead>xb", nullptr);
  // The items are moved into the terminal, so the local copy must not be read after this.
  ScriptTerminal term(std::move(*items), nullptr);
  Screen screen;
  term.present(screen, true);
  ASSERT_TRUE(term.wait_for_key(0));
  EXPECT_EQ(term.take_key().code, 'a');
  EXPECT_TRUE(term.key_waiting(true));  // the typed-ahead 'x' can be polled past the snap
  EXPECT_EQ(term.take_key().code, 'x');
  // Polling and taking the x went past the snap without logging it.
  EXPECT_TRUE(term.logged_screens().empty());
  // This wait reaches the snap and logs the screen before it offers b.
  ASSERT_TRUE(term.wait_for_key(0));
  EXPECT_EQ(term.logged_screens().size(), 1u);
  EXPECT_EQ(term.take_key().code, 'b');
  EXPECT_FALSE(term.key_waiting(true));
  // With no keys left the wait logs the screen once more and then throws, which makes two entries.
  EXPECT_THROW(term.wait_for_key(0), PowerOff);
  EXPECT_EQ(term.logged_screens().size(), 2u);  // the last screen
}

}  // namespace
}  // namespace vorn
