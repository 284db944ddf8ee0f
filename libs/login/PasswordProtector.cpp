/*
 * Encrypts one short password into a fixed-size record and decrypts it again, with a random key
 * file that is made when first needed. Both directions fetch the key through one mutex-guarded
 * cache, which reads the file only while no key for the current path is cached. A missing file is
 * created and then read back, while a file that fails the checks is left alone and counts as no
 * key. Failures end in an empty record or an empty string, so callers cannot tell a missing key
 * from an empty password.
 */
#include "PasswordProtector.h"

#include "FixedBuffer.h"
#include "WriteAll.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kKeySize = 32;
// Binds the ciphertext to its purpose, so a blob taken from elsewhere does not pass.
constexpr char kAssociatedData[] = "LVSDK_SH login password";

// Frees the context on every return path. The allocation can fail, so users test p for null before
// the first EVP call.
struct CCipherCtx {
    EVP_CIPHER_CTX* p = EVP_CIPHER_CTX_new();
    ~CCipherCtx() { EVP_CIPHER_CTX_free(p); }
};

fs::path HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return pw->pw_dir;
    return {};
}

// Loops because read() may deliver fewer bytes than asked. An end of file before `size` bytes is a
// failure.
bool ReadExact(int fd, std::uint8_t* out, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, out + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    // The file must hold the key and nothing else.
    std::uint8_t extra;
    return ::read(fd, &extra, 1) == 0;
}

// 1: key read; 0: no file; -1: a file that must not be used.
int ReadKeyFile(const fs::path& file, std::uint8_t (&key)[kKeySize])
{
    // O_NOFOLLOW makes open() fail on a symbolic link in the last path component. That gives -1,
    // not 0, so no new key is created in its place.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? 0 : -1;
    struct stat st {};
    // fstat() on the open descriptor describes the very file that is read next, even if the name
    // changes hands meanwhile. The mask refuses every group and other permission: 0640 & 077 is
    // 040, so such a file is not used.
    const bool own = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                     (st.st_mode & 077) == 0 && st.st_size == static_cast<off_t>(kKeySize);
    const bool ok = own && ReadExact(fd, key, kKeySize);
    ::close(fd);
    return ok ? 1 : -1;
}

// Writes a new key under a temporary name and links it into place, so that two
// processes starting at once agree on one key.
bool CreateKeyFile(const fs::path& file)
{
    std::error_code ec;
    const fs::path folder = file.parent_path();
    if (!folder.empty() && !fs::exists(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec)
            return false;
        ::chmod(folder.c_str(), 0700);
    }
    std::uint8_t key[kKeySize];
    if (RAND_bytes(key, sizeof key) != 1)
        return false;
    // The temporary file sits in the key's own folder because a hard link cannot cross file
    // systems.
    std::string tmpl = (file.parent_path() / (file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0) {
        OPENSSL_cleanse(key, sizeof key);
        return false;
    }
    // The key is complete and flushed before link() gives it the final name, so no reader finds a
    // half-written key there.
    const bool written = ::fchmod(fd, 0600) == 0 && WriteAll(fd, key, sizeof key) && ::fsync(fd) == 0;
    OPENSSL_cleanse(key, sizeof key);
    ::close(fd);
    // link() fails when another process made the file first; its key is the one to use.
    if (written)
        ::link(tmpl.c_str(), file.c_str());
    ::unlink(tmpl.c_str());
    // True even when link() failed: LoadKey learns which key counts by reading the file again.
    return written;
}

} // namespace

fs::path CPasswordProtector::KeyFile()
{
    if (const char* env = std::getenv("VARNEL_LVSDK_KEYFILE"); env != nullptr && *env != '\0')
        return env;
    fs::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/')
        config = xdg;
    else
        config = HomeFolder() / ".config";
    return config / "VARNEL" / "LVSDK.key";
}

bool CPasswordProtector::LoadKey(std::uint8_t (&key)[32])
{
    // The key is read once per key file and process.
    static std::mutex mutex;
    // The path is kept with the key, so a changed environment variable leads to a fresh read
    // instead of the old key.
    static fs::path cachedFile;
    static std::uint8_t cachedKey[kKeySize];
    static bool cached = false;

    const std::lock_guard<std::mutex> lock(mutex);
    const fs::path file = KeyFile();
    if (cached && file == cachedFile) {
        std::memcpy(key, cachedKey, kKeySize);
        return true;
    }
    int state = ReadKeyFile(file, key);
    if (state == 0 && CreateKeyFile(file))
        state = ReadKeyFile(file, key);
    if (state != 1)
        return false;
    std::memcpy(cachedKey, key, kKeySize);
    cachedFile = file;
    cached = true;
    return true;
}

