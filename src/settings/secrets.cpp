/*
 * Seals credentials for storage and opens them again. A sealed value is the prefix followed by
 * base64 of nonce, ciphertext and tag, in that order, and both directions must agree on this
 * layout. Each call fetches the key through `load_key`, which reads the file afresh or creates it,
 * one thread at a time. Failures come back as errors, so a caller can keep the stored text.
 */
#include "settings/secrets.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

#include "common/base64.h"
#include "platform/folders.h"
#include "platform/fs.h"

namespace settings {
namespace {

// GCM ciphertext is as long as its plain text, so a secret of 5 bytes gives a blob of 12 + 5 + 16
// = 33 bytes.
constexpr size_t kKeyLen = 32;
constexpr size_t kNonceLen = 12;
constexpr size_t kTagLen = 16;

// Without this lock a second thread could open the new key file between its creation and the
// write, and find it too short.
std::mutex g_key_mu;

// Loads the per-user key, creating it on first use. The file must be a regular file of
// this user; anything else is refused rather than trusted. Group or other access alone
// (a file restored from a backup or synced in with the usual mode) is taken away and the
// key used: refusing it would leave every save unable to seal a credential.
Result<std::string> load_key() {
  std::lock_guard lock(g_key_mu);
  auto dir = platform::data_dir();
  if (!dir) return dir.error();
  if (auto err = platform::create_dirs(*dir, 0700)) return Error{*err};
  auto path = *dir / kCredentialsKeyFile;

  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  // Only a missing file leads to a new key. Making one after some other failure would leave
  // existing sealed values without the key that opens them.
  if (fd < 0 && errno == ENOENT) {
    unsigned char key[kKeyLen];
    if (RAND_bytes(key, kKeyLen) != 1) return Error{"random source unavailable"};
    // O_EXCL keeps a key that another process created in the meantime from being overwritten;
    // EEXIST then leads to reading that one.
    int wfd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (wfd >= 0) {
      ssize_t n = write(wfd, key, kKeyLen);
      // The key is flushed before anything is sealed with it. After a failure the file is removed,
      // so the next call starts anew instead of finding a damaged key.
      bool good = n == static_cast<ssize_t>(kKeyLen) && fsync(wfd) == 0;
      close(wfd);
      if (!good) {
        unlink(path.c_str());
        return Error{"cannot write the credentials key"};
      }
      return std::string(reinterpret_cast<char*>(key), kKeyLen);
    }
    if (errno != EEXIST) return Error{platform::errno_text(errno)};
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  }
  if (fd < 0) return Error{platform::errno_text(errno)};
  struct stat st {};
  // The checks use the open descriptor, so the file tested is the file read. The mode is mended
  // last, once type and owner are right: 0644 & 077 is 044, so it becomes 0600.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid() ||
      ((st.st_mode & 077) != 0 && fchmod(fd, 0600) != 0)) {
    close(fd);
    return Error{"the credentials key file is not private to this user"};
  }
  std::string key(kKeyLen, '\0');
  ssize_t n = read(fd, key.data(), kKeyLen);
  close(fd);
  if (n != static_cast<ssize_t>(kKeyLen)) return Error{"the credentials key file is damaged"};
  return key;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

}  // namespace

Result<std::string> seal_secret(std::string_view plain) {
  auto key = load_key();
  if (!key) return key;
  std::vector<unsigned char> blob(kNonceLen + plain.size() + kTagLen);
  // GCM must not use a nonce twice under one key, hence a fresh one for each call; equal secrets
  // therefore seal to different texts.
  if (RAND_bytes(blob.data(), kNonceLen) != 1) return Error{"random source unavailable"};
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int len = 0;
  auto* k = reinterpret_cast<const unsigned char*>(key->data());
  // The tag exists only after the final step, which adds no bytes of its own in this mode.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k, blob.data()) != 1 ||
      EVP_EncryptUpdate(ctx.get(), blob.data() + kNonceLen, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), blob.data() + kNonceLen + len, &len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagLen, blob.data() + kNonceLen + plain.size()) != 1) {
    return Error{"encryption failed"};
  }
  return std::string(kSealedPrefix) + base64::encode(std::string_view(reinterpret_cast<const char*>(blob.data()), blob.size()));
}

Result<std::string> open_secret(std::string_view stored) {
  if (stored.substr(0, kSealedPrefix.size()) != kSealedPrefix) return std::string(stored);
  auto blob = base64::decode(stored.substr(kSealedPrefix.size()));
  // An empty secret seals to exactly 28 bytes. Anything shorter would make the `ct_len`
  // subtraction wrap.
  if (!blob || blob->size() < kNonceLen + kTagLen) return Error{"sealed value is damaged"};
  auto key = load_key();
  if (!key) return key;
  size_t ct_len = blob->size() - kNonceLen - kTagLen;
  std::string plain(ct_len, '\0');
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int len = 0;
  auto* k = reinterpret_cast<const unsigned char*>(key->data());
  auto* data = reinterpret_cast<unsigned char*>(blob->data());
  // The final step compares the tag, so it must be set before. Until that succeeds `plain` holds
  // unverified bytes and is not returned.
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k, data) != 1 ||
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len, data + kNonceLen,
                        static_cast<int>(ct_len)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagLen, data + kNonceLen + ct_len) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &len) != 1) {
    return Error{"sealed value cannot be opened with this user's key"};
  }
  return plain;
}

// Tests the form without the key, so a value sealed under another key also answers true.
bool is_sealed(std::string_view stored) {
  if (stored.substr(0, kSealedPrefix.size()) != kSealedPrefix) return false;
  auto blob = base64::decode(stored.substr(kSealedPrefix.size()));
  return blob && blob->size() >= kNonceLen + kTagLen;
}

std::string resolve_secret(std::string_view incoming, const std::string& stored) {
  // An empty `incoming` is not the mask, so it passes through and clears the credential.
  if (incoming == kSecretMask) return stored;
  return std::string(incoming);
}

}  // namespace settings
