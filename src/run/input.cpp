#include "run/input.h"

#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "tally/field.h"

namespace {

constexpr size_t block_size = 64 * 1024;  // small enough to stay in cache
// A window of a mapped file: a larger window costs fewer calls and faults.
constexpr size_t window_size = 2 * 1024 * 1024;

// Reads or maps the next block into reader.block: its size, 0 at the end of
// the file, -1 on a read error.
long long get_block(input_file& reader) {
  if (reader.mapping) {
    // The window before is kept for the digest, which may still be reading it.
    long long got = map_next_window(reader.mapping, &reader.block, window_size, reader.digest != nullptr);
    if (got > 0 || reader.bytes_read > 0) return got;
    // A file the system will not map, or one that tells no size (as those
    // of /proc), is read from its start.
    end_mapped_reading(reader.mapping);
    reader.mapping = nullptr;
  }
  reader.buffer.resize(block_size);
  reader.block = reader.buffer.data();
  if (reader.read_at < 0) return read_binary_block(reader.fd, reader.buffer.data(), reader.buffer.size());
  long long got = read_binary_block_at(reader.fd, reader.read_at, reader.buffer.data(), reader.buffer.size());
  if (got > 0) reader.read_at += got;
  return got;
}

// Reads the next block; false at the end of the file or on a read error.
bool fill_block(input_file& reader) {
  reader.begin = reader.end = 0;
  reader.next_nul = 0;
  reader.nul_searched = false;
  if (reader.at_end || reader.failed) return false;
  // The digest may still be reading the block about to be let go: a read
  // block is reused at once, a mapped window is kept until the digest is
  // done with it, so that the next is mapped meanwhile.
  if (reader.digest && !reader.mapping) wait_for_sha256_worker(reader.digest);
  long long got = get_block(reader);
  if (reader.digest) {
    wait_for_sha256_worker(reader.digest);
    if (reader.mapping) release_kept_window(reader.mapping);
  }
  if (got > 0) {
    reader.end = static_cast<size_t>(got);
    reader.bytes_read += got;
    if (reader.digest) hand_to_sha256_worker(reader.digest, reader.block, reader.end);
    // A page the file lost shows when the pass asks whether the reading
    // failed; the lines read from it meanwhile are counted for nothing.
    return true;
  }
  if (got == 0) {
    reader.at_end = true;
    return false;
  }
  reader.failed = true;
  return false;
}

// The offset of the first NUL in the block at or after `from`.
size_t find_block_nul(input_file& reader, size_t from) {
  if (reader.next_nul < from || !reader.nul_searched) {
    reader.nul_searched = true;
    const void* nul = std::memchr(reader.block + from, '\0', reader.end - from);
    reader.next_nul = nul ? static_cast<size_t>(static_cast<const char*>(nul) - reader.block) : reader.end;
  }
  return reader.next_nul;
}

// Makes a line's first `length` characters the reader's line; `last` is the
// line's last character before its line feed (0 when the line is empty).
void set_record_line(input_file& reader, const char* data, size_t length, size_t full_length, char last) {
  // A carriage return ending the line belongs to the line end.
  if (last == '\r' && full_length <= length) --length;
  if (length > static_cast<size_t>(record_keep)) length = record_keep;
  // The line's text ends at its first NUL.
  const char* block = reader.block;
  if (data >= block && data < block + reader.end) {
    size_t start = static_cast<size_t>(data - block);
    size_t nul = find_block_nul(reader, start);
    if (nul < start + length) length = nul - start;
  } else if (const void* nul = std::memchr(data, '\0', length)) {
    length = static_cast<size_t>(static_cast<const char*>(nul) - data);
  }
  reader.line.data = data;
  reader.line.length = static_cast<int>(length);
  ++reader.line_number;
  reader.first_char = length > 0 ? data[0] : 0;
}

}  // namespace

input_file::~input_file() { close_input_file(*this); }

bool open_input_file(input_file& reader, const char* name, bool digest) {
  // Binary: a Ctrl-Z byte is data on every platform.
  reader.fd = open_binary_file(name);
  if (reader.fd < 0) return false;
  reader.mapping = start_mapped_reading(reader.fd);
  reader.simd = choose_simd_level(read_environment_text("MORVEL_SIMD_LEVEL"), find_widest_simd_level());
  if (digest) reader.digest = start_sha256_worker();
  // A file that opens but cannot be read counts as one that cannot be opened.
  if (!fill_block(reader) && reader.failed) {
    close_input_file(reader);
    return false;
  }
  return true;
}