SProtectedPassword CPasswordProtector::Protect(std::string_view password)
{
    SProtectedPassword form;
    std::memset(&form, 0, sizeof form);
    const std::size_t length = Utf8PrefixLength(password, SProtectedPassword::kMaxLength);
    if (length == 0)
        return form;

    std::uint8_t key[kKeySize];
    if (!LoadKey(key))
        return form;
    // Filled apart from `form`, so a failure halfway returns the zeroed form and no partial
    // ciphertext.
    SProtectedPassword out;
    std::memset(&out, 0, sizeof out);
    CCipherCtx ctx;
    int n = 0;
    // The nonce is drawn anew for each call, since GCM must not use one twice under the same key.
    // The IV length has to be set before key and nonce are given, and the associated data, passed
    // with a null output, must precede the password.
    bool ok = ctx.p != nullptr && RAND_bytes(out.abNonce, sizeof out.abNonce) == 1 &&
              EVP_EncryptInit_ex(ctx.p, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_SET_IVLEN, sizeof out.abNonce, nullptr) == 1 &&
              EVP_EncryptInit_ex(ctx.p, nullptr, nullptr, key, out.abNonce) == 1 &&
              EVP_EncryptUpdate(ctx.p, nullptr, &n, reinterpret_cast<const unsigned char*>(kAssociatedData),
                                sizeof kAssociatedData - 1) == 1 &&
              EVP_EncryptUpdate(ctx.p, out.abCipher, &n, reinterpret_cast<const unsigned char*>(password.data()),
                                static_cast<int>(length)) == 1 &&
              static_cast<std::size_t>(n) == length;
    int tail = 0;
    // GCM adds no padding, so the final call yields no bytes; the tag can be read only after it.
    ok = ok && EVP_EncryptFinal_ex(ctx.p, out.abCipher + n, &tail) == 1 && tail == 0 &&
         EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_GET_TAG, sizeof out.abTag, out.abTag) == 1;
    OPENSSL_cleanse(key, sizeof key);
    if (!ok)
        return form;
    out.nLength = static_cast<std::uint8_t>(length);
    return out;
}

std::string CPasswordProtector::Reveal(const SProtectedPassword& form)
{
    // The one-byte length can hold up to 255 while `plain` has 99 bytes, so larger values are
    // refused.
    if (form.nLength == 0 || form.nLength > SProtectedPassword::kMaxLength)
        return {};
    std::uint8_t key[kKeySize];
    if (!LoadKey(key))
        return {};
    std::uint8_t plain[SProtectedPassword::kMaxLength];
    std::uint8_t tag[sizeof form.abTag];
    std::memcpy(tag, form.abTag, sizeof tag);
    CCipherCtx ctx;
    int n = 0;
    int tail = 0;
    // Steps and associated data must match Protect, or the tag does not verify. The final call
    // compares the tag, so `plain` is turned into text only when ok is true.
    const bool ok =
        ctx.p != nullptr && EVP_DecryptInit_ex(ctx.p, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_SET_IVLEN, sizeof form.abNonce, nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.p, nullptr, nullptr, key, form.abNonce) == 1 &&
        EVP_DecryptUpdate(ctx.p, nullptr, &n, reinterpret_cast<const unsigned char*>(kAssociatedData),
                          sizeof kAssociatedData - 1) == 1 &&
        EVP_DecryptUpdate(ctx.p, plain, &n, form.abCipher, form.nLength) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_SET_TAG, sizeof tag, tag) == 1 &&
        EVP_DecryptFinal_ex(ctx.p, plain + n, &tail) == 1;
    OPENSSL_cleanse(key, sizeof key);
    std::string text;
    if (ok)
        text.assign(reinterpret_cast<const char*>(plain), static_cast<std::size_t>(n + tail));
    OPENSSL_cleanse(plain, sizeof plain);
    return text;
}
