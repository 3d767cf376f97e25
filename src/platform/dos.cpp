// DOS files on host directories. A DOS path is resolved name by name below the drive's root
// directory, so ".." can never climb out of it, and no DOS path ever reaches a shell.
#include "platform/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace vorn {

namespace {

// A copy from a file's map fails, instead of ending the program, when the file has been cut
// short under the map by another program: the bus error it raises is turned back into the
// copy's failure.
thread_local sigjmp_buf* t_copy_guard = nullptr;
struct sigaction g_old_bus_action;
bool g_bus_handler_installed = false;

void on_bus_error(int sig, siginfo_t* info, void* context) {
  if (t_copy_guard != nullptr) siglongjmp(*t_copy_guard, 1);
  // Not a copy of ours: the old handling, which the faulting instruction meets again.
  sigaction(SIGBUS, &g_old_bus_action, nullptr);
  (void)sig;
  (void)info;
  (void)context;
}

void install_bus_handler() {
  if (g_bus_handler_installed) return;
  struct sigaction action {};
  action.sa_sigaction = on_bus_error;
  // Not blocked while it runs, so that the jump out leaves the mask as it was, and the copy
  // needs no call to save it.
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGBUS, &action, &g_old_bus_action) == 0) g_bus_handler_installed = true;
}

bool guarded_copy(void* dst, const void* src, size_t n) {
  sigjmp_buf env;
  if (sigsetjmp(env, 0) != 0) {
    t_copy_guard = nullptr;
    return false;
  }
  t_copy_guard = &env;
  std::memcpy(dst, src, n);
  t_copy_guard = nullptr;
  return true;
}

// How a write into a file's map went.
enum class MapStore { Made, ForTheFile, CutShort, BusError };

// Writes n bytes from `src` into the map at `at` only when a kill cannot leave them in part:
// the bytes that change must lie in one aligned word, which one store makes. A write to the
// file, within one page, is made whole or not at all; a copy into the map can be stopped
// between any two of its stores (an index's header left with its mark off and its key count
// old). Any other write is for the file itself to make. So is a write past the end of a file
// another program has cut short: there the page that holds the end takes the bytes without a
// word and the file never has them. Its own end is asked, once the write is known to be one
// for the map, through `probe`, a descriptor of the file whose position nobody else uses: an
// lseek is the cheapest call that knows it. Kept out of store_whole, whose jump back would
// leave the values it works with undefined.
[[gnu::noinline]] MapStore store_changed_word(uint8_t* at, const uint8_t* src, size_t n, int probe,
                                              off_t needed) {
  // The first byte that changes, looked for a word at a time; past the aligned word that
  // holds it nothing may change, which one comparison tells (and mostly at once, for a block
  // whose entries a change has moved).
  size_t first = 0;
  for (uint64_t a, b; first + 8 <= n; first += 8) {
    std::memcpy(&a, at + first, 8);
    std::memcpy(&b, src + first, 8);
    if (a != b) break;
  }
  while (first < n && at[first] == src[first]) ++first;
  size_t end = n;
  uintptr_t word_at = 0;
  if (first < n) {
    word_at = reinterpret_cast<uintptr_t>(at + first) & ~uintptr_t{7};
    end = std::min(n, static_cast<size_t>(word_at + 8 - reinterpret_cast<uintptr_t>(at)));
    if (end < n && std::memcmp(at + end, src + end, n - end) != 0) return MapStore::ForTheFile;
    while (at[end - 1] == src[end - 1]) --end;
  }
  // Also when nothing changes: past the end of a file cut short the map shows zeros, which
  // the file no longer has.
  if (::lseek(probe, 0, SEEK_END) < needed) return MapStore::CutShort;
  if (first == n) return MapStore::Made;
  // The word's other bytes are kept as they are, whoever else writes them meanwhile.
  auto* word = reinterpret_cast<uint64_t*>(word_at);
  const size_t skip = reinterpret_cast<uintptr_t>(at + first) - word_at;
  uint64_t seen = __atomic_load_n(word, __ATOMIC_RELAXED);
  uint64_t wanted;
  do {
    wanted = seen;
    std::memcpy(reinterpret_cast<uint8_t*>(&wanted) + skip, src + first, end - first);
  } while (
      !__atomic_compare_exchange_n(word, &seen, wanted, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED));
  return MapStore::Made;
}

// store_changed_word, with a bus error turned into its result as in guarded_copy.
MapStore store_whole(uint8_t* at, const uint8_t* src, size_t n, int probe, off_t needed) {
  sigjmp_buf env;
  if (sigsetjmp(env, 0) != 0) {
    t_copy_guard = nullptr;
    return MapStore::BusError;
  }
  t_copy_guard = &env;
  const MapStore result = store_changed_word(at, src, n, probe, needed);
  t_copy_guard = nullptr;
  return result;
}

}  // namespace

