// One writer per file: while a file is active its session holds an advisory lock on the
// record file, and another session that asks for the same file is told it is in use.
#pragma once

#include <string>

namespace vorn {

struct Session;

// The message a second session sees (on the bottom line, then the press-space wait).
constexpr const char* FILE_IN_USE = "File is in use by another session. ";

// Takes the lock of the file at record_file_path for this session, keeping one it already
// holds on that file and dropping one on another file. 1 when it is held (or the file system
// has no locks); 0 after the user was told the file is in use.
int lock_record_file(Session& s);
// Lets go of the lock: the file is no longer active.
void release_file_lock(Session& s);
// The file at `path` is held by another session (checked without waiting, never taken).
bool locked_elsewhere(Session& s, const std::string& path);
// Tells the user that the file is in use by another session.
void show_file_in_use(Session& s);

}  // namespace vorn
