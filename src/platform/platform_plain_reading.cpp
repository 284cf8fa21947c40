// What the Windows and the browser builds share: input files are read, not
// mapped (the browser's file system has no maps; on Windows reads cost
// little and a mapped file could not be cut by another program while the run
// reads it), and a digest is made on the run's own thread as the bytes are
// handed over.
#include "platform/platform.h"

// --- Reading a file through memory maps: never ---

struct mapped_reading {};

mapped_reading* start_mapped_reading(int) { return nullptr; }

long long map_next_window(mapped_reading*, const char**, std::size_t, bool) { return -1; }

long long skip_mapped_reading(mapped_reading*, long long) { return -1; }

void release_kept_window(mapped_reading*) {}

bool mapped_window_lost(const mapped_reading*) { return false; }

void end_mapped_reading(mapped_reading* reading) { delete reading; }

// --- SHA-256 beside the run: on the run's thread ---

struct sha256_worker {
  sha256_digest* digest = nullptr;
};

sha256_worker* start_sha256_worker() {
  sha256_digest* digest = start_sha256_digest();
  return digest ? new sha256_worker{digest} : nullptr;
}

void hand_to_sha256_worker(sha256_worker* worker, const void* data, std::size_t size) {
  add_to_sha256_digest(worker->digest, data, size);
}

void wait_for_sha256_worker(sha256_worker*) {}

bool finish_sha256_worker(sha256_worker* worker, unsigned char (&out)[sha256_digest_size]) {
  sha256_digest* digest = worker->digest;
  delete worker;
  return finish_sha256_digest(digest, out);
}

void drop_sha256_worker(sha256_worker* worker) {
  if (!worker) return;
  drop_sha256_digest(worker->digest);
  delete worker;
}