namespace {

// DOS hands out 0-4 for its standard devices; file handles start after them.
constexpr int kFirstHandle = 5;

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upper(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = upper(c);
  return out;
}

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

int drive_index(char drive) {
  char d = upper(drive);
  return (d >= 'A' && d <= 'Z') ? d - 'A' : -1;
}

std::string join(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool entry_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

// The names in a host directory, without "." and "..".
std::vector<std::string> list_dir(const std::string& dir) {
  std::vector<std::string> names;
  DirPtr d(::opendir(dir.c_str()));
  if (!d) return names;
  while (dirent* e = ::readdir(d.get())) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  return names;
}

// The host name that a DOS name stands for in `dir`: the name itself, else its upper-case
// form, else the first (in byte order) that equals it without regard to case.
std::optional<std::string> match_name(const std::string& dir, const std::string& name) {
  if (entry_exists(join(dir, name))) return name;
  std::string up = upper(name);
  if (up != name && entry_exists(join(dir, up))) return up;
  std::optional<std::string> best;
  for (const std::string& candidate : list_dir(dir)) {
    if (upper(candidate) == up && (!best || candidate < *best)) best = candidate;
  }
  return best;
}

// Characters DOS allows in a file name besides letters and digits.
bool is_name_char(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  static constexpr char kSpecial[] = "!#$%&'()-@^_`{}~";
  return std::find(std::begin(kSpecial), std::end(kSpecial) - 1, c) != std::end(kSpecial) - 1;
}

// A name DOS could store: 1-8 name characters, optionally a '.' and 1-3 more.
bool valid_83(const std::string& name) {
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string::npos && ext.empty()) return false;
  return std::all_of(base.begin(), base.end(), is_name_char) &&
         std::all_of(ext.begin(), ext.end(), is_name_char);
}

// A name or pattern as DOS compares them: an 8-character name and a 3-character extension,
// padded with blanks, upper case. In a pattern '*' fills the rest of its field with '?'.
std::string dos_fields(const std::string& name) {
  size_t dot = name.find('.');
  std::string parts[2] = {name.substr(0, dot),
                          dot == std::string::npos ? "" : name.substr(dot + 1)};
  const size_t widths[2] = {8, 3};
  std::string out;
  for (int i = 0; i < 2; ++i) {
    std::string field;
    for (char c : parts[i]) {
      if (field.size() == widths[i]) break;
      if (c == '*') {
        field.resize(widths[i], '?');
        break;
      }
      field += upper(c);
    }
    field.resize(widths[i], ' ');
    out += field;
  }
  return out;
}

// DOS matching: every '?' of the pattern takes any character, a blank of padding included, so
// "????????.FIL" finds AB.FIL and "*" finds only names without an extension.
bool dos_match(const std::string& pattern_fields, const std::string& name) {
  std::string fields = dos_fields(name);
  for (size_t i = 0; i < fields.size(); ++i) {
    if (pattern_fields[i] != '?' && pattern_fields[i] != fields[i]) return false;
  }
  return true;
}

// Writes n bytes at `offset`, or at the descriptor's position when `offset` is -1; the bytes
// written, with *err the error that stopped it short (ENOSPC for a write of nothing), else 0.
long write_all(int fd, const char* p, long n, long offset, int* err) {
  long done = 0;
  while (done < n) {
    const size_t left = static_cast<size_t>(n - done);
    ssize_t w =
        offset < 0 ? ::write(fd, p + done, left) : ::pwrite(fd, p + done, left, offset + done);
    if (w < 0) {
      if (errno == EINTR) continue;
      *err = errno;
      return done;
    }
    if (w == 0) {
      *err = ENOSPC;
      return done;
    }
    done += w;
  }
  *err = 0;
  return done;
}

// Reads up to n bytes at `offset`, or at the descriptor's position when `offset` is -1: the
// bytes read (fewer only at the end of the file), or -1 with errno set.
long read_all(int fd, char* p, long n, long offset) {
  long done = 0;
  while (done < n) {
    const size_t left = static_cast<size_t>(n - done);
    ssize_t r =
        offset < 0 ? ::read(fd, p + done, left) : ::pread(fd, p + done, left, offset + done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    done += r;
  }
  return done;
}

}  // namespace

Dos::Dos() = default;

Dos::~Dos() {
  later_.reset();  // a flush still running ends first
  for (const Replacement& r : replacements_) ::unlink(r.temp_host.c_str());
  for (size_t i = 0; i < fds_.size(); ++i) drop_mapping(static_cast<int>(i) + kFirstHandle);
  for (int fd : fds_) {
    if (fd >= 0) ::close(fd);
  }
}

bool Dos::mount(char drive, const std::string& host_dir) {
  int d = drive_index(drive);
  if (d < 0 || host_dir.empty() || host_dir.find('\0') != std::string::npos) return false;
  char buf[PATH_MAX];
  if (::realpath(host_dir.c_str(), buf) == nullptr || !is_directory(buf)) return false;
  drives_[static_cast<size_t>(d)] = Drive{buf, {}};
  forget_held_memo();
  return true;
}

bool Dos::is_mounted(char drive) const {
  int d = drive_index(drive);
  return d >= 0 && !drives_[static_cast<size_t>(d)].root.empty();
}

std::string Dos::host_root(char drive) const {
  int d = drive_index(drive);
  return d < 0 ? std::string() : drives_[static_cast<size_t>(d)].root;
}

char Dos::current_drive() const {
  return static_cast<char>('A' + current_);
}

bool Dos::set_current_drive(char drive) {
  if (!is_mounted(drive)) return false;
  current_ = drive_index(drive);
  forget_held_memo();
  return true;
}

std::string Dos::current_dir(char drive) const {
  int d = drive == 0 ? current_ : drive_index(drive);
  if (d < 0 || drives_[static_cast<size_t>(d)].root.empty()) return "";
  std::string out;
  for (const std::string& name : drives_[static_cast<size_t>(d)].cwd) out += "\\" + name;
  return out.empty() ? "\\" : out;
}

bool Dos::change_dir(const std::string& dos_path) {
  if (dos_path.empty()) return false;
  std::optional<Resolved> r = resolve(dos_path, false);
  if (!r || !is_directory(r->host)) return false;
  drives_[static_cast<size_t>(r->drive)].cwd = r->names;
  forget_held_memo();
  return true;
}

std::optional<Dos::Resolved> Dos::resolve(const std::string& dos_path, bool for_create) const {
  if (dos_path.find('\0') != std::string::npos) return std::nullopt;
  Resolved r;
  r.drive = current_;
  size_t pos = 0;
  if (dos_path.size() >= 2 && dos_path[1] == ':') {
    r.drive = drive_index(dos_path[0]);
    if (r.drive < 0) return std::nullopt;
    pos = 2;
  }
  const Drive& drive = drives_[static_cast<size_t>(r.drive)];
  if (drive.root.empty()) return std::nullopt;
  if (pos < dos_path.size() && is_separator(dos_path[pos])) {
    ++pos;
  } else {
    r.names = drive.cwd;
  }

  // Split into names; empty ones (doubled or trailing separators) are skipped.
  std::vector<std::string> parts;
  std::string part;
  for (; pos <= dos_path.size(); ++pos) {
    if (pos == dos_path.size() || is_separator(dos_path[pos])) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += dos_path[pos];
    }
  }

