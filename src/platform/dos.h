// The DOS services of the machine: drives mounted on host directories, DOS paths and names,
// file handles, the directory search, and a fault plan that lets tests make the disk fail.
// Dos owns every host file it opens; all of them are closed when it goes away.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorn {

class BackgroundFlush;

// For tests: make the machine misbehave on purpose.
struct FaultPlan {
  long write_budget = -1;    // bytes that may still be written, then short writes; -1: no limit
  bool fail_reads = false;   // reads fail as an I/O error (critical error, then the call fails)
  bool fail_writes = false;  // writes fail as an I/O error
  bool read_only = false;    // create, open for writing, write, rename, delete fail as on a
                             // read-only file system (critical error "disk")
  bool fail_syncs = false;   // flushing a file to the disk fails as an I/O error
  bool fail_later_syncs = false;  // a flush started by sync_data_later fails as an I/O error
                                  // once it has run, as a disk that fails meanwhile would
  bool fail_renames = false;      // renames (a replacement's too) fail as an I/O error
  bool fail_links = false;        // hard links fail as on a file system without them (no error)

  // Every call that changes the disk (a write, create, flush, rename, remove, link, or a
  // replacement's creation or commit) is a write point, counted in `write_points` from 1. At the
  // point numbered `fail_at` that call fails as an I/O error; at `halt_at` the machine stops before
  // the call does anything: Dos::halted runs (tests throw PowerOff from it). -1: never.
  long write_points = 0;
  long fail_at = -1;
  long halt_at = -1;
};

// How a lock on a file was had.
enum class LockResult {
  Held,         // the lock is held through the handle returned
  Busy,         // another session holds it
  Unavailable,  // the file cannot be opened or the file system has no locks
};

class Dos {
 public:
  Dos();
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  // Installed by the console; called before a call fails on an I/O error or a read-only file
  // system (`device` is false for the disk).
  std::function<void(bool device)> critical_error;
  FaultPlan faults;
  // Called at the fault plan's halt point; when empty the process is killed there, as a
  // power cut would stop it.
  std::function<void()> halted;
  // Set for a session that only looks at files: every call that would change the disk fails,
  // quietly (no critical error), so that nothing is ever written.
  bool writes_refused = false;
  // How long a flush asked for in the background waits, unless someone waits for it, so that
  // runs of records written faster than the disk flushes are flushed together.
  std::chrono::microseconds flush_gather{2000};

  // Mounts `host_dir` as `drive` ('A'-'Z' or 'a'-'z'), its current directory the root. False
  // when the directory does not exist.
  bool mount(char drive, const std::string& host_dir);
  bool is_mounted(char drive) const;
  std::string host_root(char drive) const;  // "" when not mounted

  char current_drive() const;          // 'A'-'Z'
  bool set_current_drive(char drive);  // false when not mounted
  // A drive's current directory as DOS shows it: "\" or "\SALES\1990" (the names as stored on
  // the host). 0: the current drive. "" when the drive is not mounted.
  std::string current_dir(char drive = 0) const;
  // DOS chdir: changes the current directory of the path's drive; false when missing.
  bool change_dir(const std::string& dos_path);

  // A DOS path to a host path: optional "X:", names separated by '\' or '/', a leading
  // separator for the root, "." and ".." inside the drive, never above its root. Existing
  // names are matched without regard to case (exact first, then upper case, then any). With
  // `for_create` a missing last name is given in upper case.
  std::optional<std::string> host_path(const std::string& dos_path, bool for_create = false) const;

  // Files, as DOS handles (>= 0, or -1 on failure). Open mode: 0 read, 1 write, 2 read/write.
  int open(const std::string& dos_path, int mode);
  int create(const std::string& dos_path);        // create or truncate; new names in upper case
  int read(int handle, void* buf, int n);         // bytes read, -1 on error
  int write(int handle, const void* buf, int n);  // bytes written (short on a full disk), -1
  // Positioned I/O (pread, pwrite): n bytes at `offset`, the handle's position left alone; the
  // same results and the same fault plan as read and write.
  int read_at(int handle, void* buf, int n, long offset);
  int write_at(int handle, const void* buf, int n, long offset);
  // read_at when the bytes can be copied from the file's map: true when they were (all n of
  // them), false, with nothing told, when read_at has to be asked.
  bool read_mapped(int handle, void* buf, int n, long offset);
  // Whether the first `size` bytes of the handle's file are read and written through a map of
  // it (a held file that could be mapped), so that a read costs no system call.
  bool maps_whole(int handle, long size);
  // A hint that [offset, offset + n) of a mapped file is read soon: its memory is fetched
  // meanwhile. Nothing happens for a file that is not mapped there.
  void prefetch(int handle, long offset, long n);
  long seek(int handle, long offset, int whence);  // whence 0/1/2 as SEEK_SET/CUR/END
  bool close(int handle);
  // Fails when `to` exists already or lies on another drive, as DOS does.
  bool rename(const std::string& from, const std::string& to);
  bool remove(const std::string& dos_path);
  bool exists(const std::string& dos_path) const;  // a file or directory of that name
  // The size of a file in bytes; -1 when there is no such file.
  long file_size(const std::string& dos_path) const;

