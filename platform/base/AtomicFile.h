#pragma once
// Replacing a whole file so that a reader sees either the old or the new one.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// Writes `bytes` to a temporary file beside `path` and renames it over `path`
// only when complete, so a failed write leaves the old file. A new file gets
// mode 0600; a replaced one keeps its mode. A symbolic link at `path` is
// written through (its target is replaced, the link stays); a link whose
// target cannot be resolved is an error. False, with a message in *error
// naming the file and the cause, when a step fails.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr);

// The same, and the temporary file, once written and closed, must pass `check`
// before it takes the place of `path`; when it does not, it is removed, the old
// file stays, and *error says why (the text `check` gave).
using WrittenFileCheck = std::function<bool(const std::filesystem::path& written, std::string& why)>;
bool WriteFileAtomicallyChecked(const std::filesystem::path& path, std::string_view bytes,
                                const WrittenFileCheck& check, std::string* error = nullptr);

// Copies the file `from` to `to` the same way: the bytes go to a temporary file
// in `to`'s folder, which is renamed over `to` only when complete, so a failed
// copy (a full disk) leaves an old `to` whole. The copy is the owner's only
// (0600), or read-only for the owner (0400) with `readOnly`. A link standing at
// `to` is replaced, never followed; `from` must be a regular file. False, with a
// message in *error, when a step fails.
bool CopyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to,
                        std::string* error = nullptr, bool readOnly = false);

// Renames without replacing anything standing at the new name: false when
// something is there or the rename fails. On a file system without the
// no-replace flag it looks first.
bool RenameNoReplace(const std::string& strFrom, const std::string& strTo);
