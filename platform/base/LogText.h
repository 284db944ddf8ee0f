#pragma once
// Text from outside (a path, a name the service sent, a message) as a log
// line shows it: nothing in it can end the line early, put a line of its own
// making into the log, or turn the direction in which the rest of the line
// reads. The registration program's log and the main program's sync log
// write their outside text through it.

#include <string>
#include <string_view>

// The text with a backslash doubled; CR, LF and TAB as \r, \n and \t; any
// other control character as \xNN (\u00NN for one of U+0080 to U+009F); the
// line and paragraph separators (U+2028, U+2029) and the marks and controls of
// text direction (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069)
// as \uNNNN; a byte that is not UTF-8 as \xNN. Everything else as it stands.
std::string EscapeLogText(std::string_view text);
