// A signal during Add, in-process: the task ends as Esc ends it, the end-of-task saves are
// made, and the program ends with 128 + the signal, its index current and exact.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "frame/check.h"
#include "frame/program.h"
#include "harness/harness.h"
#include "platform/key_script.h"
#include "platform/script_terminal.h"
#include "platform/signals.h"
#include "stored_files.h"

namespace vorn {
namespace {

using testing::ScriptedSession;
using testing::text_at;

// Closing the stream brings text and size up to date, so it comes before the copy. The buffer
// belongs to the caller, and is freed after the string has its own copy.
std::string check_output(const std::string& dir) {
  LaunchOptions options;
  options.startup_host_dir = dir;
  char* text = nullptr;
  size_t size = 0;
  std::FILE* mem = open_memstream(&text, &size);
  check_command(options, "SALES", mem, mem);
  std::fclose(mem);
  std::string out(text, size);
  free(text);
  return out;
}

TEST(SignalEnd, ASignalDuringAddEndsTheTaskAndSavesTheIndex) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    ScriptedSession session;
    testing::write_data_file(session.dir(), "SALES", 2);
    // This first run builds the index SALES, so the later Add has an index to keep current.
    session.run("/ciSALES<Ret><Ret>1<Ret>10<Ret>yqy", {"-fSALES"});

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // With O_NONBLOCK a read from the empty pipe returns at once, so looking for a signal cannot
    // hang the test.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::string error;
    ScriptTerminal script(*parse_key_script("/anAAAA<F10>BBBB<F10>CCDDDD<F10><F10>qy", &error),
                          nullptr);
    SignalTerminal terminal(script, fds[0]);
    int waits_on_third = 0;
    script.on_wait = [&](const Screen& screen) {
      // Two letters typed into the third record: the signal comes.
      if (text_at(screen, 0, 50, 7) == "[    5]" && ++waits_on_third == 3) {
        signalfd_siginfo info{};
        info.ssi_signo = static_cast<uint32_t>(sig);
        ASSERT_EQ(write(fds[1], &info, sizeof info), static_cast<ssize_t>(sizeof info));
      }
    };
    LaunchOptions options;
    options.dos_args = {"-fSALES"};
    options.startup_host_dir = session.dir().path();
    EXPECT_EQ(launch(terminal, options), 128 + sig);
    close(fds[0]);
    close(fds[1]);
    EXPECT_EQ(terminal.ending_signal(), sig);

    std::string out = check_output(session.dir().path());
    // Four records means 2 + AAAA + BBBB: the half-typed CC is not stored.
    EXPECT_EQ(out, "SALES: sound: 4 records (4 live, 0 deleted); index SALES exact, 4 keys\n")
        << sig;
    std::string f = session.dir().read("SALES.FIL");
    // Record n starts at byte n * 14 and its text two bytes later, so record 3 is read at 44 and
    // record 4 at 58.
    EXPECT_EQ(f.substr(3 * 14 + 2, 4), "AAAA");
    EXPECT_EQ(f.substr(4 * 14 + 2, 4), "BBBB");
  }
}

}  // namespace
}  // namespace vorn
