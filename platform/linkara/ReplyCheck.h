#pragma once
#include <string>

namespace linkara {

// True when `body` is the service's error reply: a well-formed document whose
// root element is "zuroot" with an "error" element directly under it. Names
// are compared without regard to case, as the reply readers compare them.
bool IsErrorReply(const std::string& body);

// The same test for a reply stored in a file; when it is an error reply, its
// text goes into `body` and the result is true.
bool ReadErrorReplyFile(const std::string& path, std::string& body);

} // namespace linkara
