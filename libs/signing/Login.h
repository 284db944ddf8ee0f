#pragma once
// The login the library keeps for the whole process, and the internal login
// that signing and verification open when it keeps none.

#include "Entrust.h"

#include <memory>
#include <string>

// The caller's profile buffer: a path of at most 263 bytes and its NUL.
constexpr std::size_t kProfileSize = 264;

// The kept login, or nullptr.
EntFile* KeptLogin();
// Replaces the kept login (nullptr releases it).
void KeepLogin(std::unique_ptr<EntFile> login);

// Opens a login from the profile (empty: the first token, whose profile name
// it receives), the password and the ini file. 0 with the login, or 501 to
// 505 or a toolkit code.
int Login(std::string& profile, const char* password, const std::string& iniFile, std::unique_ptr<EntFile>& login);

// Sets an empty profile to the first token's profile name. 0, 505 or a toolkit code.
int GetTokenLoginInfo(std::string& profile, const std::string& iniFile);

// The kept login, opened from profile, password and ini file when there is
// none (and kept); with one kept, its state is asked instead. 0 or a code.
int EnsureLogin(std::string& profile, const char* password, const std::string& iniFile);
