/*
 * Feeds a KeyDecoder the bytes a terminal sends and compares the keys that come out with PC key
 * codes, each with its extended and shift flags. The table cases go through one path: feed all the
 * bytes, flush as if the Esc delay had passed, then drain the queue. The tests after the table
 * make these calls themselves, to check what the decoder holds back between reads and when it lets
 * go. There the order matters, since a flush turns an unfinished sequence into plain keys.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"

namespace vorn {
namespace {

// Holds just the three values the tests compare, with the equality that EXPECT_EQ needs for whole
// vectors of keys.
struct Key {
  int code;
  bool extended;
  bool shift;
  bool operator==(const Key&) const = default;
};

// GoogleTest prints the keys of a failed comparison with this; Shift-F6 shows as "ext 89 shift".
std::ostream& operator<<(std::ostream& os, const Key& k) {
  return os << (k.extended ? "ext " : "") << k.code << (k.shift ? " shift" : "");
}

// A key with a character or control code, such as 13 for Ret.
Key ord(int code, bool shift = false) {
  return Key{code, false, shift};
}
// A key known by its scan code. Shift is a separate flag, so Shift-Up is the code of Up with shift
// set.
Key ext(int code, bool shift = false) {
  return Key{code, true, shift};
}

// Takes keys until next() has none left, so a second call returns only what was decoded since.
// Bytes of an unfinished sequence give no key and stay in the decoder.
std::vector<Key> drain(KeyDecoder& d) {
  std::vector<Key> keys;
  while (auto k = d.next()) keys.push_back(Key{k->code, k->extended, k->shift});
  return keys;
}

// Everything the terminal sent in one read, then the Esc delay passing without more.
std::vector<Key> decode_all(const std::string& bytes) {
  KeyDecoder d;
  d.feed(bytes);
  // Without the flush a lone Esc, or a sequence cut short, would stay held and the result would
  // lack its keys.
  d.flush();
  return drain(d);
}

struct Case {
  const char* name;
  // A std::string, because the NUL case has a zero byte inside and gives its length. Some literals
  // below are split after a hex escape, since a following letter such as c or a digit would be
  // read as part of the escape.
  std::string bytes;
  std::vector<Key> keys;
};

// GoogleTest finds this by its name and shows the case's name instead of the raw bytes of the
// struct.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class KeyDecoderTable : public ::testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTable, DecodesToPcKeys) {
  const Case& c = GetParam();
  EXPECT_EQ(decode_all(c.bytes), c.keys) << c.name;
}

// The modifier number in a sequence is 1 plus Shift 1, Alt 2, Ctrl 4 and Meta 8. So 5 is Ctrl, 9
// is Meta, and 8 is Shift, Alt and Ctrl together, where Alt picks the code and shift stays set.
// Codes for F1 to F10 run in tens: plain from 59, Shift from 84, Ctrl from 94, Alt from 104. F6 is
// five further on in each: 64, 89, 99 and 109. F11 and F12 lie outside these runs.
const Case kCases[] = {
    // Function keys in their SS3, CSI, rxvt and Linux console forms.
    {"F1 ss3", "\x1bOP", {ext(SCAN_F1)}},
    {"F4 ss3", "\x1bOS", {ext(62)}},
    {"F1 csi", "\x1b[11~", {ext(SCAN_F1)}},
    {"F5", "\x1b[15~", {ext(63)}},
    {"F6", "\x1b[17~", {ext(64)}},
    {"F10", "\x1b[21~", {ext(SCAN_F10)}},
    {"F11", "\x1b[23~", {ext(133)}},
    {"F12", "\x1b[24~", {ext(134)}},
    {"linux F1", "\x1b[[A", {ext(SCAN_F1)}},
    {"linux F5", "\x1b[[E", {ext(63)}},
    {"Shift-F1", "\x1b[1;2P", {ext(SCAN_SHIFT_F1, true)}},
    {"Shift-F6", "\x1b[17;2~", {ext(89, true)}},
    {"Shift-F10", "\x1b[21;2~", {ext(93, true)}},
    {"Ctrl-F1", "\x1b[1;5P", {ext(SCAN_CTRL_F1)}},
    {"Ctrl-F10", "\x1b[21;5~", {ext(103)}},
    {"Alt-F1", "\x1b[1;3P", {ext(SCAN_ALT_F1)}},
    {"Alt-F6", "\x1b[17;3~", {ext(109)}},
    {"Meta-F2 counts as Alt", "\x1b[1;9Q", {ext(105)}},
    {"Alt beats Ctrl and Shift", "\x1b[1;8P", {ext(SCAN_ALT_F1, true)}},
    {"old xterm Ctrl-F1", "\x1bO5P", {ext(SCAN_CTRL_F1)}},
    {"Alt-F1 as Esc prefix", "\x1b\x1bOP", {ext(SCAN_ALT_F1)}},
    {"Alt-F7 as Esc prefix", "\x1b\x1b[18~", {ext(110)}},
    {"rxvt Shift-F3", "\x1b[25~", {ext(86, true)}},
    {"rxvt Shift-F10", "\x1b[34~", {ext(93, true)}},
    {"rxvt Ctrl-F2", "\x1b[12^", {ext(95)}},
    {"rxvt Shift-Home", "\x1b[7$", {ext(SCAN_HOME, true)}},
    // Cursor and editing keys.
    {"Up", "\x1b[A", {ext(SCAN_UP)}},
    {"Down", "\x1b[B", {ext(SCAN_DOWN)}},
    {"Right", "\x1b[C", {ext(SCAN_RIGHT)}},
    {"Left", "\x1b[D", {ext(SCAN_LEFT)}},
    {"Up application mode", "\x1bOA", {ext(SCAN_UP)}},
    {"Home csi", "\x1b[H", {ext(SCAN_HOME)}},
    {"End csi", "\x1b[F", {ext(SCAN_END)}},
    {"Home ss3", "\x1bOH", {ext(SCAN_HOME)}},
    {"Home tilde", "\x1b[1~", {ext(SCAN_HOME)}},
    {"End tilde", "\x1b[4~", {ext(SCAN_END)}},
    {"rxvt Home", "\x1b[7~", {ext(SCAN_HOME)}},
    {"rxvt End", "\x1b[8~", {ext(SCAN_END)}},
    {"Ins", "\x1b[2~", {ext(SCAN_INS)}},
    {"Del", "\x1b[3~", {ext(SCAN_DEL)}},
    {"PgUp", "\x1b[5~", {ext(SCAN_PGUP)}},
    {"PgDn", "\x1b[6~", {ext(SCAN_PGDN)}},
    {"Ctrl-Left", "\x1b[1;5D", {ext(SCAN_CTRL_LEFT)}},
    {"Ctrl-Right", "\x1b[1;5C", {ext(SCAN_CTRL_RIGHT)}},
    {"Ctrl-Home", "\x1b[1;5H", {ext(SCAN_CTRL_HOME)}},
    {"Ctrl-End", "\x1b[1;5F", {ext(SCAN_CTRL_END)}},
    {"Ctrl-PgUp", "\x1b[5;5~", {ext(SCAN_CTRL_PGUP)}},
    {"Ctrl-PgDn", "\x1b[6;5~", {ext(SCAN_CTRL_PGDN)}},
    {"rxvt Ctrl-Left", "\x1bOd", {ext(SCAN_CTRL_LEFT)}},
    {"rxvt Shift-Right", "\x1b[c", {ext(SCAN_RIGHT, true)}},
    {"Shift-Up keeps the key", "\x1b[1;2A", {ext(SCAN_UP, true)}},
    {"Ctrl-Up has no Ctrl form", "\x1b[1;5A", {ext(SCAN_UP)}},
    {"Shift-Tab", "\x1b[Z", {ext(15, true)}},
    // Alt and a letter; Esc alone.
    {"Alt-H", "\x1bh", {ext(SCAN_ALT_H)}},
    {"Alt-C",
     "\x1b"
     "c",
     {ext(SCAN_ALT_C)}},
    {"Alt-Shift-A",
     "\x1b"
     "A",
     {ext(30, true)}},
    {"Esc alone", "\x1b", {ord(KEY_ESC)}},
    {"Esc twice", "\x1b\x1b", {ord(KEY_ESC), ord(KEY_ESC)}},
    {"Esc then a digit",
     "\x1b"
     "1",
     {ord(KEY_ESC), ord('1')}},
    {"Esc then Ret", "\x1b\r", {ord(KEY_ESC), ord(KEY_RET)}},
    // Ordinary keys.
    {"letters", "aZ", {ord('a'), ord('Z')}},
    {"Backspace DEL", "\x7f", {ord(KEY_BS)}},
    {"Backspace BS", "\x08", {ord(KEY_BS)}},
    {"Enter CR", "\r", {ord(KEY_RET)}},
    {"Enter LF", "\n", {ord(KEY_RET)}},
    {"Tab", "\t", {ord(KEY_TAB)}},
    {"control keys are keys", "\x03\x1a\x1c\x10", {ord(3), ord(26), ord(28), ord(16)}},
    {"NUL is dropped", std::string("a\0b", 3), {ord('a'), ord('b')}},
    {"main plus is shifted", "+", {ord('+', true)}},
    {"keypad plus is not", "\x1bOk", {ord('+', false)}},
    {"keypad Enter", "\x1bOM", {ord(KEY_RET)}},
    {"keypad digits", "\x1bOp\x1bOy", {ord('0'), ord('9')}},
    // UTF-8 text becomes CP437.
    {"e acute", "\xc3\xa9", {ord(130)}},
    {"box drawing", "\xe2\x94\x80", {ord(196)}},
    {"sharp s", "\xc3\x9f", {ord(225)}},
    {"not in CP437",
     "\xe2\x82\xac"
     "x",
     {ord('x')}},
    {"four bytes, not in CP437",
     "\xf0\x9f\x98\x80"
     "y",
     {ord('y')}},
    {"stray continuation",
     "\x80"
     "a",
     {ord('a')}},
    {"bad lead",
     "\xff"
     "a",
     {ord('a')}},
    {"lead without continuation",
     "\xc3"
     "a",
     {ord('a')}},
    {"cut-off character at the end", "a\xe2\x94", {ord('a')}},
    // CSI u and modifyOtherKeys.
    {"csi u Ctrl-A", "\x1b[97;5u", {ord(1)}},
    {"csi u Alt-x", "\x1b[120;3u", {ext(45)}},
    {"csi u e acute", "\x1b[233u", {ord(130)}},
    {"modifyOtherKeys Ctrl-B", "\x1b[27;5;98~", {ord(2)}},
    // What is no key leaves no trace.
    {"unknown csi", "\x1b[99~x", {ord('x')}},
    {"focus report", "\x1b[Ix", {ord('x')}},
    {"sgr mouse", "\x1b[<0;10;5Mx", {ord('x')}},
    {"terminal answer", "\x1b[?1;2cx", {ord('x')}},
    {"intermediate byte", "\x1b[1 qx", {ord('x')}},
    {"unknown ss3", "\x1bOzx", {ord('x')}},
    {"broken csi keeps the next key", "\x1b[1\r", {ord(KEY_RET)}},
    {"sequences back to back", "\x1bOP\x1b[A\x1bh", {ext(SCAN_F1), ext(SCAN_UP), ext(SCAN_ALT_H)}},
};

// Each table row becomes a test of its own, numbered by its place, so a new row needs no other
// change.
INSTANTIATE_TEST_SUITE_P(KeyDecoder, KeyDecoderTable, ::testing::ValuesIn(kCases));

// Keys that arrive in pieces: a read can split a sequence anywhere.
TEST(KeyDecoder, SequenceSplitAcrossReadsIsOneKey) {
  const std::string seqs[] = {"\x1b[1;5D",    "\x1b[17;2~", "\x1bOP",
                              "\xe2\x94\x80", "\x1b\x1bOP", "\x1b[[B"};
  for (const std::string& seq : seqs) {
    // Tries each split that leaves both parts non-empty. Cutting the Alt-F1 sequence after its
    // second byte leaves two Esc bytes, which a flush would turn into two Esc keys; without a
    // flush they must be held.
    for (size_t cut = 1; cut < seq.size(); ++cut) {
      KeyDecoder d;
      d.feed(seq.substr(0, cut));
      EXPECT_TRUE(drain(d).empty()) << "cut " << cut;
      EXPECT_TRUE(d.incomplete());
      d.feed(seq.substr(cut));
      EXPECT_EQ(drain(d).size(), 1u) << "cut " << cut;
      EXPECT_FALSE(d.incomplete());
    }
  }
}

TEST(KeyDecoder, LoneEscWaitsForTheDelayThenIsEsc) {
  KeyDecoder d;
  d.feed("\x1b");
  // More bytes of a sequence could still follow, so the decoder may not report Esc yet.
  EXPECT_TRUE(drain(d).empty());
  EXPECT_TRUE(d.incomplete());
  d.flush();
  EXPECT_EQ(drain(d), std::vector<Key>{ord(KEY_ESC)});
  EXPECT_FALSE(d.incomplete());
}

TEST(KeyDecoder, CompleteKeysNeedNoDelay) {
  KeyDecoder d;
  d.feed("ab\x1b[A\x1bOk\xc3\xa9");
  EXPECT_FALSE(d.incomplete());
  // Ten bytes make five keys: a, b, Up, keypad plus and the accented e.
  EXPECT_EQ(drain(d).size(), 5u);
}

// A sequence cut off by the delay: the Esc counts and the rest is typed, as a user who pressed
// Esc and then '[' would expect.
TEST(KeyDecoder, UnfinishedSequenceAtTheDelayIsEscAndText) {
  EXPECT_EQ(decode_all("\x1b[1;"), (std::vector<Key>{ord(KEY_ESC), ord('['), ord('1'), ord(';')}));
}

TEST(KeyDecoder, EndlessSequenceIsDroppedNotHeld) {
  KeyDecoder d;
  // Two hundred digits with no final byte. The decoder must give up on the sequence by itself,
  // without waiting for a flush.
  d.feed("\x1b[" + std::string(200, '1'));
  EXPECT_FALSE(d.incomplete());
  d.feed("~x");
  // The tail of the garbage is typed digits at worst; the buffer never grows without bound.
  auto keys = drain(d);
  ASSERT_FALSE(keys.empty());
  // Only the last key is checked, because how much of the garbage comes out as typed digits is
  // left open.
  EXPECT_EQ(keys.back(), ord('x'));
}

}  // namespace
}  // namespace vorn