  // Walk from the root so that the host path always stays below it.
  std::string host = drive.root;
  for (const std::string& name : r.names) host = join(host, name);
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& name = parts[i];
    if (name == ".") continue;
    if (name == "..") {
      if (!r.names.empty()) r.names.pop_back();
      host = drive.root;
      for (const std::string& n : r.names) host = join(host, n);
      continue;
    }
    std::optional<std::string> found = cached_match(host, name);
    if (!found) {
      if (!for_create || i + 1 != parts.size() || !is_directory(host)) return std::nullopt;
      found = upper(name);
    }
    r.names.push_back(*found);
    host = join(host, *found);
  }
  r.host = host;
  return r;
}

std::optional<std::string> Dos::cached_match(const std::string& dir,
                                             const std::string& name) const {
  std::string key = dir;
  key += '\0';
  key += name;
  auto it = names_.find(key);
  if (it != names_.end()) return it->second;
  std::optional<std::string> found = match_name(dir, name);
  // Only names that exist are kept: a missing one may be made by anyone at any time.
  if (found) names_.emplace(std::move(key), *found);
  return found;
}

void Dos::forget_names() {
  names_.clear();
  forget_held_memo();
}

void Dos::name_changed(const std::string& host) {
  forget_names();
  for (size_t i = 0; i < held_.size(); ++i) {
    if (held_[i].host == host) {
      int handle = held_[i].handle;
      held_.erase(held_.begin() + static_cast<long>(i));
      close(handle);
      break;
    }
  }
}

int Dos::held(const std::string& dos_path, bool for_writing) {
  // The same name asked for again (a record read at a time): no need to resolve it again.
  HeldMemo* same = nullptr;
  for (HeldMemo& memo : held_memo_) {
    if (memo.handle < 0 || memo.dos_path != dos_path) continue;
    if (memo.writable || !for_writing) return memo.handle;
    same = &memo;
  }
  int handle = hold(dos_path, for_writing);
  if (handle >= 0) {
    const bool writable = std::any_of(held_.begin(), held_.end(), [&](const Held& h) {
      return h.handle == handle && h.writable;
    });
    if (same == nullptr) {
      same = &held_memo_[held_memo_next_];
      held_memo_next_ = (held_memo_next_ + 1) % held_memo_.size();
    }
    *same = HeldMemo{dos_path, handle, writable};
  }
  return handle;
}

int Dos::hold(const std::string& dos_path, bool for_writing) {
  std::optional<std::string> host = host_path(dos_path);
  if (!host) return -1;
  Held* kept = nullptr;
  for (Held& h : held_) {
    if (h.host == *host) kept = &h;
  }
  if (kept && (kept->writable || !for_writing)) return kept->handle;
  int handle = open(dos_path, for_writing ? 2 : 0);
  if (handle < 0) return -1;
  // A handle held for reading only gives way to the read/write one.
  if (kept) close(kept->handle);
  held_.push_back(Held{*host, handle, for_writing});
  maps_[static_cast<size_t>(handle - kFirstHandle)].wanted = true;
  return handle;
}

int Dos::held_now(const std::string& dos_path) const {
  if (held_.empty()) return -1;
  std::optional<std::string> host = host_path(dos_path);
  if (!host) return -1;
  for (const Held& h : held_) {
    if (h.host == *host) return h.handle;
  }
  return -1;
}

void Dos::release_held(const std::string& dos_path) {
  int handle = held_now(dos_path);
  if (handle >= 0) close(handle);
}

void Dos::release_all_held() {
  while (!held_.empty()) close(held_.back().handle);
}

std::optional<std::string> Dos::host_path(const std::string& dos_path, bool for_create) const {
  std::optional<Resolved> r = resolve(dos_path, for_create);
  if (!r) return std::nullopt;
  return r->host;
}

int Dos::add_handle(int fd) {
  maps_.resize(fds_.size());
  opened_.resize(fds_.size());
  for (size_t i = 0; i < fds_.size(); ++i) {
    if (fds_[i] < 0) {
      fds_[i] = fd;
      maps_[i] = Mapping{};
      opened_[i] = ++open_serial_;
      return static_cast<int>(i) + kFirstHandle;
    }
  }
  fds_.push_back(fd);
  maps_.emplace_back();
  opened_.push_back(++open_serial_);
  return static_cast<int>(fds_.size()) - 1 + kFirstHandle;
}

void Dos::give_up_mapping(int handle) {
  drop_mapping(handle);
  long i = static_cast<long>(handle) - kFirstHandle;
  if (i >= 0 && i < static_cast<long>(maps_.size())) maps_[static_cast<size_t>(i)].wanted = false;
}

void Dos::forget_size(int handle) {
  long i = static_cast<long>(handle) - kFirstHandle;
  if (i >= 0 && i < static_cast<long>(maps_.size()))
    maps_[static_cast<size_t>(i)].size_known = false;
}

