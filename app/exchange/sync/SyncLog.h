#pragma once
// The sync log: the text file "SyncLog.txt" in the document's Temp folder into
// which the synchronisation driver, the submission preparation and the kinds
// write what they do. Each run creates it anew; the program's texts go into it
// exactly as given (they carry their own "\n"), through a 4096-byte buffer.
//
// The values in a line (names and texts the service sent) are written escaped
// (EscapeLogText): a line feed, a carriage return, a line separator or a
// control of text direction in one would otherwise put lines of the service's
// making into the log and into the summary that shows it. A line is therefore
// written as a format of the program's with its values (Write), never as a
// text formatted beforehand.

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char SYNC_LOG_FILE[] = "SyncLog.txt";

class CSyncLog {
public:
    static constexpr std::size_t BufferSize = 4096;

    CSyncLog() = default;
    ~CSyncLog();
    CSyncLog(const CSyncLog&) = delete;
    CSyncLog& operator=(const CSyncLog&) = delete;

    // Creates the file anew for its user only (0600), emptying one an earlier
    // run left, and opens it for reading and writing. False when it cannot be
    // made (a link standing at its place is not followed).
    bool Create(const std::filesystem::path& path);
    bool IsOpen() const { return m_fd >= 0; }
    const std::filesystem::path& GetPath() const { return m_path; }

    // Writes the format's own text exactly, without a line end of its own,
    // and each value in its place as printf would, a text value (%s, %c)
    // escaped. The format is the program's: a literal.
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Writes a text of the program's exactly (a fixed line held in a table).
    void WriteText(std::string_view text);
    // Writes the buffer out; false when the file refused something written so far.
    bool Flush();
    // Flushes, then reads the whole file from its start as lines (a line ends
    // at "\n", which is not part of it; a last line without one counts too).
    bool ReadLines(std::vector<std::string>& lines);
    // Flushes and closes the file; it stays on disk.
    bool Close();
    // The length of what was written so far, and taking back everything
    // written after such a length (a kind whose file turned out unreadable
    // midway leaves no lines).
    long long Tell() const;
    bool Rewind(long long nLength);

private:
    int m_fd = -1;
    std::filesystem::path m_path;
    std::array<char, BufferSize> m_buffer{};
    std::size_t m_nUsed = 0;
    bool m_bFailed = false;
};
