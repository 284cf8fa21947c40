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

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

// --- The clock ---

bool read_local_time(std::time_t now, std::tm* local) { return localtime_s(local, &now) == 0; }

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

// --- Report files ---

void empty_open_stream(std::FILE* stream) {
  int fd = stream ? _fileno(stream) : -1;
  if (fd >= 0 && _chsize_s(fd, 0) != 0) {
    // nothing more can be done; the exit status still tells the failure
  }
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

// Symbolic links are followed by the identity of a name when their target
// exists; one whose target does not exist yet is not read.
bool read_symbolic_link(const std::string&, std::string*) { return false; }