void Dos::drop_mapping(int handle) {
  long i = static_cast<long>(handle) - kFirstHandle;
  if (i < 0 || i >= static_cast<long>(maps_.size())) return;
  touch_written(handle);
  Mapping& m = maps_[static_cast<size_t>(i)];
  if (m.addr != nullptr) ::munmap(m.addr, m.len);
  if (m.probe >= 0) ::close(m.probe);
  m = Mapping{};
}

const uint8_t* Dos::mapped(int handle, long offset, long n) {
  long i = static_cast<long>(handle) - kFirstHandle;
  if (i < 0 || i >= static_cast<long>(maps_.size())) return nullptr;
  Mapping& m = maps_[static_cast<size_t>(i)];
  if (!m.wanted || n <= 0) return nullptr;
  const int fd = fds_[static_cast<size_t>(i)];
  if (!m.size_known) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      m.wanted = false;
      return nullptr;
    }
    m.size = static_cast<size_t>(st.st_size);
    m.size_known = true;
  }
  const size_t end = static_cast<size_t>(offset) + static_cast<size_t>(n);
  // Beyond the end as known: the file itself says what is there.
  if (end > m.size) return nullptr;
  if (m.addr == nullptr || end > m.len) {
    // The range kept reaches well beyond the end, so that a file that grows by appends is
    // mapped again only now and then; only the part within the file is ever touched.
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    size_t len = std::max<size_t>(2 * m.size, size_t{1} << 20);
    len = (len + page - 1) / page * page;
    // A file open for writing is mapped for writing too, where the system allows it, so that
    // its overwrites can go through the map.
    const int flags = ::fcntl(fd, F_GETFL);
    bool writable = flags >= 0 && (flags & O_ACCMODE) == O_RDWR;
    void* addr = MAP_FAILED;
    if (writable) addr = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (addr == MAP_FAILED) {
      writable = false;
      addr = ::mmap(nullptr, len, PROT_READ, MAP_SHARED, fd, 0);
    }
    if (addr == MAP_FAILED) {
      // Files that cannot be mapped are read and written as before.
      m.wanted = false;
      return nullptr;
    }
    install_bus_handler();
    if (m.addr != nullptr) ::munmap(m.addr, m.len);
    m.addr = static_cast<uint8_t*>(addr);
    m.len = len;
    m.writable = writable;
    if (writable && m.probe < 0) {
      // The same file opened afresh, not a copy of the descriptor: a copy shares its position.
      const std::string self = "/proc/self/fd/" + std::to_string(fd);
      m.probe = ::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    }
  }
  return m.addr + offset;
}

bool Dos::write_through_map(int handle, const void* buf, int n, long offset) {
  long i = static_cast<long>(handle) - kFirstHandle;
  if (i < 0 || i >= static_cast<long>(maps_.size()) || n <= 0) return false;
  Mapping& m = maps_[static_cast<size_t>(i)];
  if (m.addr == nullptr || !m.writable || !m.size_known) return false;
  const size_t end = static_cast<size_t>(offset) + static_cast<size_t>(n);
  // Only bytes the file has: an append must grow the file, which only a write to it does.
  if (end > m.size || end > m.len || m.probe < 0) return false;
  const MapStore stored = store_whole(m.addr + offset, static_cast<const uint8_t*>(buf),
                                      static_cast<size_t>(n), m.probe, static_cast<off_t>(end));
  if (stored == MapStore::ForTheFile) return false;
  if (stored == MapStore::CutShort) {
    m.size_known = false;
    return false;
  }
  if (stored == MapStore::BusError) {
    // The file was cut short under the map, or the system could not find room for a page it
    // had not yet placed on the disk (a bus error either way): the write to the file itself
    // then does it, or tells why it cannot.
    give_up_mapping(handle);
    return false;
  }
  m.written = true;
  return true;
}

void Dos::touch_written(int handle) {
  long i = static_cast<long>(handle) - kFirstHandle;
  if (i < 0 || i >= static_cast<long>(maps_.size())) return;
  Mapping& m = maps_[static_cast<size_t>(i)];
  if (!m.written) return;
  m.written = false;
  // The system dates a write through a map only at the first one after each flush: the file
  // is dated now, so that whoever goes by its time (a backup) sees every change. A date that
  // cannot be set loses nothing.
  (void)::futimens(fds_[static_cast<size_t>(i)], nullptr);
}

bool Dos::maps_whole(int handle, long size) {
  return size > 0 && mapped(handle, 0, size) != nullptr;
}

void Dos::prefetch(int handle, long offset, long n) {
  const uint8_t* at = mapped(handle, offset, n);
  if (at == nullptr) return;
  // A prefetch never faults, even where the file has been cut short under the map.
  for (long i = 0; i < n; i += 64) __builtin_prefetch(at + i);
  __builtin_prefetch(at + n - 1);
}

void Dos::note_written(int handle, long end) {
  long i = static_cast<long>(handle) - kFirstHandle;
  if (i < 0 || i >= static_cast<long>(maps_.size())) return;
  Mapping& m = maps_[static_cast<size_t>(i)];
  if (m.size_known && end > static_cast<long>(m.size)) m.size = static_cast<size_t>(end);
}

int Dos::fd_of(int handle) const {
  long i = static_cast<long>(handle) - kFirstHandle;
  if (i < 0 || i >= static_cast<long>(fds_.size())) return -1;
  return fds_[static_cast<size_t>(i)];
}

void Dos::disk_error(int err) {
  if ((err == EIO || err == EROFS) && critical_error) critical_error(false);
}

bool Dos::read_only_fault() {
  if (!faults.read_only) return false;
  disk_error(EROFS);
  return true;
}

bool Dos::may_change_disk(bool read_only_applies) {
  if (writes_refused) return false;
  long point = ++faults.write_points;
  if (point == faults.halt_at) {
    if (halted) {
      halted();
    } else {
      ::kill(::getpid(), SIGKILL);
    }
  }
  if (read_only_applies && read_only_fault()) return false;
  if (point == faults.fail_at) {
    disk_error(EIO);
    return false;
  }
  return true;
}

