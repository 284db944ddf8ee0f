#pragma once
#include <cstddef>
#include <memory>
#include <string>

namespace linkara {

// The service's error reply is a few hundred bytes: its code and the start of
// its description are all the program shows. A reply that shows itself as one
// is read no further than this, whatever limit its kind of call has.
inline constexpr std::size_t ERROR_REPLY_MAX_BYTES = 8192;

// Watches a reply's body while it arrives, piece by piece, for the shape of
// the service's error reply: a well-formed document whose root element is
// "zuroot" with an "error" element directly under it (names compared without
// regard to case, as the reply readers compare them). No tree is built: the
// watch costs the parse alone, and it stops at once when the root is another
// or a document type is declared (the service's replies never declare one,
// and without a tree each reference to an entity would be parsed again).
// The text of the first "code" and "description" under the first "error" is
// kept, each up to ERROR_REPLY_MAX_BYTES and never past a character that did
// not fit.
class CReplyWatch {
public:
    CReplyWatch();
    ~CReplyWatch();
    CReplyWatch(const CReplyWatch&) = delete;
    CReplyWatch& operator=(const CReplyWatch&) = delete;

    // The next piece of the body.
    void Feed(const char* data, std::size_t size);
    // True once the body, so far well-formed and free of bytes that do not
    // convert, has shown an "error" element under its "zuroot" root.
    bool ErrorSeen() const;
    // The body has ended: true when the whole of it was an error reply, a
    // body the parser accepted to its end.
    bool Finish();
    // An error reply that stands for one cut short: a "zuroot" document with
    // its "error" and the kept text of the "code" and "description" begun so far.
    std::string ShortReply() const;

private:
    struct CState;
    std::unique_ptr<CState> m_state;
};

} // namespace linkara
