// The platform layer on Windows. File names go to the narrow (ANSI code
// page) calls everywhere: CreateFileA, _open and fopen see the same name.
#include "platform/platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <bcrypt.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

// --- The clock ---

bool read_local_time(std::time_t now, std::tm* local) { return localtime_s(local, &now) == 0; }

// --- Numbers ---

void format_seventeen_digits(double v, char (&text)[seventeen_digits_size]) {
  *std::to_chars(text, text + seventeen_digits_size - 1, v, std::chars_format::scientific, 16).ptr = '\0';
}

// --- The console ---

// A console stream is missing when the process was given no handle for it
// (the C runtime then marks its descriptor -2). The C runtime is not asked
// about the descriptor itself: on one it has not opened, its invalid
// parameter handler ends the program.
void prepare_console_streams() {
  struct console_stream {
    std::FILE* stream;
    DWORD handle_id;
    const char* mode;
  };
  const console_stream streams[] = {
      {stdin, STD_INPUT_HANDLE, "r"}, {stdout, STD_OUTPUT_HANDLE, "w"}, {stderr, STD_ERROR_HANDLE, "w"}};
  for (const console_stream& s : streams) {
    HANDLE handle = GetStdHandle(s.handle_id);
    SetLastError(NO_ERROR);
    bool missing = _fileno(s.stream) < 0 || handle == nullptr || handle == INVALID_HANDLE_VALUE ||
                   (GetFileType(handle) == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR);
    if (missing && !std::freopen("NUL", s.mode, s.stream)) {
      // nothing more can be done; writes to the stream fail and are ignored
    }
  }
  // Windows has no SIGPIPE: a write to a closed pipe fails and is ignored.
}

void end_program_now(int status) { _exit(status); }

// Explorer opens a console for a program it starts and closes it when the
// program ends; the console then has this one process attached. A console
// shared with cmd.exe or PowerShell lists them too. A redirected standard
// input or output means a script or a scheduled job, which has no one to
// read the window.
bool console_window_is_own() {
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) != 1) return false;
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0 &&
         GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

// --- File identity ---

namespace {

// Regular files and folders are disk files; devices, pipes and consoles are
// not, and GetFileInformationByHandle fails on most of them anyway.
file_identity identity_of_handle(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return {};
  if (GetFileType(handle) != FILE_TYPE_DISK) return {};
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return {};
  unsigned long long index =
      (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return {true, info.dwVolumeSerialNumber, index};
}

}  // namespace

// The name is opened only to ask what it is: no access to the data, every
// sharing allowed, a folder accepted (backup semantics), symbolic links
// followed to their target.
file_identity identity_of_name(const char* name) {
  HANDLE handle = CreateFileA(name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  file_identity identity = identity_of_handle(handle);
  CloseHandle(handle);
  return identity;
}

file_identity identity_of_open_file(int handle) {
  if (handle < 0) return {};
  return identity_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(handle)));
}

file_identity identity_of_stream(std::FILE* stream) {
  return stream ? identity_of_open_file(_fileno(stream)) : file_identity{};
}

bool same_file(const file_identity& a, const file_identity& b) {
  return a.known && b.known && a.volume == b.volume && a.index == b.index;
}

// --- Reading files in binary ---

namespace {

bool is_folder(int fd) {
  struct _stat64 st;
  return _fstat64(fd, &st) != 0 || (st.st_mode & _S_IFDIR) != 0;
}

}  // namespace

