#pragma once
// Outside text (a name from the service, an import file, a reference number)
// becomes part of a path only through these checks.

#include <filesystem>
#include <optional>
#include <string_view>

// True when `name` can stand as one path component: not empty, not "." or "..",
// and without '/', '\\', ':' or a control character.
bool IsSafePathComponent(std::string_view name);

// `root` / `component` when the component is safe and the result stays under
// `root` (links resolved as far as they exist); nullopt otherwise.
std::optional<std::filesystem::path> SafeJoin(const std::filesystem::path& root, std::string_view component);

// True when `path`, resolved as far as it exists, lies under `root` (or is it).
bool IsUnderRoot(const std::filesystem::path& root, const std::filesystem::path& path);