  // Durability, beyond what DOS offered. sync flushes a file's bytes to the disk (fsync);
  // sync_data its bytes and what is needed to read them back (fdatasync); sync_file does
  // that for a file by name, whichever handle wrote it.
  bool sync(int handle);
  bool sync_data(int handle);
  // With `beside`, the flushes going on in the background are not waited for first: they go
  // on beside this one, and a failure of theirs is told by the next finish_syncs.
  bool sync_file(const std::string& dos_path, bool beside = false);
  // sync_data that goes on in the background while the program does other work: it returns
  // at once (false, told, when the flush cannot be asked for, or when one asked for before has
  // failed since). Flushes run one at a time; one asked for while another of the same file
  // waits to start is covered by it. finish_syncs waits until all are made and tells the first
  // failure (false). Every other flush, and the Dos going away, waits for them first.
  // With `at_once`, the flush starts without gathering (it is to be waited for soon).
  bool sync_data_later(int handle, bool at_once = false);
  bool finish_syncs();
  // Renames `from` over `to` in one step, replacing a file of that name (same drive), and
  // flushes the directory, so that after a crash `to` names either the old or the new file.
  bool replace(const std::string& from, const std::string& to);
  // A second name for a file (a hard link); fails when `to` exists or the drive cannot link.
  bool link(const std::string& from, const std::string& to);

  // Whole-file rewrites: the new contents go to a hidden temporary file beside `dos_path`
  // (never listed by find_files), and commit_replacement flushes it and renames it over
  // `dos_path`; a failure at any step, or abandon_replacement, removes the temporary file and
  // leaves `dos_path` as it was. The handle is an ordinary one until it is committed or
  // abandoned; closing it otherwise abandons it.
  int create_replacement(const std::string& dos_path);
  bool commit_replacement(int handle);
  void abandon_replacement(int handle);

  // One writer per file between sessions: an advisory lock (flock) on the file, exclusive or
  // shared, held through the returned handle until it is closed; never waits.
  LockResult lock(const std::string& dos_path, bool exclusive, int* handle);
  // The handle is open on the file `dos_path` names (the same file, whatever the name).
  bool same_file(int handle, const std::string& dos_path) const;

  // Handles held open by name, so that the files a session works on all the time are opened
  // once: the held handle of `dos_path` (opened for reading and writing with `for_writing`,
  // else for reading; a held read handle is replaced by a read/write one when writing is
  // asked), or -1 as open fails. A held handle is never closed by its users: it goes when it
  // is released, or when its name is renamed, replaced or removed through this Dos.
  int held(const std::string& dos_path, bool for_writing);
  // The held handle of `dos_path`, -1 when none is held; nothing is opened.
  int held_now(const std::string& dos_path) const;
  void release_held(const std::string& dos_path);
  void release_all_held();
  int held_count() const { return static_cast<int>(held_.size()); }
  // Forgets the host names resolved so far (each directory's names are looked up once and
  // kept until this Dos creates, renames or removes a name there): for after another program
  // may have changed the directories.
  void forget_names();

  // Directory search: the names (as stored on the host) of the regular files that are valid
  // DOS 8.3 names and match the pattern's last part ('?' and '*' as DOS reads them, without
  // regard to case), in ascending order.
  std::vector<std::string> find_files(const std::string& dos_pattern) const;

 private:
  struct Drive {
    std::string root;              // absolute host directory; "" when not mounted
    std::vector<std::string> cwd;  // host names from the root down
  };
  struct Resolved {
    int drive = 0;                   // 0 = A
    std::vector<std::string> names;  // host names from the root down
    std::string host;                // the host path
  };

  std::optional<Resolved> resolve(const std::string& dos_path, bool for_create) const;
  // match_name through the cache of resolved names.
  std::optional<std::string> cached_match(const std::string& dir, const std::string& name) const;
  // A name in host directory of `host` was made, renamed or removed: its held handle goes and
  // the names resolved in that directory are looked up again.
  void name_changed(const std::string& host);
  int add_handle(int fd);
  int fd_of(int handle) const;
  // Reports an I/O error or a read-only file system through the critical-error handler.
  void disk_error(int err);
  // The fault plan's read-only rule: true (after the critical error) when it applies.
  bool read_only_fault();
  // A call that would change the disk: false when it must fail (refused writes, the read-only
  // rule or the fault plan's failure point, each told as it should be); halts at the halt
  // point.
  bool may_change_disk(bool read_only_applies = true);
  // Removes the temporary files of replacements in `dir` that a killed session left behind.
  void remove_stale_temporaries(const std::string& dir);

  struct Replacement {
    int handle;
    std::string temp_host;
    std::string final_host;
  };
  // fsync, or fdatasync with `data_only`, of a handle, with the fault plan's rules.
  bool flush(int handle, bool data_only, bool beside = false);
  // Flushes the directory a host file lies in, so that a rename in it is on the disk.
  bool sync_parent(const std::string& host);
  Replacement* replacement(int handle);

