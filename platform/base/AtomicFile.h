#pragma once
// Replacing a whole file so that a reader sees either the old or the new one.

#include <filesystem>
#include <string>
#include <string_view>

// Writes `bytes` to a temporary file beside `path` and renames it over `path`
// only when complete, so a failed write leaves the old file. A new file gets
// mode 0600; a replaced one keeps its mode. A symbolic link at `path` is
// written through (its target is replaced, the link stays); a link whose
// target cannot be resolved is an error. False, with a message in *error
// naming the file and the cause, when a step fails.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr);
