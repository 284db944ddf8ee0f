#pragma once
// Protects the login password that the shared login state holds: AES-256-GCM
// under a per-user key kept in a file of mode 0600. The key file is
// $VARNEL_LVSDK_KEYFILE when set, else VARNEL/LVSDK.key under the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The protected form of one password, as it lies in the shared segment.
// A length of 0 is the empty password.
struct SProtectedPassword {
    static constexpr std::size_t kMaxLength = 99;
    std::uint8_t nLength;
    std::uint8_t abNonce[12];
    std::uint8_t abTag[16];
    std::uint8_t abCipher[kMaxLength];
};
static_assert(sizeof(SProtectedPassword) == 128);

class CPasswordProtector {
public:
    // The key file this process uses.
    static std::filesystem::path KeyFile();

    // Encrypts at most kMaxLength bytes of `password` (cut on a UTF-8 boundary).
    // An empty password, or one that cannot be protected (no usable key), gives
    // the empty form: the password is then simply not remembered.
    static SProtectedPassword Protect(std::string_view password);

    // The password back as text; empty when the form is empty or does not
    // authenticate (another key, a torn write).
    static std::string Reveal(const SProtectedPassword& form);

private:
    // Loads the key, creating the key file when there is none. False when no
    // usable key can be had (a key file that is not the user's own, or readable
    // by others, is not used).
    static bool LoadKey(std::uint8_t (&key)[32]);
};
