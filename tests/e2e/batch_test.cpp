// The real binary in batch mode: a key script in, a screen log out, exit statuses as the
// command line promises.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs vorn through the shell and compares the files it leaves with literal text. A test makes a
// Scratch, writes a key script into it, calls run_vorn, then usually reads the screen log back and
// splits it with lines_of. A logged screen is one header line and 25 rows, so row r of the first
// screen is log[r + 1] and a second screen's header is log[26]; --screen-attrs adds 25 attribute
// rows to each screen. Runs in one Scratch share its directory, which the destructor deletes, so
// results must be read before it goes out of scope.
struct Scratch {
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "vorn-e2e-XXXXXX").string();
    // mkdtemp fills in the X's in place, so it needs a writable buffer that ends in a NUL.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    dir = mkdtemp(buf.data());
  }
  ~Scratch() {
    // With an error_code remove_all reports a failure instead of throwing, which in a destructor
    // would end the whole test program.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void write(const std::string& name, const std::string& text) const {
    // The stream is a temporary: it is flushed and closed at the end of this statement, before a
    // run can open the file.
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
  }
  // A file that cannot be opened reads as an empty string, so a missing log shows up in the
  // callers' size checks.
  std::string read(const std::string& name) const {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  std::string dir;
};

// Runs build/vorn in `dir` with `args`; returns the exit status, standard error in *err.
int run_vorn(const Scratch& s, const std::string& args, std::string* err = nullptr) {
  // `args` is left unquoted for the shell to split into words. out.txt and err.txt are overwritten
  // by every run, so read them before the next one.
  std::string cmd =
      "cd '" + s.dir + "' && '" VORN_BINARY "' " + args + " </dev/null >out.txt 2>err.txt";
  int rc = std::system(cmd.c_str());
  if (err) *err = s.read("err.txt");
  // -1 can match no expected status, since exit statuses are 0 to 255.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// A final newline adds no empty line, so one logged screen gives exactly 26 entries.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The caller counts the glyphs because a box character is three bytes but one cell: nine blanks
// and 15 box glyphs are 54 bytes, yet 24 cells, and get 56 blanks. `glyphs` must not exceed 80, or
// the cast turns a negative count into a huge one.
std::string pad80(const std::string& utf8_text, int glyphs) {
  return utf8_text + std::string(static_cast<size_t>(80 - glyphs), ' ');
}

TEST(Batch, TheMenuScreenCellForCell) {
  Scratch s;
  s.write("menu.keys", "<Space><Snap>qy");
  ASSERT_EQ(run_vorn(s, "--batch --play menu.keys --screen-log menu.log"), 0);
  std::vector<std::string> log = lines_of(s.read("menu.log"));
  ASSERT_GE(log.size(), 26u);
  EXPECT_EQ(log[0], "--- screen 1 cursor 23,76 hidden");
  const std::string rule = std::string(79, '-') + " ";
  const std::string dl = "\xE2\x95\x90";  // ═
  std::string top = "\xE2\x95\x94", bottom = "\xE2\x95\x9A";
  // Thirteen is the inner width of the box, the length of "Parameters   ".
  for (int i = 0; i < 13; ++i) top += dl, bottom += dl;
  top += "\xE2\x95\x97";
  bottom += "\xE2\x95\x9D";
  const std::string v = "\xE2\x95\x91";  // ║
  std::vector<std::string> expected = {
      pad80("         /                        VORN MENU   ", 46),
      pad80("You must select or create a file to continue.", 45),
      rule,
      pad80("Create   Select   Quit", 22),
      pad80("         " + top, 24),
      pad80("         " + v + "File         " + v, 24),
      pad80("         " + v + "Parameters   " + v, 24),
      pad80("         " + bottom, 24),
  };
  // Rows 0 to 7 are listed above; 15 blank rows, the rule and the help line bring the total to 25.
  for (int r = 8; r < 23; ++r) expected.push_back(std::string(80, ' '));
  expected.push_back(rule);
  expected.push_back(
      pad80("Select a drive and path, and a file to be loaded as the active one", 66));
  for (int r = 0; r < 25; ++r)
    EXPECT_EQ(log[static_cast<size_t>(r + 1)], expected[static_cast<size_t>(r)]) << "row " << r;
}

TEST(Batch, AttributesFollowEachScreen) {
  Scratch s;
  s.write("k", "<Space><Snap>qy");
  ASSERT_EQ(run_vorn(s, "--batch --play k --screen-log log --screen-attrs"), 0);
  std::vector<std::string> log = lines_of(s.read("log"));
  ASSERT_GE(log.size(), 51u);
  // Row 0: the title is reversed (70) at columns 31-45; row 3: "Select" is highlighted.
  EXPECT_EQ(log[26].size(), 160u);
  // An attribute is two hex digits per cell, so column c starts at 2 * c: column 30, just before
  // the title, is at 60. Attribute row r is log[26 + r].
  EXPECT_EQ(log[26].substr(60, 2), "07");
  std::string reversed;
  for (int i = 0; i < 15; ++i) reversed += "70";
  EXPECT_EQ(log[26].substr(62, 30), reversed);
  EXPECT_EQ(log[29].substr(18, 12), "707070707070");
}

// The script has neither <Snap> nor the closing "qy", so the single screen in the log is the one
// written when the keys ran out. Row 3 is log[4], with "Quit" at column 18.
TEST(Batch, RunningOutOfKeysStopsWithStatus3AndLogsTheLastScreen) {
  Scratch s;
  s.write("k", "<Space><Right>");
  ASSERT_EQ(run_vorn(s, "--batch --play k --screen-log log"), 3);
  std::vector<std::string> log = lines_of(s.read("log"));
  ASSERT_EQ(log.size(), 26u);
  EXPECT_EQ(log[4].substr(18, 4), "Quit");
}

TEST(Batch, AStartUpFailureStillLogsTheFinalScreen) {
  Scratch s;
  s.write("k", "<Snap><Space>");
  ASSERT_EQ(run_vorn(s, "-x550000 --batch --play k --screen-log log"), 1);
  std::vector<std::string> log = lines_of(s.read("log"));
  ASSERT_EQ(log.size(), 52u);  // the snapped message, then the screen the program left
  EXPECT_EQ(log[25].substr(0, 36), "Insufficient RAM.   Press space bar.");
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(log[26].rfind("--- screen 2 ", 0), 0u);
}

TEST(Batch, UnknownKeyNamesStopBeforeTheStart) {
  Scratch s;
  s.write("k", "<Space>\n<Snapp>");
  std::string err;
  EXPECT_EQ(run_vorn(s, "--batch --play k", &err), 2);
  EXPECT_EQ(err, "vorn: key script line 2: unknown key <Snapp>\n");
}

TEST(Batch, HelpAndVersion) {
  Scratch s;
  EXPECT_EQ(run_vorn(s, "--help"), 0);
  EXPECT_NE(s.read("out.txt").find("--play FILE"), std::string::npos);
  EXPECT_EQ(run_vorn(s, "--version"), 0);
  EXPECT_EQ(s.read("out.txt").rfind("vorn ", 0), 0u);
}

// The mounted paths are relative to the scratch directory, where run_vorn changes to before it
// starts the program.
TEST(Batch, DriveMountsComeFromTheCommandLine) {
  Scratch s;
  fs::create_directory(s.dir + "/d");
  s.write("k", "<Space>qy");
  EXPECT_EQ(run_vorn(s, "--batch --play k --drive D=d"), 0);
  std::string err;
  EXPECT_EQ(run_vorn(s, "--batch --play k --drive D=missing", &err), 2);
  EXPECT_NE(err.find("missing"), std::string::npos);
}

// A file with a password, made by one batch run; later runs pick it through Select, File and
// must give the password before the menu offers the file.
TEST(Batch, SelectingAFileAsksItsPassword) {
  Scratch s;
  s.write("make.keys",
          "<Space>/cf<Ret>SECRET<Ret>nn<Down><F7>NAME<Ret>a<Right><F8>8<Ret><Ret>"
          "<F10><Ret>1<Ret>8<Ret>y<Ret>Pw1<Ret>Pw1<Ret>qy");
  ASSERT_EQ(run_vorn(s, "--batch --play make.keys"), 0);
  ASSERT_TRUE(fs::exists(s.dir + "/SECRET.FIL"));

  // Select is where the menu opens; Ret on File, Ret on the path, Ret on the one name.
  s.write("right.keys", "<Space><Ret><Ret><Ret><Snap>Pw1<Ret><Snap>qy");
  ASSERT_EQ(run_vorn(s, "--batch --play right.keys --screen-log right.log"), 0);
  std::vector<std::string> log = lines_of(s.read("right.log"));
  // Two snaps give 52 lines: log[22] is row 21 of the first screen, taken at the prompt, and
  // log[28] is row 1 of the second, after the password.
  ASSERT_GE(log.size(), 52u);
  EXPECT_NE(log[22].find("Enter password: "), std::string::npos);
  EXPECT_EQ(log[22].find("Pw1"), std::string::npos);
  EXPECT_EQ(log[28].substr(0, 26), "Records (File/Index): 0/0.");

  // "pw1" differs from the real password only in case and must still be refused, leaving the menu
  // without an active file.
  s.write("wrong.keys", "<Space><Ret><Ret><Ret>pw1<Ret>x<Ret><Ret><Snap>qy");
  ASSERT_EQ(run_vorn(s, "--batch --play wrong.keys --screen-log wrong.log"), 0);
  log = lines_of(s.read("wrong.log"));
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(log[2].substr(0, 45), "You must select or create a file to continue.");
  EXPECT_EQ(log[4].substr(0, 22), "Create   Select   Quit");
}

TEST(Demo, TheDemoScriptMakesAFileWithFiftyRecordsAndItsIndex) {
  Scratch s;
  std::string cmd = "sh '" VORN_SOURCE_DIR "/examples/make-demo.sh' '" VORN_BINARY "' '" + s.dir +
                    "/data' >/dev/null 2>&1";
  // system returns a raw wait status; 0 means that the shell exited normally with status 0.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  for (const char* name : {"INVENT.FIL", "INVENT.SCN", "INVENT.NDX", "INVENT.OV1"}) {
    EXPECT_TRUE(fs::exists(s.dir + "/data/" + name)) << name;
  }
  // The demo files are copied to the top of a second directory, since run_vorn starts the program
  // there and -fINVENT names the file without a path.
  Scratch run;
  fs::copy(s.dir + "/data", run.dir, fs::copy_options::recursive);
  run.write("k", "<Snap>qy");
  ASSERT_EQ(run_vorn(run, "-fINVENT --batch --play k --screen-log log"), 0);
  std::vector<std::string> log = lines_of(run.read("log"));
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[2].substr(0, 28), "Records (File/Index): 50/50.");
}

}  // namespace