int Dos::open(const std::string& dos_path, int mode) {
  static constexpr int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
  if (mode < 0 || mode > 2) return -1;
  std::optional<std::string> host = host_path(dos_path);
  if (!host) return -1;
  if (mode != 0 && (writes_refused || read_only_fault())) return -1;
  int fd = ::open(host->c_str(), kFlags[mode] | O_CLOEXEC | O_NOCTTY);
  if (fd < 0 && errno == ENOENT && !names_.empty()) {
    // The name kept for it may have been removed or renamed by another program.
    forget_names();
    host = host_path(dos_path);
    if (!host) return -1;
    fd = ::open(host->c_str(), kFlags[mode] | O_CLOEXEC | O_NOCTTY);
  }
  if (fd < 0) {
    disk_error(errno);
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return add_handle(fd);
}

int Dos::create(const std::string& dos_path) {
  std::optional<std::string> host = host_path(dos_path, true);
  if (!host || is_directory(*host)) return -1;
  if (!may_change_disk()) return -1;
  name_changed(*host);
  int fd = ::open(host->c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    disk_error(errno);
    return -1;
  }
  return add_handle(fd);
}

int Dos::read(int handle, void* buf, int n) {
  int fd = fd_of(handle);
  if (fd < 0 || n < 0 || (buf == nullptr && n > 0)) return -1;
  if (faults.fail_reads) {
    disk_error(EIO);
    return -1;
  }
  long done = read_all(fd, static_cast<char*>(buf), n, -1);
  if (done < 0) disk_error(errno);
  return static_cast<int>(done);
}

int Dos::write(int handle, const void* buf, int n) {
  int fd = fd_of(handle);
  if (fd < 0 || n < 0 || (buf == nullptr && n > 0)) return -1;
  if (faults.fail_writes) {
    disk_error(EIO);
    return -1;
  }
  if (!may_change_disk()) return -1;
  long allowed = n;
  if (faults.write_budget >= 0) allowed = std::min(allowed, faults.write_budget);
  int err = 0;
  long done = write_all(fd, static_cast<const char*>(buf), allowed, -1, &err);
  // Where a sequential write ends is the descriptor's business: the size is asked again.
  forget_size(handle);
  if (faults.write_budget >= 0) faults.write_budget -= done;
  // A full disk is a short write; any other failure fails the call.
  if (err != 0 && err != ENOSPC && err != EDQUOT && err != EFBIG) {
    disk_error(err);
    return -1;
  }
  return static_cast<int>(done);
}

int Dos::read_at(int handle, void* buf, int n, long offset) {
  int fd = fd_of(handle);
  if (fd < 0 || n < 0 || offset < 0 || (buf == nullptr && n > 0)) return -1;
  if (faults.fail_reads) {
    disk_error(EIO);
    return -1;
  }
  if (const uint8_t* at = mapped(handle, offset, n)) {
    if (guarded_copy(buf, at, static_cast<size_t>(n))) return n;
    // The file was cut short under the map: read from the file itself.
    give_up_mapping(handle);
  }
  long done = read_all(fd, static_cast<char*>(buf), n, offset);
  if (done < 0) disk_error(errno);
  return static_cast<int>(done);
}

bool Dos::read_mapped(int handle, void* buf, int n, long offset) {
  if (faults.fail_reads || n <= 0 || offset < 0 || buf == nullptr) return false;
  const uint8_t* at = mapped(handle, offset, n);
  return at != nullptr && guarded_copy(buf, at, static_cast<size_t>(n));
}

int Dos::write_at(int handle, const void* buf, int n, long offset) {
  int fd = fd_of(handle);
  if (fd < 0 || n < 0 || offset < 0 || (buf == nullptr && n > 0)) return -1;
  if (faults.fail_writes) {
    disk_error(EIO);
    return -1;
  }
  if (!may_change_disk()) return -1;
  long allowed = n;
  if (faults.write_budget >= 0) allowed = std::min(allowed, faults.write_budget);
  // An overwrite goes through the file's map when it has one and a kill cannot leave it in
  // part there, which spares a call to the system for each (the header written after every
  // record); the write to the file itself does the rest, and every write a fault plan limits.
  if (faults.write_budget < 0 && write_through_map(handle, buf, n, offset)) return n;
  int err = 0;
  long done = write_all(fd, static_cast<const char*>(buf), allowed, offset, &err);
  if (faults.write_budget >= 0) faults.write_budget -= done;
  if (done > 0) note_written(handle, offset + done);
  if (err != 0 && err != ENOSPC && err != EDQUOT && err != EFBIG) {
    disk_error(err);
    return -1;
  }
  return static_cast<int>(done);
}

long Dos::seek(int handle, long offset, int whence) {
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  int fd = fd_of(handle);
  if (fd < 0 || whence < 0 || whence > 2) return -1;
  off_t pos = ::lseek(fd, static_cast<off_t>(offset), kWhence[whence]);
  return pos < 0 ? -1 : static_cast<long>(pos);
}

bool Dos::close(int handle) {
  int fd = fd_of(handle);
  if (fd < 0) return false;
  if (replacement(handle) != nullptr) {
    // Closed without a commit: the old file stays.
    abandon_replacement(handle);
    return true;
  }
  for (size_t i = 0; i < held_.size(); ++i) {
    if (held_[i].handle == handle) {
      held_.erase(held_.begin() + static_cast<long>(i));
      break;
    }
  }
  for (HeldMemo& memo : held_memo_) {
    if (memo.handle == handle) memo = HeldMemo{};
  }
  drop_mapping(handle);
  fds_[static_cast<size_t>(handle - kFirstHandle)] = -1;
  if (::close(fd) != 0 && errno != EINTR) {
    disk_error(errno);
    return false;
  }
  return true;
}

bool Dos::rename(const std::string& from, const std::string& to) {
  std::optional<Resolved> src = resolve(from, false);
  std::optional<Resolved> dst = resolve(to, true);
  if (!src || !dst || src->drive != dst->drive || src->names.empty()) return false;
  if (src->host == dst->host) return true;
  if (entry_exists(dst->host)) return false;
  if (!may_change_disk()) return false;
  if (faults.fail_renames) {
    disk_error(EIO);
    return false;
  }
  name_changed(src->host);
  name_changed(dst->host);
  // Never replace a file that appeared in the meantime.
  if (::renameat2(AT_FDCWD, src->host.c_str(), AT_FDCWD, dst->host.c_str(), RENAME_NOREPLACE) ==
      0) {
    return true;
  }
  if (errno == EINVAL || errno == ENOSYS) {
    if (!entry_exists(dst->host) && ::rename(src->host.c_str(), dst->host.c_str()) == 0) {
      return true;
    }
  }
  disk_error(errno);
  return false;
}

bool Dos::remove(const std::string& dos_path) {
  std::optional<std::string> host = host_path(dos_path);
  if (!host || is_directory(*host)) return false;
  if (!may_change_disk()) return false;
  name_changed(*host);
  if (::unlink(host->c_str()) != 0) {
    disk_error(errno);
    return false;
  }
  return true;
}

namespace {

// Flushes a descriptor; a file system that cannot flush (EINVAL, EROFS) has nothing to lose.
bool flush_fd(int fd, bool data_only) {
  int r = data_only ? ::fdatasync(fd) : ::fsync(fd);
  return r == 0 || errno == EINVAL || errno == EROFS;
}

}  // namespace

// Flushes files on a thread of its own, one at a time, so that the program does not wait for
// the disk. The descriptors are duplicates that the thread closes, so the handles they came
// from may close meanwhile. A flush asked for while one of the same file waits to start is
// already covered by it: the bytes it is to flush are all written before it starts.
//
// A flush starts a moment (`gather`) after it is asked for, or at once when someone waits for
// it (or for the thread, to queue another file's). Runs of records that end faster than the
// disk flushes are then flushed together, as a database gathers its commits, instead of each
// journal commit slowing the writes of the next run; at typing speed every run still has a
// flush of its own.
class BackgroundFlush {
 public:
  BackgroundFlush() {
    // The thread takes no signal: they all go to the program's own thread, whose waits they
    // are meant to interrupt.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
      thread_ = std::thread([this] { run(); });
    } catch (...) {
      pthread_sigmask(SIG_SETMASK, &old, nullptr);
      throw;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  ~BackgroundFlush() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  BackgroundFlush(const BackgroundFlush&) = delete;
  BackgroundFlush& operator=(const BackgroundFlush&) = delete;

  // Asks for a flush of `fd` (a duplicate, now the thread's), a descriptor of the file opened
  // as number `file`, to start `gather` from now; with `fail`, it is made and then fails. Waits
  // only when a flush of another file waits to start.
  void start(unsigned long file, int fd, bool fail, std::chrono::microseconds gather) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (queued_fd_ >= 0 && queued_file_ != file) {
      Waiter hurry(*this);
      changed_.wait(lock, [&] { return queued_fd_ < 0 || queued_file_ == file; });
    }
    if (queued_fd_ >= 0) {
      // Covered by the one waiting to start, which starts no later than this one would.
      ::close(fd);
      queued_fail_ = queued_fail_ || fail;
      queued_until_ = std::min(queued_until_, std::chrono::steady_clock::now() + gather);
      lock.unlock();
      changed_.notify_all();
      return;
    }
    queued_file_ = file;
    queued_fd_ = fd;
    queued_fail_ = fail;
    queued_until_ = std::chrono::steady_clock::now() + gather;
    lock.unlock();
    changed_.notify_all();
  }
  // 0, or the error of the first flush that failed since the last call; waits only with
  // `settled`, until every flush asked for is made.
  int take_error(bool settled) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (settled) {
      Waiter hurry(*this);
      changed_.wait(lock, [this] { return !running_ && queued_fd_ < 0; });
    }
    int err = error_;
    error_ = 0;
    return err;
  }
  // Waits until every flush asked for is made: 0, or the first error since the last call.
  int wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    Waiter hurry(*this);
    changed_.wait(lock, [this] { return !running_ && queued_fd_ < 0; });
    int err = error_;
    error_ = 0;
    return err;
  }

 private:
  // Someone waiting, under the mutex: the queued flush starts at once.
  class Waiter {
   public:
    explicit Waiter(BackgroundFlush& flush) : flush_(flush) {
      if (flush_.waiters_++ == 0) flush_.changed_.notify_all();
    }
    ~Waiter() { --flush_.waiters_; }
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

   private:
    BackgroundFlush& flush_;
  };

  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return quit_ || queued_fd_ >= 0; });
      if (queued_fd_ < 0) return;
      // The time to start may come nearer meanwhile (a flush asked for at once joins this one).
      while (!quit_ && waiters_ == 0 && std::chrono::steady_clock::now() < queued_until_) {
        changed_.wait_until(lock, queued_until_);
      }
      const int fd = queued_fd_;
      const bool fail = queued_fail_;
      queued_fd_ = -1;
      running_ = true;
      lock.unlock();
      changed_.notify_all();
      int err = flush_fd(fd, true) ? 0 : errno;
      if (fail) err = EIO;
      ::close(fd);
      lock.lock();
      if (error_ == 0) error_ = err;
      running_ = false;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  unsigned long queued_file_ = 0;  // the flush waiting to start: its file, the descriptor
  int queued_fd_ = -1;
  bool queued_fail_ = false;
  std::chrono::steady_clock::time_point queued_until_;
  int waiters_ = 0;  // threads waiting for the queued flush
  bool running_ = false;
  int error_ = 0;
  bool quit_ = false;
  std::thread thread_;
};

