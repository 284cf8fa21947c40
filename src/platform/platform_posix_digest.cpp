// SHA-256 on POSIX systems, by OpenSSL's libcrypto, and the worker that
// makes a digest on a thread of its own beside the run.
#include "platform/platform_posix_internal.h"

#include <dlfcn.h>
#include <openssl/evp.h>

#include <condition_variable>
#include <mutex>
#include <thread>

// --- SHA-256 ---
//
// libcrypto is loaded only when a digest is asked for: loading it costs
// more than a short run does.

namespace {

// The libcrypto calls a digest makes.
struct crypto_calls {
  void* library = nullptr;
  decltype(&EVP_MD_CTX_new) new_context = nullptr;
  decltype(&EVP_MD_CTX_free) free_context = nullptr;
  decltype(&EVP_sha256) sha256 = nullptr;
  decltype(&EVP_DigestInit_ex) init = nullptr;
  decltype(&EVP_DigestUpdate) update = nullptr;
  decltype(&EVP_DigestFinal_ex) final = nullptr;
};

template <typename F>
void find_call(void* library, const char* name, F* call) {
  *call = reinterpret_cast<F>(dlsym(library, name));
}

bool load_crypto(crypto_calls* calls) {
  calls->library = dlopen(MORVEL_LIBCRYPTO, RTLD_NOW | RTLD_LOCAL);
  if (!calls->library) return false;
  find_call(calls->library, "EVP_MD_CTX_new", &calls->new_context);
  find_call(calls->library, "EVP_MD_CTX_free", &calls->free_context);
  find_call(calls->library, "EVP_sha256", &calls->sha256);
  find_call(calls->library, "EVP_DigestInit_ex", &calls->init);
  find_call(calls->library, "EVP_DigestUpdate", &calls->update);
  find_call(calls->library, "EVP_DigestFinal_ex", &calls->final);
  if (calls->new_context && calls->free_context && calls->sha256 && calls->init && calls->update && calls->final)
    return true;
  dlclose(calls->library);
  return false;
}

}  // namespace

struct sha256_digest {
  crypto_calls calls;
  EVP_MD_CTX* context = nullptr;
  bool failed = false;
};

sha256_digest* start_sha256_digest() {
  crypto_calls calls;
  if (!load_crypto(&calls)) return nullptr;
  EVP_MD_CTX* context = calls.new_context();
  if (context && calls.init(context, calls.sha256(), nullptr) == 1) return new sha256_digest{calls, context, false};
  if (context) calls.free_context(context);
  dlclose(calls.library);
  return nullptr;
}

void add_to_sha256_digest(sha256_digest* digest, const void* data, std::size_t size) {
  if (!digest->failed && size > 0 && digest->calls.update(digest->context, data, size) != 1) digest->failed = true;
}

bool finish_sha256_digest(sha256_digest* digest, unsigned char (&out)[sha256_digest_size]) {
  unsigned int length = 0;
  bool ok = !digest->failed && digest->calls.final(digest->context, out, &length) == 1 &&
            length == sha256_digest_size;
  drop_sha256_digest(digest);
  return ok;
}

void drop_sha256_digest(sha256_digest* digest) {
  if (!digest) return;
  digest->calls.free_context(digest->context);
  dlclose(digest->calls.library);
  delete digest;
}

// The worker's thread takes one piece at a time: the reader hands over a
// window, reads it itself meanwhile, and waits before it lets it go.
struct sha256_worker {
  sha256_digest* digest = nullptr;
  std::mutex lock;
  std::condition_variable changed;
  const void* data = nullptr;
  std::size_t size = 0;
  bool busy = false;  // a piece is handed over and not yet taken in
  bool stop = false;
  std::thread thread;  // not joinable when none could be started
};

namespace {

void digest_pieces(sha256_worker* worker) {
  std::unique_lock<std::mutex> held(worker->lock);
  for (;;) {
    worker->changed.wait(held, [worker] { return worker->busy || worker->stop; });
    if (!worker->busy) return;
    const void* data = worker->data;
    std::size_t size = worker->size;
    held.unlock();
    add_to_sha256_digest(worker->digest, data, size);
    held.lock();
    worker->busy = false;
    worker->changed.notify_all();
  }
}

// Waits, stops the thread and frees the worker; its digest is handed back.
sha256_digest* end_worker(sha256_worker* worker) {
  if (worker->thread.joinable()) {
    {
      std::lock_guard<std::mutex> held(worker->lock);
      worker->stop = true;
    }
    worker->changed.notify_all();
    worker->thread.join();
  }
  sha256_digest* digest = worker->digest;
  delete worker;
  return digest;
}

}  // namespace

sha256_worker* start_sha256_worker() {
  sha256_digest* digest = start_sha256_digest();
  if (!digest) return nullptr;
  sha256_worker* worker = new sha256_worker;
  worker->digest = digest;
  // Where no thread can be had, the pieces are taken in as they are handed over.
  start_helper_thread(&worker->thread, [worker] { digest_pieces(worker); });
  return worker;
}

void hand_to_sha256_worker(sha256_worker* worker, const void* data, std::size_t size) {
  if (!worker->thread.joinable()) {
    add_to_sha256_digest(worker->digest, data, size);
    return;
  }
  {
    std::unique_lock<std::mutex> held(worker->lock);
    worker->changed.wait(held, [worker] { return !worker->busy; });
    worker->data = data;
    worker->size = size;
    worker->busy = true;
  }
  worker->changed.notify_all();
}

void wait_for_sha256_worker(sha256_worker* worker) {
  if (!worker->thread.joinable()) return;
  std::unique_lock<std::mutex> held(worker->lock);
  worker->changed.wait(held, [worker] { return !worker->busy; });
}

bool finish_sha256_worker(sha256_worker* worker, unsigned char (&out)[sha256_digest_size]) {
  return finish_sha256_digest(end_worker(worker), out);
}

void drop_sha256_worker(sha256_worker* worker) {
  if (worker) drop_sha256_digest(end_worker(worker));
}