int open_binary_file(const char* name) {
  int fd = _open(name, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return -1;
  if (is_folder(fd)) {
    _close(fd);
    return -1;
  }
  return fd;
}

long long read_binary_block(int handle, char* buffer, std::size_t size) {
  unsigned int count = size > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(size);
  return _read(handle, buffer, count);
}

// A read at an offset through the file's handle, which leaves the position
// the C library keeps for the descriptor as it was.
long long read_binary_block_at(int handle, long long offset, char* buffer, std::size_t size) {
  HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(handle));
  if (file == INVALID_HANDLE_VALUE) return -1;
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(static_cast<unsigned long long>(offset) & 0xffffffffu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
  DWORD count = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
  DWORD got = 0;
  if (ReadFile(file, buffer, count, &got, &at)) return static_cast<long long>(got);
  return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
}

long long size_of_open_file(int handle) {
  struct _stat64 st;
  if (_fstat64(handle, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) return -1;
  return static_cast<long long>(st.st_size);
}

bool close_binary_file(int handle) { return _close(handle) == 0; }

std::FILE* open_binary_stream(const char* name) {
  std::FILE* stream = std::fopen(name, "rb");
  if (!stream) return nullptr;
  if (is_folder(_fileno(stream))) {
    std::fclose(stream);
    return nullptr;
  }
  return stream;
}

// What getline does on POSIX systems.
long long read_whole_line(std::FILE* stream, char** buffer, std::size_t* capacity) {
  std::size_t length = 0;
  int c;
  while ((c = std::getc(stream)) != EOF) {
    if (length + 2 > *capacity) {
      std::size_t grown = *capacity < 128 ? 128 : *capacity * 2;
      char* larger = static_cast<char*>(std::realloc(*buffer, grown));
      if (!larger) {
        errno = ENOMEM;
        return -1;
      }
      *buffer = larger;
      *capacity = grown;
    }
    (*buffer)[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (length == 0 || std::ferror(stream)) return -1;
  (*buffer)[length] = '\0';
  return static_cast<long long>(length);
}

// --- Names ---

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// A name in the \\?\ form goes to the file system as it is: only the
// backslash separates, and trailing dots and blanks are kept.
bool is_verbatim(const std::string& name) { return name.rfind("\\\\?\\", 0) == 0; }

bool has_drive(const std::string& name) {
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

char lower_case(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// "sub\name" and "sub/name" are in "sub", "C:name" in the working folder of
// drive C ("C:."), "C:\name" and "\name" in a root, which keeps its
// separator.
void split_file_name(const std::string& name, std::string* folder, std::string* last) {
  size_t sep = is_verbatim(name) ? name.rfind('\\') : name.find_last_of("\\/");
  if (sep == std::string::npos) {
    size_t drive = has_drive(name) ? 2 : 0;
    folder->assign(name, 0, drive);
    folder->push_back('.');
    last->assign(name, drive);
    return;
  }
  folder->assign(name, 0, sep);
  if (folder->empty() || folder->back() == ':' || is_separator(folder->back())) folder->push_back(name[sep]);
  last->assign(name, sep + 1);
}

// Names are compared without regard to case; a stream suffix (":x",
// "::$DATA") names the same file, and trailing dots and blanks are dropped
// by Windows.
bool names_file(std::string_view last, std::string_view file_name) {
  size_t colon = last.find(':');
  if (colon != std::string_view::npos) last = last.substr(0, colon);
  while (!last.empty() && (last.back() == '.' || last.back() == ' ')) last.remove_suffix(1);
  if (last.size() != file_name.size()) return false;
  for (size_t i = 0; i < last.size(); ++i)
    if (lower_case(last[i]) != lower_case(file_name[i])) return false;
  return true;
}

// "/?" asks a Windows program for its usage text; no file can have that name.
bool names_help_switch(std::string_view arg) { return arg == "/?"; }

std::string join_file_name(const std::string& folder, const std::string& last) {
  if (folder.empty() || folder.back() == ':' || is_separator(folder.back())) return folder + last;
  return folder + "\\" + last;
}

std::string working_folder() {
  DWORD size = GetCurrentDirectoryA(0, nullptr);
  if (size == 0) return ".";
  std::string name(size, '\0');
  DWORD got = GetCurrentDirectoryA(size, name.data());
  if (got == 0 || got >= size) return ".";
  name.resize(got);
  return name;
}

std::string program_folder() {
  std::string name(MAX_PATH, '\0');
  for (;;) {
    DWORD got = GetModuleFileNameA(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (got == 0) return {};
    if (got < name.size()) {
      name.resize(got);
      break;
    }
    if (name.size() > 32768) return {};
    name.resize(name.size() * 2);
  }
  std::string folder, last;
  split_file_name(name, &folder, &last);
  return folder;
}

long long size_of_file(const char* name) {
  struct _stat64 st;
  if (_stat64(name, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) return -1;
  return static_cast<long long>(st.st_size);
}

// Symbolic links are followed by the identity of a name when their target
// exists; one whose target does not exist yet is not read.
bool read_symbolic_link(const std::string&, std::string*) { return false; }

// ---- Output files put in place whole --------------------------------------
//
// The temporary file is always named (".NAME.morvel-XXXXXX"), opened so that
// it can be deleted while open, and moved over the name with MoveFileEx.
// Ctrl-C arrives on a thread of its own: the list of targets is guarded by a
// lock that a commit holds through its move, and that the moves of several
// targets put in place together hold from the first to the last.

namespace {

enum target_state : int {
  temp_named,       // temp_path exists and must be removed on failure
  temp_gone,        // moved into place or removed
  in_place_unused,  // the named file is open but not emptied yet
  in_place,         // the named file itself is written
  in_place_closed,  // written in place and closed
};

}  // namespace

struct output_target {
  std::FILE* stream = nullptr;
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::string path;       // the file to replace (a symbolic link resolved)
  std::string temp_path;  // ".NAME.morvel-XXXXXX" in its folder
  int state = temp_gone;  // guarded by targets_lock once the target is listed
  bool failed = false;    // a file written in place could not be emptied
  bool settled = false;   // flushed and synced by settle_output_target
  output_target* next = nullptr;
};

namespace {

struct target_lock {
  CRITICAL_SECTION section;
  target_lock() { InitializeCriticalSection(&section); }
};
CRITICAL_SECTION* targets_lock() {
  static target_lock lock;
  return &lock.section;
}
struct targets_held {
  targets_held() { EnterCriticalSection(targets_lock()); }
  ~targets_held() { LeaveCriticalSection(targets_lock()); }
};

output_target* live_targets = nullptr;  // guarded by targets_lock

// What a stop request does, as the control handler reads it on its own
// thread.
enum stop_deferral : int {
  stops_end_run,        // a request ends the program
  stops_deferred_next,  // the next commit's renames will defer them
  stops_deferred,       // a request is kept, not acted on
  stop_came_deferred,   // one was kept
};
std::atomic<int> deferral{stops_end_run};
// Requests being handled that have not yet been kept: each came before a
// deferral that begins now, and ends the program once the lock is free.
std::atomic<int> stops_arriving{0};

// Called with the lock held as a commit's moves begin: after
// defer_stop_requests, stop requests are deferred from here on, unless one
// has come already.
void start_deferral_at_moves() {
  if (deferral.load() != stops_deferred_next) return;
  deferral.store(stops_arriving.load() > 0 ? stops_end_run : stops_deferred);
}

// Keeps a request while they are deferred; false when it is to end the
// program.
bool keep_deferred_stop() {
  int now = stops_deferred;
  return deferral.compare_exchange_strong(now, stop_came_deferred) || now == stop_came_deferred;
}

void drop_live_target(output_target* t) {
  for (output_target** link = &live_targets; *link; link = &(*link)->next) {
    if (*link == t) {
      *link = t->next;
      return;
    }
  }
}

// The file a symbolic link (or junction) names; the name itself otherwise,
// and for a link that names nothing, which a direct open then handles.
std::string follow_links(const char* name) {
  DWORD attributes = GetFileAttributesA(name);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return name;
  HANDLE h = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return name;
  std::string path(MAX_PATH, '\0');
  DWORD n = GetFinalPathNameByHandleA(h, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
  if (n >= path.size()) {
    path.resize(n + 1);
    n = GetFinalPathNameByHandleA(h, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
  }
  CloseHandle(h);
  if (n == 0 || n >= path.size()) return name;
  path.resize(n);
  return path;
}

void fill_temp_suffix(std::string& temp) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static unsigned long long counter = 0;
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  unsigned long long x = static_cast<unsigned long long>(now.QuadPart) ^
                         (static_cast<unsigned long long>(GetCurrentProcessId()) << 40) ^
                         (++counter * 0x9E3779B97F4A7C15ULL);
  for (size_t i = temp.size() - 6; i < temp.size(); ++i) {
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 32;
    temp[i] = letters[x % (sizeof letters - 1)];
  }
}

// Makes the temporary file and its text-mode stream; false when it cannot.
bool prepare_temp_file(output_target* t, DWORD attributes) {
  for (int tries = 0; tries < 100; ++tries) {
    fill_temp_suffix(t->temp_path);
    t->handle = CreateFileA(t->temp_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            CREATE_NEW, attributes, nullptr);
    if (t->handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (t->handle == INVALID_HANDLE_VALUE) return false;
  t->state = temp_named;
  int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(t->handle), _O_WRONLY | _O_TEXT);
  if (fd >= 0) t->stream = _fdopen(fd, "w");
  if (!t->stream) {
    if (fd >= 0) {
      _close(fd);
    } else {
      CloseHandle(t->handle);
    }
    DeleteFileA(t->temp_path.c_str());
    t->state = temp_gone;
    return false;
  }
  return true;
}

void abandon_locked(bool empty_in_place) {
  for (output_target* t = live_targets; t; t = t->next) {
    if (t->state == temp_named) {
      DeleteFileA(t->temp_path.c_str());
      t->state = temp_gone;
    } else if (t->state == in_place && empty_in_place) {
      LARGE_INTEGER start{};
      if (SetFilePointerEx(t->handle, start, nullptr, FILE_BEGIN)) SetEndOfFile(t->handle);
    }
  }
}

}  // namespace

output_target* open_output_target(const char* name, std::FILE** stream) {
  output_target* t = new output_target;
  t->path = follow_links(name);
  size_t cut = t->path.find_last_of("/\\:");
  std::string last = cut == std::string::npos ? t->path : t->path.substr(cut + 1);

  bool replace = !last.empty() && last != "." && last != "..";
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  if (replace) {
    // Whether the file may be written is found out as a direct open finds
    // it, without emptying it.
    HANDLE probe = CreateFileA(t->path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
      BY_HANDLE_FILE_INFORMATION info;
      replace = GetFileType(probe) == FILE_TYPE_DISK && GetFileInformationByHandle(probe, &info) &&
                info.nNumberOfLinks == 1;
      if (replace) {
        attributes = info.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                              FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
      }
      CloseHandle(probe);
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
      replace = false;  // a folder, a file that may not be written, ...: as a direct open does
    }
  }
  if (replace) {
    t->temp_path = t->path.substr(0, cut == std::string::npos ? 0 : cut + 1) + "." + last.substr(0, 200) +
                   ".morvel-XXXXXX";
    replace = prepare_temp_file(t, attributes);
  }
  if (!replace) {
    // As fopen(name, "w") opens it, but not emptied yet.
    int fd = _open(name, _O_WRONLY | _O_CREAT | _O_TEXT | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    t->stream = fd >= 0 ? _fdopen(fd, "w") : nullptr;
    if (!t->stream) {
      if (fd >= 0) _close(fd);
      delete t;
      return nullptr;
    }
    t->handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    t->state = in_place_unused;
  }
  {
    targets_held held;
    t->next = live_targets;
    live_targets = t;
  }
  *stream = t->stream;
  return t;
}

void start_output_target(output_target* t) {
  targets_held held;
  if (t->state != in_place_unused) return;
  if (GetFileType(t->handle) == FILE_TYPE_DISK && _chsize_s(_fileno(t->stream), 0) != 0) t->failed = true;
  t->state = in_place;
}

bool writes_in_place(const output_target* t) {
  return t->state == in_place_unused || t->state == in_place || t->state == in_place_closed;
}

// The bytes go through the stream: its flush at the end writes them.
bool write_output_bytes(output_target* t, const void* data, std::size_t size) {
  return std::fwrite(data, 1, size, t->stream) == size;
}

namespace {

// Flushes, writes through and closes; a file written in place is flushed
// and closed. The lock is taken only to change the state.
bool sync_target(output_target* t) {
  start_output_target(t);  // an in-place file that was given no text is emptied now
  bool ok = !t->failed && std::fflush(t->stream) == 0 && !std::ferror(t->stream);
  if (writes_in_place(t)) {
    targets_held held;
    if (std::fclose(t->stream) != 0) ok = false;
    t->state = in_place_closed;
  } else {
    if (ok && !t->settled) ok = FlushFileBuffers(t->handle) != 0;
    if (std::fclose(t->stream) != 0) ok = false;
  }
  t->stream = nullptr;
  t->handle = INVALID_HANDLE_VALUE;
  return ok;
}

// Moves targets[0..first_failed) into place in order, the lock held,
// deferring stop requests from the first move on when asked; the one that
// fails and every later one have their temporary files removed.
// All leave the list of live targets. Returns how many were put in place.
size_t move_targets_locked(output_target* const* targets, size_t count, size_t first_failed) {
  if (first_failed > 0) start_deferral_at_moves();
  size_t done = 0;
  for (; done < count && done < first_failed; ++done) {
    output_target* t = targets[done];
    if (!writes_in_place(t)) {
      if (!MoveFileExA(t->temp_path.c_str(), t->path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        break;
      t->state = temp_gone;
    }
    drop_live_target(t);
  }
  for (size_t i = done; i < count; ++i) {
    output_target* t = targets[i];
    if (t->state == temp_named) DeleteFileA(t->temp_path.c_str());
    if (!writes_in_place(t)) t->state = temp_gone;
    drop_live_target(t);
  }
  return done;
}

}  // namespace

// The flush is made as the extra outputs' are, without the lock: a stop
// request that comes while the disk is written ends the run then, not once
// the file is in place.
bool commit_output_target(output_target* t) {
  bool ok = sync_target(t);
  size_t done;
  {
    targets_held held;
    done = move_targets_locked(&t, 1, ok ? 1 : 0);
  }
  delete t;
  return done == 1;
}

bool sync_output_target(output_target* t) { return sync_target(t); }

void settle_output_target(output_target* t) {
  if (writes_in_place(t)) return;
  const bool ok = !t->failed && std::fflush(t->stream) == 0 && !std::ferror(t->stream) &&
                  FlushFileBuffers(t->handle) != 0;
  if (!ok) t->failed = true;
  t->settled = true;
}

size_t rename_output_targets(output_target* const* targets, size_t count) {
  size_t done;
  {
    targets_held held;
    done = move_targets_locked(targets, count, count);
  }
  for (size_t i = 0; i < count; ++i) delete targets[i];
  return done;
}

void discard_output_target(output_target* t) {
  {
    targets_held held;
    if (t->stream) std::fclose(t->stream);
    t->stream = nullptr;
    if (t->state == temp_named) DeleteFileA(t->temp_path.c_str());
    if (!writes_in_place(t)) t->state = temp_gone;
    drop_live_target(t);
  }
  delete t;
}

void abandon_output_targets(bool empty_in_place) {
  targets_held held;
  abandon_locked(empty_in_place);
}

namespace {

// The stop message with Windows line ends, as standard error writes text.
char stop_message[256];
DWORD stop_message_length = 0;

BOOL WINAPI stop_on_request(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  stops_arriving.fetch_add(1);
  if (!keep_deferred_stop()) {
    // The lock is kept to the end: no commit can begin once the request is
    // being handled, and one under way finishes first; moves that began
    // deferring meanwhile keep the request instead.
    EnterCriticalSection(targets_lock());
    if (!keep_deferred_stop()) {
      abandon_locked(false);
      DWORD written = 0;
      WriteFile(GetStdHandle(STD_ERROR_HANDLE), stop_message, stop_message_length, &written, nullptr);
      ExitProcess(static_cast<UINT>(-1));
    }
    LeaveCriticalSection(targets_lock());
  }
  stops_arriving.fetch_sub(1);
  // The system ends the process when the handler for a closing console
  // returns: it waits here for the run to end the process itself.
  if (event == CTRL_CLOSE_EVENT) Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void install_stop_handlers(const char* message) {
  stop_message_length = 0;
  for (const char* c = message; *c && stop_message_length + 2 < sizeof stop_message; ++c) {
    if (*c == '\n') stop_message[stop_message_length++] = '\r';
    stop_message[stop_message_length++] = *c;
  }
  targets_lock();
  SetConsoleCtrlHandler(stop_on_request, TRUE);
}

// A deferral under way goes on as it is.
void defer_stop_requests() {
  int now = stops_end_run;
  deferral.compare_exchange_strong(now, stops_deferred_next);
}

// The exchange and the handler's keeping are atomic: a request is either
// kept before it, and told, or ends the program after it.
bool end_stop_deferral() { return deferral.exchange(stops_end_run) == stop_came_deferred; }

// --- SHA-256 ---

struct sha256_digest {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  std::vector<unsigned char> object;  // the hash object's memory
  bool failed = false;
};

namespace {
bool succeeded(NTSTATUS status) { return status >= 0; }
}  // namespace

sha256_digest* start_sha256_digest() {
  sha256_digest* digest = new sha256_digest;
  DWORD object_size = 0, got = 0;
  if (succeeded(BCryptOpenAlgorithmProvider(&digest->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
      succeeded(BCryptGetProperty(digest->algorithm, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&object_size),
                                  sizeof object_size, &got, 0))) {
    digest->object.resize(object_size);
    if (succeeded(BCryptCreateHash(digest->algorithm, &digest->hash, digest->object.data(), object_size, nullptr, 0,
                                   0)))
      return digest;
  }
  drop_sha256_digest(digest);
  return nullptr;
}

void add_to_sha256_digest(sha256_digest* digest, const void* data, std::size_t size) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  while (!digest->failed && size > 0) {
    ULONG piece = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
    if (!succeeded(BCryptHashData(digest->hash, const_cast<PUCHAR>(bytes), piece, 0))) digest->failed = true;
    bytes += piece;
    size -= piece;
  }
}

bool finish_sha256_digest(sha256_digest* digest, unsigned char (&out)[sha256_digest_size]) {
  bool ok = !digest->failed && succeeded(BCryptFinishHash(digest->hash, out, sha256_digest_size, 0));
  drop_sha256_digest(digest);
  return ok;
}

void drop_sha256_digest(sha256_digest* digest) {
  if (!digest) return;
  if (digest->hash) BCryptDestroyHash(digest->hash);
  if (digest->algorithm) BCryptCloseAlgorithmProvider(digest->algorithm, 0);
  delete digest;
}

// ---- Threads of the count -------------------------------------------------

int count_processors() {
  unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

// A console control event is taken by a thread of its own that the system
// starts: these threads need nothing held.
void run_side_by_side(int count, const std::function<void(int)>& work) {
  std::vector<std::thread> threads;
  std::vector<int> left;  // work no thread could be had for
  for (int i = 1; i < count; ++i) {
    try {
      threads.emplace_back([&work, i] { work(i); });
    } catch (const std::system_error&) {
      left.push_back(i);
    }
  }
  if (count > 0) work(0);
  for (std::thread& t : threads) t.join();
  for (int i : left) work(i);
}