namespace {

// A line that runs across the end of a block, or ends the file without a
// line feed: put together in carry. Kept out of read_next_line, whose
// usual case then needs few registers.
[[gnu::noinline]] bool read_line_across_blocks(input_file& reader) {
  size_t kept = 0;       // characters of a line put together in carry
  size_t full = 0;       // full length of that line so far
  char last = 0;         // its last character so far
  bool partial = false;  // part of the line is in carry
  for (;;) {
    if (reader.begin < reader.end) {
      const char* p = reader.block + reader.begin;
      size_t n = reader.end - reader.begin;
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', n));
      size_t take = nl ? static_cast<size_t>(nl - p) : n;
      if (nl && !partial) {
        reader.begin += take + 1;
        set_record_line(reader, p, take, take, take ? p[take - 1] : 0);
        return true;
      }
      size_t room = record_keep - kept;
      size_t copy = take < room ? take : room;
      std::memcpy(reader.carry + kept, p, copy);
      kept += copy;
      full += take;
      if (take) last = p[take - 1];
      partial = true;
      reader.begin += take;
      if (nl) {
        reader.begin += 1;
        set_record_line(reader, reader.carry, kept, full, last);
        return true;
      }
    }
    if (!fill_block(reader)) {
      if (partial && !reader.failed) {
        set_record_line(reader, reader.carry, kept, full, last);
        return true;
      }
      return false;
    }
  }
}

// Hands out the line of `length` characters (its line end not counted)
// starting at p in the block, its line feed at p[full].
void take_block_line(input_file& reader, const char* p, size_t length, size_t full) {
  reader.begin += full + 1;
  reader.usual_line_end = full;
  reader.line.data = p;
  reader.line.length = static_cast<int>(length);
  ++reader.line_number;
  reader.first_char = length > 0 ? p[0] : 0;
}

// The kept length of a line of `full` characters up to its line feed.
size_t find_kept_length(const char* p, size_t full) {
  size_t length = full;
  if (length > 0 && p[length - 1] == '\r') --length;
  return length > static_cast<size_t>(record_keep) ? static_cast<size_t>(record_keep) : length;
}

// A line that does not end where the line before it did: its line feed
// searched for. Kept out of read_next_line, whose usual case then needs few
// registers.
[[gnu::noinline]] bool read_line_searched(input_file& reader) {
  size_t start = reader.begin;
  if (start < reader.end) {
    const char* p = reader.block + start;
    if (const char* nl = static_cast<const char*>(std::memchr(p, '\n', reader.end - start))) {
      size_t full = static_cast<size_t>(nl - p);
      size_t length = find_kept_length(p, full);
      if (find_block_nul(reader, start) >= start + length) {
        take_block_line(reader, p, length, full);
        return true;
      }
    }
  }
  return read_line_across_blocks(reader);
}

}  // namespace

namespace {

// Takes the next line when it ends where the line before it did, lies
// wholly in the block and holds no NUL, checked with `holds`.
template <bool (*Holds)(const char*, size_t)>
inline bool take_usual_line(input_file& reader) {
  size_t start = reader.begin;
  size_t guess = reader.usual_line_end;
  const char* p = reader.block + start;
  if (guess == 0 || guess >= reader.end - start || p[guess] != '\n' || Holds(p, guess)) return false;
  take_block_line(reader, p, find_kept_length(p, guess), guess);
  return true;
}

// The same compiled for AVX2 whole, for the AVX2 check.
template <bool (*Holds)(const char*, size_t)>
[[gnu::noinline]] MORVEL_AVX2_FLATTEN bool take_usual_line_avx2(input_file& reader) {
  return take_usual_line<Holds>(reader);
}

bool take_usual_line_at_level(input_file& reader) {
  switch (reader.simd) {
    case simd_level::avx2:
      if constexpr (MORVEL_HAVE_AVX2) return take_usual_line_avx2<holds_line_end_or_nul_avx2>(reader);
      [[fallthrough]];
    case simd_level::sse2:
      if constexpr (MORVEL_HAVE_SSE2) return take_usual_line<holds_line_end_or_nul_sse2>(reader);
      [[fallthrough]];
    default:
      // Plain code searches each line: the C library's search beats a loop
      // over the line's bytes.
      return false;
  }
}

}  // namespace

bool read_next_line(input_file& reader) {
  // Most lines lie wholly in the block, with no NUL byte before their end,
  // and end where the line before them did.
  return take_usual_line_at_level(reader) || read_line_searched(reader);
}

bool input_read_failed(const input_file& reader) {
  return reader.failed || (reader.mapping && mapped_window_lost(reader.mapping));
}

file_identity input_file_identity(const input_file& reader) { return identity_of_open_file(reader.fd); }

bool input_digest_started(const input_file& reader) { return reader.digest != nullptr; }

bool finish_input_digest(input_file& reader, input_digest* result) {
  if (!reader.digest) return false;
  // Every block read goes into the digest.
  while (fill_block(reader)) {
  }
  sha256_worker* digest = reader.digest;
  reader.digest = nullptr;
  if (input_read_failed(reader)) {
    drop_sha256_worker(digest);
    return false;
  }
  result->size = reader.bytes_read;
  return finish_sha256_worker(digest, result->sha256) ? 1 : 0;
}

void open_input_part(input_file& part, const input_file& whole, long long offset) {
  part.fd = whole.fd;
  part.shares_fd = true;
  part.simd = whole.simd;
  part.read_at = offset;
  part.bytes_read = offset;
}

void read_input_at_offsets(input_file& reader) {
  if (!reader.mapping && reader.read_at < 0) reader.read_at = reader.bytes_read;
}

bool skip_input_to(input_file& reader, long long offset) {
  for (;;) {
    const long long block_start = reader.bytes_read - static_cast<long long>(reader.end);
    if (offset >= block_start && offset <= reader.bytes_read) {
      reader.begin = static_cast<size_t>(offset - block_start);
      return true;
    }
    // Without a digest, the bytes between need not be read at all.
    if (!reader.digest && reader.mapping) {
      reader.bytes_read = skip_mapped_reading(reader.mapping, offset);
      reader.begin = reader.end = 0;
    } else if (!reader.digest && reader.read_at >= 0) {
      reader.read_at = reader.bytes_read = offset;
      reader.begin = reader.end = 0;
    }
    if (offset >= reader.bytes_read - static_cast<long long>(reader.end) && offset <= reader.bytes_read) continue;
    if (!fill_block(reader)) return false;
  }
}

bool close_input_file(input_file& reader) {
  // The digest's thread ends before the window it may be reading goes.
  drop_sha256_worker(reader.digest);
  reader.digest = nullptr;
  end_mapped_reading(reader.mapping);
  reader.mapping = nullptr;
  reader.block = nullptr;
  std::vector<char>().swap(reader.buffer);
  if (reader.shares_fd) reader.fd = -1;
  if (reader.fd < 0) return true;
  bool closed = close_binary_file(reader.fd);
  reader.fd = -1;
  return closed;
}