bool Dos::sync_data_later(int handle, bool at_once) {
  // A flush that failed since the last one asked for is told now. Under a fault plan that
  // makes them fail, the flushes asked for before are waited for: the failure is then told
  // here, at the very next one, as a test expects it.
  if (later_) {
    if (int err = later_->take_error(faults.fail_later_syncs)) {
      disk_error(err);
      return false;
    }
  }
  int fd = fd_of(handle);
  if (fd < 0 || !may_change_disk(false)) return false;
  if (faults.fail_syncs) {
    disk_error(EIO);
    return false;
  }
  touch_written(handle);
  int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy >= 0 && !later_) {
    try {
      later_ = std::make_unique<BackgroundFlush>();
    } catch (const std::system_error&) {
      ::close(copy);  // no thread to be had (the process limit reached)
      copy = -1;
    }
  }
  if (copy < 0) {
    // Out of descriptors or threads: the flush is made here and now, after those running (a
    // failure of one of them is told by finish_syncs, once).
    if (!finish_syncs()) return false;
    if (flush_fd(fd, true)) return true;
    disk_error(errno);
    return false;
  }
  later_->start(opened_[static_cast<size_t>(handle - kFirstHandle)], copy, faults.fail_later_syncs,
                at_once ? std::chrono::microseconds(0) : flush_gather);
  return true;
}

