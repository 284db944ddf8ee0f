#pragma once
// The forms engine as the component sees it: found once per process in the
// application's BIN folder ("libifs%d%d.so", 99 down to 40), then reached
// through the interfaces obtained at that time.

#include "IfsApi.h"

#include <optional>
#include <string>

namespace formsapi {

// The form interface, or null when no engine was found (the search runs at the
// first call and never again; its failure is shown once).
const IFSXfdlInterface* Xfdl();

// A core procedure by number, looked up once at its first use; null (after the
// lookup's message) when it cannot be had.
void* Procedure(int number, const char* name);

// INITIFS with the application name: true when the engine accepted it.
bool InitIfs(const char* applicationName);

// Tells the engine's error registry that a call failed (nothing is shown).
void RegisterFailure(const char* operation, int code);

// Texts handed out by the engine, copied at once (they live until the next call).
std::optional<std::string> Text(const char* text);

// The application folder's BIN, from the registry ("" when the key, the value
// or an absolute path is missing).
std::string ApplicationBin();

} // namespace formsapi