  std::array<Drive, 26> drives_{};
  std::vector<Replacement> replacements_;
  std::unique_ptr<BackgroundFlush> later_;  // made when first needed
  unsigned serial_ = 0;                     // numbers the temporary files of replacements
  int current_ = 2;                         // C:
  std::vector<int> fds_;  // host descriptor by handle - kFirstHandle; -1 for a free slot
  std::vector<unsigned long> opened_;  // beside fds_: which opening of a file the handle is
  unsigned long open_serial_ = 0;

  // A held file's bytes mapped into memory, so that its positioned reads are copies instead of
  // system calls (the file's pages are the system's cache either way, and they hold what
  // every write has put in the file). Mapped lazily, as far as the file reaches, and again
  // when it has grown; dropped when the handle closes. An overwrite of bytes the file has goes
  // through the map when the file is open for writing; an append, and any write the map
  // cannot take, goes to the file itself.
  struct Mapping {
    bool wanted = false;  // a held handle: mapped when first used
    uint8_t* addr = nullptr;
    size_t len = 0;   // the address range kept for the file, beyond its end for it to grow
    size_t size = 0;  // the file's size as this Dos knows it: only that much is used
    bool size_known = false;
    bool writable = false;  // mapped for writing too, for write_through_map
    bool written = false;   // written through since the file was last dated
    int probe = -1;         // the file opened again, read-only, to ask where it ends
  };
  std::vector<Mapping> maps_;  // by handle - kFirstHandle, beside fds_
  // Where [offset, offset + n) of the handle's file lies in its map, or null when the map
  // does not reach it (or cannot be made).
  const uint8_t* mapped(int handle, long offset, long n);
  void drop_mapping(int handle);
  // Writes [offset, offset + n) of the file through its map when the map is writable, the
  // file already has those bytes and the bytes that change lie in one word (made by one
  // store, so that a kill leaves the write whole, as it does a write to the file within a
  // page); false when the write is for the file itself to make.
  bool write_through_map(int handle, const void* buf, int n, long offset);
  // Dates the file now when it was written through its map since it was last dated.
  void touch_written(int handle);
  // The map dropped for good (the file was cut short under it): the file is read and written
  // as the file itself from then on.
  void give_up_mapping(int handle);
  // The file's size is asked again before the map is next used.
  void forget_size(int handle);
  // A write through the file reached `end`: the map may use the file that far.
  void note_written(int handle, long end);

  struct Held {
    std::string host;
    int handle;
    bool writable;
  };
  std::vector<Held> held_;
  // The names last asked of held() and their handles, until a handle closes or what a name
  // means may change (a drive mounted, the current drive or directory changed, names
  // forgotten). A few, as a task goes from the record file to the index and back.
  struct HeldMemo {
    std::string dos_path;
    int handle = -1;
    bool writable = false;
  };
  std::array<HeldMemo, 4> held_memo_;
  size_t held_memo_next_ = 0;
  void forget_held_memo() { held_memo_.fill(HeldMemo{}); }
  int hold(const std::string& dos_path, bool for_writing);
  // Resolved names: host directory and DOS name (NUL between) to the host name found there.
  mutable std::unordered_map<std::string, std::string> names_;
};

// A whole-file rewrite in progress: abandoned (the old file left alone) unless committed.
class DosReplacement {
 public:
  DosReplacement(Dos& dos, const std::string& dos_path)
      : dos_(&dos), handle_(dos.create_replacement(dos_path)) {}
  ~DosReplacement() {
    if (handle_ >= 0) dos_->abandon_replacement(handle_);
  }
  DosReplacement(const DosReplacement&) = delete;
  DosReplacement& operator=(const DosReplacement&) = delete;

  int get() const { return handle_; }
  bool ok() const { return handle_ >= 0; }
  // Flushes the new file and puts it in place of the old; false (old file kept) on failure.
  bool commit() {
    int h = handle_;
    handle_ = -1;
    return h >= 0 && dos_->commit_replacement(h);
  }

 private:
  Dos* dos_;
  int handle_;
};

// Owns a DOS handle: closes it on destruction.
class DosFile {
 public:
  DosFile(Dos& dos, int handle) : dos_(&dos), handle_(handle) {}
  ~DosFile() { reset(); }
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  DosFile(DosFile&& other) noexcept : dos_(other.dos_), handle_(other.release()) {}
  DosFile& operator=(DosFile&& other) noexcept;

  int get() const { return handle_; }
  bool ok() const { return handle_ >= 0; }
  // Gives up ownership; the caller closes the handle.
  int release();
  // Closes the handle now; true when there was none or it closed cleanly.
  bool reset();

 private:
  Dos* dos_;
  int handle_;
};

// Mounts the drives of a session: `startup_host_dir` as C: (the current drive, current
// directory "\"), then the entries of `env_drives` ("C=/srv/ledger;D=/media/usb"), then the
// `overrides` ("X=DIR" each), which win. False, with a message in *error, for a malformed entry
// or a directory that does not exist.
bool configure_drives(Dos& dos, const std::string& startup_host_dir, const std::string& env_drives,
                      const std::vector<std::string>& overrides, std::string* error);

}  // namespace vorn