bool Dos::finish_syncs() {
  if (!later_) return true;
  int err = later_->wait();
  if (err == 0) return true;
  disk_error(err);
  return false;
}

bool Dos::sync(int handle) {
  return flush(handle, false);
}

bool Dos::sync_data(int handle) {
  return flush(handle, true);
}

bool Dos::flush(int handle, bool data_only, bool beside) {
  if (!beside && !finish_syncs()) return false;
  int fd = fd_of(handle);
  if (fd < 0 || !may_change_disk(false)) return false;
  if (faults.fail_syncs) {
    disk_error(EIO);
    return false;
  }
  touch_written(handle);
  if (!flush_fd(fd, data_only)) {
    disk_error(errno);
    return false;
  }
  return true;
}

bool Dos::sync_file(const std::string& dos_path, bool beside) {
  // Any handle of a file flushes all of it: a held one saves an open.
  int kept = held_now(dos_path);
  if (kept >= 0) return flush(kept, true, beside);
  int handle = open(dos_path, 0);
  if (handle < 0) return false;
  bool ok = flush(handle, true, beside);
  close(handle);
  return ok;
}

bool Dos::sync_parent(const std::string& host) {
  size_t slash = host.rfind('/');
  std::string dir = slash == 0 ? "/" : host.substr(0, slash);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Some file systems cannot flush a directory; the rename is then as durable as they allow.
  bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  ::close(fd);
  return ok;
}

bool Dos::replace(const std::string& from, const std::string& to) {
  std::optional<Resolved> src = resolve(from, false);
  std::optional<Resolved> dst = resolve(to, true);
  if (!src || !dst || src->drive != dst->drive || src->names.empty()) return false;
  if (src->host == dst->host) return true;
  if (is_directory(dst->host)) return false;
  if (!may_change_disk()) return false;
  if (faults.fail_renames) {
    disk_error(EIO);
    return false;
  }
  name_changed(src->host);
  name_changed(dst->host);
  if (::rename(src->host.c_str(), dst->host.c_str()) != 0) {
    disk_error(errno);
    return false;
  }
  sync_parent(dst->host);
  return true;
}

bool Dos::link(const std::string& from, const std::string& to) {
  std::optional<Resolved> src = resolve(from, false);
  std::optional<Resolved> dst = resolve(to, true);
  if (!src || !dst || src->drive != dst->drive || src->names.empty()) return false;
  if (entry_exists(dst->host)) return false;
  if (!may_change_disk()) return false;
  if (faults.fail_links) return false;
  name_changed(dst->host);
  if (::link(src->host.c_str(), dst->host.c_str()) != 0) {
    // A file system without links is no disk error: the caller copies instead.
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EXDEV && errno != EMLINK) {
      disk_error(errno);
    }
    return false;
  }
  sync_parent(dst->host);
  return true;
}

Dos::Replacement* Dos::replacement(int handle) {
  for (Replacement& r : replacements_) {
    if (r.handle == handle) return &r;
  }
  return nullptr;
}

int Dos::create_replacement(const std::string& dos_path) {
  std::optional<std::string> host = host_path(dos_path, true);
  if (!host || is_directory(*host)) return -1;
  if (!may_change_disk()) return -1;
  size_t slash = host->rfind('/');
  std::string dir = host->substr(0, slash + 1);
  remove_stale_temporaries(dir);
  // A leading dot makes the name no DOS name, so no listing ever shows a half-written file.
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, ".vorn-%ld-%u.tmp", static_cast<long>(::getpid()), ++serial_);
    std::string temp = dir + name;
    int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      disk_error(errno);
      return -1;
    }
    int handle = add_handle(fd);
    replacements_.push_back(Replacement{handle, temp, *host});
    return handle;
  }
  return -1;
}

namespace {

// Removes a temporary file when it goes out of scope unless it was put in place, also when a
// report on the way stops the program.
class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  ~TempFile() {
    if (!placed_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }
  void placed() { placed_ = true; }

 private:
  std::string path_;
  bool placed_ = false;
};

}  // namespace

bool Dos::commit_replacement(int handle) {
  Replacement* r = replacement(handle);
  if (r == nullptr) return false;
  Replacement rep = *r;
  replacements_.erase(replacements_.begin() + (r - replacements_.data()));
  TempFile temp(rep.temp_host);
  bool ok = sync(handle);
  int fd = fd_of(handle);
  fds_[static_cast<size_t>(handle - kFirstHandle)] = -1;
  if (::close(fd) != 0 && errno != EINTR) {
    disk_error(errno);
    ok = false;
  }
  if (ok && !may_change_disk()) ok = false;
  if (ok && faults.fail_renames) {
    disk_error(EIO);
    ok = false;
  }
  if (ok) name_changed(rep.final_host);
  if (ok && ::rename(temp.path().c_str(), rep.final_host.c_str()) != 0) {
    disk_error(errno);
    ok = false;
  }
  if (!ok) return false;
  temp.placed();
  sync_parent(rep.final_host);
  return true;
}

void Dos::abandon_replacement(int handle) {
  Replacement* r = replacement(handle);
  if (r == nullptr) return;
  std::string temp = r->temp_host;
  replacements_.erase(replacements_.begin() + (r - replacements_.data()));
  int fd = fd_of(handle);
  if (fd >= 0) {
    fds_[static_cast<size_t>(handle - kFirstHandle)] = -1;
    ::close(fd);
  }
  ::unlink(temp.c_str());
}

void Dos::remove_stale_temporaries(const std::string& dir) {
  for (const std::string& name : list_dir(dir)) {
    long pid = 0;
    unsigned serial = 0;
    char tail[8] = {};
    if (std::sscanf(name.c_str(), ".vorn-%ld-%u.%4s", &pid, &serial, tail) != 3 ||
        std::string(tail) != "tmp" || pid <= 0) {
      continue;
    }
    // Only a session that no longer runs leaves its temporary files for good.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      ::unlink(join(dir, name).c_str());
    }
  }
}

bool Dos::exists(const std::string& dos_path) const {
  std::optional<std::string> host = host_path(dos_path);
  return host && entry_exists(*host);
}

long Dos::file_size(const std::string& dos_path) const {
  std::optional<std::string> host = host_path(dos_path);
  struct stat st;
  if (!host || ::stat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long>(st.st_size);
}

LockResult Dos::lock(const std::string& dos_path, bool exclusive, int* handle) {
  *handle = -1;
  std::optional<std::string> host = host_path(dos_path);
  if (!host) return LockResult::Unavailable;
  int fd = ::open(host->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return LockResult::Unavailable;
  if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? LockResult::Busy : LockResult::Unavailable;
  }
  *handle = add_handle(fd);
  return LockResult::Held;
}

bool Dos::same_file(int handle, const std::string& dos_path) const {
  int fd = fd_of(handle);
  std::optional<std::string> host = host_path(dos_path);
  struct stat a, b;
  if (fd < 0 || !host || ::fstat(fd, &a) != 0 || ::stat(host->c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::vector<std::string> Dos::find_files(const std::string& dos_pattern) const {
  std::vector<std::string> found;
  size_t start = (dos_pattern.size() >= 2 && dos_pattern[1] == ':') ? 2 : 0;
  size_t cut = start;
  for (size_t i = start; i < dos_pattern.size(); ++i) {
    if (is_separator(dos_pattern[i])) cut = i + 1;
  }
  std::string last = dos_pattern.substr(cut);
  if (last.empty()) return found;
  std::optional<Resolved> dir = resolve(dos_pattern.substr(0, cut), false);
  if (!dir) return found;
  std::string pattern = dos_fields(last);
  for (const std::string& name : list_dir(dir->host)) {
    if (valid_83(name) && dos_match(pattern, name) && is_regular(join(dir->host, name))) {
      found.push_back(name);
    }
  }
  std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
    std::string ua = upper(a), ub = upper(b);
    return ua != ub ? ua < ub : a < b;
  });
  return found;
}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    reset();
    dos_ = other.dos_;
    handle_ = other.release();
  }
  return *this;
}

int DosFile::release() {
  int h = handle_;
  handle_ = -1;
  return h;
}

bool DosFile::reset() {
  if (handle_ < 0) return true;
  bool ok = dos_->close(handle_);
  handle_ = -1;
  return ok;
}

namespace {

// One "X=DIR" entry; false with a message for a malformed one or a missing directory.
bool mount_entry(Dos& dos, const std::string& entry, const std::string& source,
                 std::string* error) {
  size_t eq = entry.find('=');
  if (eq != 1 || drive_index(entry[0]) < 0 || entry.size() < 3) {
    if (error) *error = source + ": bad drive entry \"" + entry + "\" (expected X=DIR)";
    return false;
  }
  std::string dir = entry.substr(2);
  if (!dos.mount(entry[0], dir)) {
    if (error) {
      *error = source + ": drive " + std::string(1, upper(entry[0])) + ": directory " + dir +
               " does not exist";
    }
    return false;
  }
  return true;
}

}  // namespace

bool configure_drives(Dos& dos, const std::string& startup_host_dir, const std::string& env_drives,
                      const std::vector<std::string>& overrides, std::string* error) {
  if (!dos.mount('C', startup_host_dir)) {
    if (error) *error = "start-up directory " + startup_host_dir + " does not exist";
    return false;
  }
  size_t pos = 0;
  while (pos <= env_drives.size()) {
    size_t end = env_drives.find(';', pos);
    if (end == std::string::npos) end = env_drives.size();
    std::string entry = env_drives.substr(pos, end - pos);
    if (!entry.empty() && !mount_entry(dos, entry, "VORN_DRIVES", error)) return false;
    pos = end + 1;
  }
  for (const std::string& entry : overrides) {
    if (!mount_entry(dos, entry, "--drive", error)) return false;
  }
  dos.set_current_drive('C');
  return true;
}

}  // namespace vorn
