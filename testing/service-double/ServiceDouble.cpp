/*
 * Runs a loopback HTTP server that plays a set of servlets and keeps accounts, submissions,
 * projects and downloads as files in one state folder, where tests can prepare and inspect them. A
 * request passes the session check that comes before its body is read, then Handle, which picks
 * the faults, lets Serve do the work, alters the reply and journals it. A submission goes through
 * number, uploads and workflow start, the last of which calls CKpzAssembler. m_mutex guards the
 * state files, sessions and request list; helpers that lock it themselves, such as NextNumber and
 * SessionUser, are called without it held.
 */
#include "ServiceDouble.h"

#include "CodeFileSigning.h"

#include "SafePath.h"
#include "StringUtil.h"
#include "WholeFile.h"

#include <httplib.h>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <ctime>
#include <fstream>
#include <iostream>
#include <netinet/in.h>
#include <random>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

using Items = std::vector<std::pair<std::string, std::string>>;

namespace {

// The last path segment of a request is compared with these names exactly, case included. The
// synchronisation servlets are kept in SyncServlets instead, together with their kinds.
const char* const kLoginServlet = "QoVarnelLoginServlet";
const char* const kVersionServlet = "QoApplicationVersionSyncServlet";
const char* const kGenerateRefServlet = "QoGenerateProjectRefNoServlet";
const char* const kVerifyRefServlet = "QoVerifyProjectRefNoServlet";
const char* const kRegisterServlet = "QoRegisterProjectServlet";
const char* const kSubmServlet = "QoCreateNewSubmServlet";
const char* const kCorresServlet = "QoCreateNewCorresServlet";
const char* const kFormServlet = "QoFormDownloadServlet";
const char* const kCodeFileServlet = "QoCodeFileDownloadServlet";
const char* const kProjectListServlet = "QoDownloadProjectListServlet";
const char* const kProfileServlet = "QoDownloadProjectProfileServlet";
// Login sets the cookie under this name and SessionUser looks for it, so both follow a change
// here.
const char* const kSessionCookie = "ZUSESSIONID";
// One name for three places: PutProject and the registration write the profile under it, and the
// profile download reads it.
const char* const kProfileName = "MasterProfile.XML";

// Error codes of the double's own error replies.
const char* const kCodeBadLogin = "1001";
const char* const kCodeNoSession = "1002";
const char* const kCodeUnknownServlet = "1003";
const char* const kCodeBadRequest = "1004";
const char* const kCodeNotFound = "1005";
const char* const kCodeDamaged = "1007";
const char* const kCodeStarted = "1008";
const char* const kCodeInternal = "1099";

// Goes through the input once, character by character, so an ampersand is escaped once and the
// entities written out are not escaped again.
std::string XmlEscape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Takes finished markup and escapes nothing; values have to go through Element first.
std::string Zuroot(const std::string& inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zuroot>" + inner + "</zuroot>\n";
}

std::string Element(const std::string& name, const std::string& text)
{
    return "<" + name + ">" + XmlEscape(text) + "</" + name + ">";
}

std::string SuccessBody(const std::string& message)
{
    return Zuroot("<success>" + Element("message", message) + "</success>");
}

// The -1 for any other character lets PercentDecode test and convert with the same function.
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The posted login form is decoded with plusIsSpace set; in a query string a plus sign stays a
// plus sign.
std::string PercentDecode(const std::string& s, bool plusIsSpace)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A percent sign without two hex digits behind it is kept as it stands, so "%41%zz"
        // becomes "A%zz" and a broken escape does not fail the request.
        if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else if (s[i] == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += s[i];
        }
    }
    return out;
}

// Items of a query or a form body, in order; a bare item has an empty value.
Items ParseItems(const std::string& text, bool plusIsSpace)
{
    Items items;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('&', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string piece = text.substr(pos, end - pos);
        // Empty pieces vanish: "A=1&&B" gives A with "1" and B with an empty value.
        if (!piece.empty()) {
            // The split is at the first equals sign and comes before the decoding, so a value may
            // hold further ones and encoded separators: "K=a=b%26c" gives K the value "a=b&c".
            size_t eq = piece.find('=');
            if (eq == std::string::npos)
                items.emplace_back(PercentDecode(piece, plusIsSpace), "");
            else
                items.emplace_back(PercentDecode(piece.substr(0, eq), plusIsSpace),
                                   PercentDecode(piece.substr(eq + 1), plusIsSpace));
        }
        pos = end + 1;
    }
    return items;
}

// The first of several equal keys wins and case counts. The pointer leads into the list, so the
// list must outlive its use; null tells a missing item from an empty one.
const std::string* Item(const Items& items, const std::string& key)
{
    for (const auto& [k, v] : items)
        if (k == key)
            return &v;
    return nullptr;
}

// The file's text; empty when it is missing.
std::string ReadText(const fs::path& path)
{
    std::string text;
    ReadWholeFile(path, text);
    return text;
}

// Written beside the target and renamed over it, so a reader never sees half a file.
void WriteText(const fs::path& path, const std::string& content)
{
    fs::create_directories(path.parent_path());
    // The temporary file sits in the target's own folder, because a rename can replace a file in
    // one step only within one file system. Its name is fixed for each target, so two writers of
    // the same target must not run together; the callers hold m_mutex.
    const fs::path temp = path.parent_path() / (".tmp-" + path.filename().string());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out)
            throw std::runtime_error("cannot write " + temp.string());
    }
    // The inner block has ended by now, so the stream is closed and its buffer written out before
    // the new content takes the target's name.
    fs::rename(temp, path);
}

// Adds to the end of a file of the double's own (made when missing).
void AppendText(const fs::path& path, const std::string& content)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// The state files and the log keep one record to a line; a line break inside a value would begin a
// false record.
std::string OneLine(std::string s)
{
    std::replace_if(s.begin(), s.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return s;
}

// Splits at the first equals sign and skips lines without one. The last of several equal keys
// wins, so this cannot be used for the repeated entry lines of outcome.txt. A missing file gives
// an empty map, which callers take as nothing recorded yet.
std::map<std::string, std::string> ReadKeyValues(const fs::path& path)
{
    std::map<std::string, std::string> values;
    std::istringstream in(ReadText(path));
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

void WriteKeyValues(const fs::path& path, const std::map<std::string, std::string>& values)
{
    std::string text;
    for (const auto& [k, v] : values)
        text += k + "=" + OneLine(v) + "\n";
    WriteText(path, text);
}

// A sign needs at least one digit after it. At most 18 characters pass, so a later std::stol stays
// within 64 bits.
bool IsDecimal(const std::string& s)
{
    size_t start = (!s.empty() && s[0] == '-') ? 1 : 0;
    return s.size() > start && s.size() < 19 && s.find_first_not_of("0123456789", start) == std::string::npos;
}

// "25/12/2025 14:03:00" -> "20251225140300"; empty when it is not such a date.
std::string DateStamp(const std::string& text)
{
    std::vector<std::string> parts = Tokenize(ToLower(text), " /-:");
    // Removing empty parts puts the six numbers at fixed indexes even when separators stand side
    // by side. Parts after the sixth are ignored.
    parts.erase(std::remove(parts.begin(), parts.end(), std::string()), parts.end());
    if (parts.size() < 6)
        return {};
    int v[6];
    for (int i = 0; i < 6; ++i) {
        if (parts[i].empty() || parts[i].size() > 4 || parts[i].find_first_not_of("0123456789") != std::string::npos)
            return {};
        v[i] = std::stoi(parts[i]);
    }
    // The year must have four digits, so each stamp is exactly 14 digits long and stamps compare
    // as text in order of time. Download depends on that when it picks a file.
    if (v[0] < 1 || v[0] > 31 || v[1] < 1 || v[1] > 12 || v[2] < 1000 || v[3] > 23 || v[4] > 59 || v[5] > 59)
        return {};
    return StrFormat("%04d%02d%02d%02d%02d%02d", v[2], v[1], v[0], v[3], v[4], v[5]);
}

// Local time in the day-first form that DateStamp reads back. localtime_r fills the caller's
// structure, so threads do not share a buffer.
std::string NowText()
{
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%d/%m/%Y %H:%M:%S", &tm);
    return buffer;
}

// Four draws of eight hex digits each make a token of 32 characters.
std::string RandomToken()
{
    std::random_device device;
    std::string token;
    for (int i = 0; i < 4; ++i)
        token += StrFormat("%08x", static_cast<unsigned>(device()));
    return token;
}

// Looks at the port and the address family only, turning the port from network byte order.
// ShutDownConnection asks for both ends, and the pair of ports picks out the connection.
bool LoopbackPeer(const sockaddr_storage& ss, int port)
{
    if (ss.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&ss);
        return ntohs(in->sin_port) == port;
    }
    if (ss.ss_family == AF_INET6) {
        const auto* in = reinterpret_cast<const sockaddr_in6*>(&ss);
        return ntohs(in->sin6_port) == port;
    }
    return false;
}

// Closes the server side of the request's connection without a byte of reply.
// The socket is shut down, not closed: the server still owns the descriptor.
bool ShutDownConnection(int localPort, int remotePort)
{
    std::error_code ec;
    // The socket is found by walking the process's own descriptors in /proc, which is a Linux
    // facility. Where the folder cannot be read the loop does not run, and the false result sends
    // Handle to its fallback.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        const std::string name = entry.path().filename().string();
        if (!IsDecimal(name))
            continue;
        const int fd = std::stoi(name);
        struct stat st{};
        if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        sockaddr_storage local{}, peer{};
        socklen_t localLen = sizeof local, peerLen = sizeof peer;
        // A listening socket has no peer, so getpeername fails for it and it is passed over.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0)
            continue;
        if (LoopbackPeer(local, localPort) && LoopbackPeer(peer, remotePort)) {
            shutdown(fd, SHUT_RDWR);
            return true;
        }
    }
    return false;
}

// The synchronisation file a kind gets when the state folder holds none.
std::string DefaultSyncFile(const std::string& kind)
{
    // A kind without a branch here leaves this empty, and the file then holds just the date.
    std::string groups;
    if (kind == "CHECKLIST")
        groups = "<checklist_group/>";
    else if (kind == "TEMPLATELIST")
        groups = "<template_area_group/><to_be_release/>";
    else if (kind == "ZUFOLDER")
        groups = "<folder_group/><folder_checklist_assign_group/>";
    else if (kind == "CODETABLES")
        groups = "<code_table_group/>";
    else if (kind == "CODEFILES")
        groups = "<code_file_group/>";
    return Zuroot(Element("synchronization_date", NowText()) + groups);
}

// A stored file whose synchronisation date is written "<synchronization_date/>"
// is dated at the reply, as a file the double makes itself is, so a client that
// keeps the date as its last synchronisation is not due again at once. Any
// other form is sent as it stands (an empty date included, for tests of a
// reply without one).
std::string StampSyncDate(std::string text)
{
    static const std::string kToStamp = "<synchronization_date/>";
    const std::size_t at = text.find(kToStamp);
    if (at != std::string::npos)
        text.replace(at, kToStamp.size(), Element("synchronization_date", NowText()));
    return text;
}

// The outcomes after which a submission's workflow counts as started.
bool IsStarted(const std::string& status)
{
    return status == "ASSEMBLED" || status == "NO_SPLIT_SET";
}

// The check that runs before the body is read asks this too, so that a POST to an unknown servlet
// goes on to Serve and gets its 404 rather than a 401.
bool IsKnownServlet(const std::string& servlet)
{
    static const std::vector<std::string> known = {
        kLoginServlet, kVersionServlet, kGenerateRefServlet, kVerifyRefServlet, kRegisterServlet, kSubmServlet,
        kCorresServlet, kFormServlet, kCodeFileServlet, kProjectListServlet, kProfileServlet};
    if (std::find(known.begin(), known.end(), servlet) != known.end())
        return true;
    for (const auto& [name, kind] : CServiceDouble::SyncServlets())
        if (name == servlet)
            return true;
    return false;
}

} // namespace

// Keeps a reply apart from httplib's response until the faults have been applied, so that a fault
// can replace it as a whole. An empty setCookie means that no such header is sent.
struct CServiceDouble::CReply {
    int status = 200;
    std::string body;
    std::string contentType = "text/xml; charset=UTF-8";
    std::string setCookie;

    static CReply Xml(const std::string& body)
    {
        CReply r;
        r.body = body;
        return r;
    }
    // The status goes into the HTTP reply, while code and description appear only in the XML body;
    // both texts are escaped by Element.
    static CReply Error(int status, const std::string& code, const std::string& description)
    {
        CReply r;
        r.status = status;
        r.body = Zuroot("<error>" + Element("code", code) + Element("description", description) + "</error>");
        return r;
    }
    static CReply File(const std::string& content)
    {
        CReply r;
        r.body = content;
        r.contentType = "application/octet-stream";
        return r;
    }
};

const std::vector<std::pair<std::string, std::string>>& CServiceDouble::SyncServlets()
{
    // The second value is also the folder name below sync. PutSyncFile stores under the upper-case
    // kind, so these have to stay in upper case to be found.
    static const std::vector<std::pair<std::string, std::string>> servlets = {
        {"QoChecklistSyncServlet", "CHECKLIST"},
        {"QoFormTemplateAreaSyncServlet", "TEMPLATELIST"},
        {"QoFolderSyncServlet", "ZUFOLDER"},
        {"QoCodeSyncServlet", "CODETABLES"},
        {"QoCodeFileSyncServlet", "CODEFILES"},
    };
    return servlets;
}

CServiceDouble::CServiceDouble(fs::path stateDir) : m_state(std::move(stateDir))
{
    // The state holds test accounts with their passwords: keep a new folder to its owner.
    if (!fs::exists(m_state)) {
        // Only a folder made here has its mode set; one that exists already keeps the permissions
        // it has.
        fs::create_directories(m_state);
        fs::permissions(m_state, fs::perms::owner_all, fs::perm_options::replace);
    }
    // The default place of the rules. Start and every handled request look at it again, so editing
    // the file works while the server runs.
    m_faultFile = m_state / "faults.txt";
}

CServiceDouble::~CServiceDouble()
{
    // The server thread and its handlers use this object's members, so they must have ended before
    // those are destroyed.
    Stop();
}

bool CServiceDouble::Start(int port)
{
    if (m_server)
        return false;
    // A client that hangs up must not end the process that hosts the double.
    std::signal(SIGPIPE, SIG_IGN);
    // An earlier Stop leaves the flag set, and Sleep would then return at once after a restart.
    m_stopping = false;
    ReloadFaultFile();
    m_server = std::make_unique<httplib::Server>();
    // The server gets the limit as it is now; a later SetRequestLimit reaches it only with the
    // next Start.
    m_server->set_payload_max_length(static_cast<size_t>(m_requestLimit));
    // Runs before a body is read.
    m_server->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        return RefuseUploadWithoutSession(req, res) ? httplib::Server::HandlerResponse::Handled
                                                    : httplib::Server::HandlerResponse::Unhandled;
    });
    // One handler takes every path, so a request for an unknown servlet is counted, can be given a
    // fault and is journaled like any other.
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
    m_server->Get(".*", handler);
    m_server->Post(".*", handler);
    // Binding is done here and not in the thread, so a port in use is reported by the return value
    // and BaseUrl holds the right port as soon as Start returns. Port 0 lets the system choose
    // one.
    if (port == 0) {
        m_port = m_server->bind_to_any_port("127.0.0.1");
        if (m_port <= 0) {
            m_server.reset();
            return false;
        }
    } else {
        if (!m_server->bind_to_port("127.0.0.1", port)) {
            m_server.reset();
            return false;
        }
        m_port = port;
    }
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    return true;
}

void CServiceDouble::Stop()
{
    if (!m_server)
        return;
    {
        // The flag changes under the mutex that Sleep waits with, so a sleeper between its test
        // and its wait cannot miss the wake-up. Without waking them, delayed requests would hold
        // up the shutdown for the rest of their delay.
        std::lock_guard lock(m_sleepMutex);
        m_stopping = true;
    }
    m_sleepWake.notify_all();
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
    // Comes after the join, because the thread works on this server object until it ends.
    m_server.reset();
}

std::string CServiceDouble::BaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

void CServiceDouble::SetFaultFile(const fs::path& file)
{
    {
        std::lock_guard lock(m_mutex);
        m_faultFile = file;
        // A size that no real file has makes the next comparison fail, so the new file is read
        // even if its time equals the old one's.
        m_faultFileSize = static_cast<uintmax_t>(-1);
    }
    // Called after the block has released m_mutex, which ReloadFaultFile takes itself.
    ReloadFaultFile();
}

bool CServiceDouble::SetFaults(const std::string& rules, std::string* error)
{
    // Leaves the fault file alone. Rules set here hold until that file is seen to have changed,
    // and then its content replaces them.
    return m_faults.Set(rules, error);
}

void CServiceDouble::ClearFaults()
{
    // A fault file that has not changed since it was last read does not bring its rules back.
    m_faults.Clear();
}

void CServiceDouble::ReloadFaultFile()
{
    std::lock_guard lock(m_mutex);
    std::error_code ec;
    // No file means no change: rules set by call stay in force.
    if (!fs::exists(m_faultFile, ec))
        return;
    const auto time = fs::last_write_time(m_faultFile, ec);
    const auto size = fs::file_size(m_faultFile, ec);
    // Reading only after a change matters beyond the saving, because Set restarts the call
    // counters. If every request read the file again, each count would stand at 1 and a rule for
    // the second call would never apply.
    if (ec || (time == m_faultFileTime && size == m_faultFileSize))
        return;
    // Remembered before the rules are parsed, so a file with a bad line is reported once and not
    // at every request; the previous rules stay meanwhile.
    m_faultFileTime = time;
    m_faultFileSize = size;
    std::string error;
    if (!m_faults.Set(ReadText(m_faultFile), &error))
        std::cerr << "service double: " << m_faultFile.string() << ": " << error << std::endl;
}

void CServiceDouble::AddUser(const std::string& userId, const std::string& password)
{
    std::lock_guard lock(m_mutex);
    std::string text = ReadText(m_state / "users.txt");
    // A file edited by hand may lack its last line end, and the new account would then be joined
    // to the previous one.
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    WriteText(m_state / "users.txt", text + userId + "\t" + password + "\n");
    // WriteText puts a new file in the old one's place, so the owner-only mode has to be set again
    // after each write.
    fs::permissions(m_state / "users.txt", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
}

void CServiceDouble::SetVersionReply(const std::string& compatibility, const std::string& upgradeFlag)
{
    std::lock_guard lock(m_mutex);
    WriteKeyValues(m_state / "version.txt", {{"compatibility", compatibility}, {"upgrade_flag", upgradeFlag}});
}

void CServiceDouble::PutSyncFile(const std::string& kind, const std::string& since, const std::string& content)
{
    // An empty `since` stores the full file. Otherwise the file is named by its stamp: "25/12/2025
    // 14:03:00" gives 20251225140300.xml, which Download considers for clients whose last
    // synchronisation was at that time or later.
    std::string name = "full.xml";
    if (!since.empty()) {
        const std::string stamp = DateStamp(since);
        if (stamp.empty())
            throw std::invalid_argument("not a date: " + since);
        name = stamp + ".xml";
    }
    if (!IsSafePathComponent(kind))
        throw std::invalid_argument("not a kind: " + kind);
    std::lock_guard lock(m_mutex);
    WriteText(m_state / "sync" / ToUpper(kind) / name, content);
}

void CServiceDouble::PutForm(long id, const std::string& content)
{
    std::lock_guard lock(m_mutex);
    WriteText(m_state / "forms" / std::to_string(id), content);
}

void CServiceDouble::PutCodeFile(long id, const std::string& content)
{
    std::lock_guard lock(m_mutex);
    WriteText(m_state / "codefiles" / std::to_string(id), content);
}

void CServiceDouble::PutCodeFileSignature(long id, const std::string& signature)
{
    std::lock_guard lock(m_mutex);
    // The suffix is the one Download adds to the file's number when the signature is asked for.
    WriteText(m_state / "codefiles" / (std::to_string(id) + ".p7s"), signature);
}

void CServiceDouble::SetCodeSigner(const std::string& keyAndCertificatePem)
{
    std::lock_guard lock(m_mutex);
    WriteText(m_state / "codesigner.pem", keyAndCertificatePem);
}

bool CServiceDouble::PutSignedCodeFile(long id, const std::string& content, const std::string& location,
                                       const std::string& name, const std::string& lastUpdate)
{
    std::lock_guard lock(m_mutex);
    const fs::path signer = m_state / "codesigner.pem";
    // Signing comes before any writing, so without a signer, or when no signature results, the
    // stored code file and signature stay as they were and the caller gets false.
    const std::string signature = fs::is_regular_file(signer)
                                      ? SignCodeFile(ReadText(signer), content, location, name, lastUpdate)
                                      : std::string();
    if (signature.empty())
        return false;
    WriteText(m_state / "codefiles" / std::to_string(id), content);
    WriteText(m_state / "codefiles" / (std::to_string(id) + ".p7s"), signature);
    return true;
}

void CServiceDouble::PutProject(const std::string& projectRef, const std::string& owner, const std::string& typeCode,
                                const std::string& typeDescription, const std::string& profile)
{
    if (!IsSafePathComponent(projectRef))
        throw std::invalid_argument("not a project reference: " + projectRef);
    std::lock_guard lock(m_mutex);
    const fs::path folder = m_state / "projects" / projectRef;
    // The project is entered as registered, so it appears in the project list at once. With an
    // empty owner it is listed for every user.
    WriteKeyValues(folder / "project.txt", {{"owner", owner},
                                            {"registered", "yes"},
                                            {"type_code", typeCode},
                                            {"type_description", typeDescription}});
    WriteText(folder / kProfileName, profile);
}

fs::path CServiceDouble::SubmissionFolder(const std::string& number) const
{
    return m_state / "submissions" / number;
}

fs::path CServiceDouble::ProjectFolder(const std::string& projectRef) const
{
    return m_state / "projects" / projectRef;
}

std::vector<std::string> CServiceDouble::Submissions() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> numbers;
    std::error_code ec;
    // The error code form turns a missing folder into an empty list instead of an exception.
    for (const auto& entry : fs::directory_iterator(m_state / "submissions", ec))
        if (entry.is_directory())
            numbers.push_back(entry.path().filename().string());
    // Directory order is not defined. The numbers are padded to six digits, so sorting them as
    // text also puts those of one prefix in order of issue, up to 999999.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

CSubmissionOutcome CServiceDouble::ReadOutcome(const std::string& number) const
{
    std::lock_guard lock(m_mutex);
    CSubmissionOutcome outcome;
    outcome.number = number;
    if (!IsSafePathComponent(number))
        return outcome;
    const fs::path folder = SubmissionFolder(number);
    if (!fs::exists(folder / "info.txt"))
        return outcome;
    // Says just that the number was issued. The fields from outcome.txt keep their initial values
    // until a workflow start has written that file.
    outcome.found = true;
    auto info = ReadKeyValues(folder / "info.txt");
    outcome.kind = info["kind"];
    outcome.user = info["user"];
    outcome.projectRef = info["project_ref"];
    outcome.lastSubNo = info["last_sub_no"];
    outcome.xrefNo = info["xref_no"];

    std::istringstream uploads(ReadText(folder / "uploads.txt"));
    std::string line;
    while (std::getline(uploads, line)) {
        auto parts = Tokenize(line, "\t");
        // Name, type and size, as Upload writes them; a line with another number of fields is
        // passed over.
        if (parts.size() == 3)
            outcome.uploads.push_back({parts[0], parts[1], std::stoull(parts[2])});
    }

    // Read line by line and not through ReadKeyValues, because the entry key is repeated and a map
    // would keep the last one alone.
    std::istringstream result(ReadText(folder / "outcome.txt"));
    while (std::getline(result, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "workflow_starts") outcome.workflowStarts = std::stoi(value);
        else if (key == "status") outcome.status = value;
        else if (key == "message") outcome.message = value;
        else if (key == "zip") outcome.zipName = value;
        else if (key == "zip_size") outcome.zipSize = std::stoull(value);
        else if (key == "segments") outcome.segments = std::stoi(value);
        else if (key == "entry") {
            // Stored as CRC in hex, size and name, so "cbf43926", "9" and "plan.txt" become a
            // nine-byte entry; the outcome's fields take them in reverse order.
            auto parts = Tokenize(value, "\t");
            if (parts.size() == 3)
                outcome.entries.push_back(
                    {parts[2], std::stoull(parts[1]), static_cast<uint32_t>(std::stoul(parts[0], nullptr, 16))});
        }
    }
    // Set whether or not anything was unpacked, so the folder need not exist.
    outcome.unzipFolder = folder / "unzipped";
    return outcome;
}

std::vector<CRequestRecord> CServiceDouble::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void CServiceDouble::SetRequestLimit(std::uint64_t bytes)
{
    // Zero brings back 512 MiB. StartWorkflow also derives its limit for unpacked data from this
    // value and reads it at the time of the start.
    m_requestLimit = bytes > 0 ? bytes : 512ull << 20;
}

bool CServiceDouble::RefuseUploadWithoutSession(const httplib::Request& req, httplib::Response& res)
{
    if (req.method != "POST")
        return false;
    const size_t slash = req.path.find_last_of('/');
    const std::string servlet = slash == std::string::npos ? req.path : req.path.substr(slash + 1);
    // A login cannot have a session yet, and an unknown servlet is left for Serve to answer, so
    // both pass on with their bodies read as usual.
    if (servlet == kLoginServlet || !IsKnownServlet(servlet) || !SessionUser(req).empty())
        return false;
    // A request refused here does not reach Handle, so it is journaled in this place. For the same
    // reason it does not count towards a fault rule.
    CRequestRecord record;
    record.method = req.method;
    record.target = req.target;
    record.servlet = servlet;
    const CReply reply = CReply::Error(401, kCodeNoSession, "Session not valid. Please login again.");
    res.status = reply.status;
    res.set_content(reply.body, reply.contentType.c_str());
    // The body that was not read cannot be told from the next request.
    res.set_header("Connection", "close");
    record.status = reply.status;
    Journal(record);
    return true;
}

void CServiceDouble::Journal(const CRequestRecord& record)
{
    std::lock_guard lock(m_mutex);
    // Requests hands out these records; the shortening below concerns the log line alone.
    m_requests.push_back(record);
    // The login's values (a password among them) never reach the log, even
    // when a client puts them into the address: only their names are kept.
    std::string target = record.target;
    if (record.servlet == kLoginServlet) {
        if (const size_t mark = target.find('?'); mark != std::string::npos) {
            std::string names;
            // "?USERID=a&PASSWORD=b" is logged as "?USERID=&PASSWORD=".
            for (const auto& item : Tokenize(target.substr(mark + 1), "&"))
                names += (names.empty() ? "?" : "&") + item.substr(0, item.find('=')) + "=";
            target = target.substr(0, mark) + names;
        }
    }
    // Five fields separated by tabs, with a dash where no fault applied. A dropped connection
    // shows the status 0.
    const std::string line = record.method + '\t' + record.servlet + '\t' + std::to_string(record.status) + '\t' +
                             (record.fault.empty() ? "-" : record.fault) + '\t' + OneLine(target) + '\n';
    // The user's only, and never through a link standing at its name.
    const fs::path log = m_state / "requests.log";
    // The mode given to open applies only when the file is created; the fchmod below brings an
    // existing log to the same mode.
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    // A log that cannot be opened does not disturb the request, which is answered all the same and
    // stays in m_requests.
    if (fd < 0)
        return;
    ::fchmod(fd, 0600);
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    (void)written;
    ::close(fd);
}

void CServiceDouble::Sleep(int ms)
{
    std::unique_lock lock(m_sleepMutex);
    // Ends early once Stop has set the flag. The predicate also sends the thread back to waiting
    // after a wake-up without cause.
    m_sleepWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping.load(); });
}

std::string CServiceDouble::SessionUser(const httplib::Request& req)
{
    const std::string prefix = std::string(kSessionCookie) + "=";
    // A client may send several Cookie headers, each with several cookies, so all of them are
    // tried until a token is known. An empty result means no valid session; the sessions are held
    // in memory, so a newly made double knows none.
    const size_t count = req.get_header_value_count("Cookie");
    std::lock_guard lock(m_mutex);
    for (size_t i = 0; i < count; ++i) {
        for (auto cookie : Tokenize(req.get_header_value("Cookie", i), ";")) {
            cookie = Trim(cookie);
            if (cookie.compare(0, prefix.size(), prefix) != 0)
                continue;
            auto it = m_sessions.find(cookie.substr(prefix.size()));
            if (it != m_sessions.end())
                return it->second;
        }
    }
    return {};
}

std::string CServiceDouble::NextNumber(const std::string& counter, const std::string& prefix)
{
    std::lock_guard lock(m_mutex);
    // Read, raised and written back under one lock, so two requests cannot get the same number.
    // The file carries the count over a restart: after 41 submissions the next number is
    // SUB000042.
    auto counters = ReadKeyValues(m_state / "counters.txt");
    const int next = AtoI(counters[counter]) + 1;
    counters[counter] = std::to_string(next);
    WriteKeyValues(m_state / "counters.txt", counters);
    return StrFormat("%s%06d", prefix.c_str(), next);
}

void CServiceDouble::Handle(const httplib::Request& req, httplib::Response& res)
{
    // Done before the counting, so rules changed on disk already apply to this request.
    ReloadFaultFile();
    CRequestRecord record;
    record.method = req.method;
    record.target = req.target;
    const size_t slash = req.path.find_last_of('/');
    record.servlet = slash == std::string::npos ? req.path : req.path.substr(slash + 1);
    const size_t mark = req.target.find('?');
    const Items items = ParseItems(mark == std::string::npos ? "" : req.target.substr(mark + 1), false);
    record.items = items;

    // One request can count under four keys: a submission upload counts for its servlet, for every
    // request, for the servlet with its REQTYPE and for UPLOAD.
    std::vector<std::string> keys = {record.servlet, "*"};
    if (const std::string* reqType = Item(items, "REQTYPE")) {
        keys.push_back(record.servlet + ":" + *reqType);
        if (*reqType == "UPLOADFILE" && (record.servlet == kSubmServlet || record.servlet == kCorresServlet))
            keys.push_back("UPLOAD");
    }
    const CFaultDecision decision = m_faults.Next(keys);
    // The delay comes before every other fault and before the work, with no lock held, so other
    // requests go on meanwhile.
    if (decision.delayMs > 0)
        Sleep(decision.delayMs);

    // Journals before it closes the connection, so a test that notices the broken connection finds
    // the record in place.
    auto drop = [&] {
        record.status = 0;
        Journal(record);
        if (!ShutDownConnection(m_port, req.remote_port)) {
            // Fallback: the reply breaks off after its headers.
            res.set_content_provider(1, "text/plain", [](size_t, size_t, httplib::DataSink&) { return false; });
        }
    };

    CReply reply;
    // Answered before Serve is called, so nothing in the state folder has changed when the client
    // retries.
    if (decision.fault && decision.fault->kind == EFaultKind::Drop) {
        record.fault = "drop";
        drop();
        return;
    }
    if (decision.fault && decision.fault->kind == EFaultKind::Error) {
        record.fault = "error";
        reply = CReply::Error(decision.fault->status, decision.fault->code, decision.fault->description);
    } else {
        // An exception from the work, such as a failed write, becomes a 500 with a fixed text; its
        // own message goes to the error stream only.
        try {
            reply = Serve(req, record, items);
        } catch (const std::exception& e) {
            reply = CReply::Error(500, kCodeInternal, "Internal fault of the service double");
            std::cerr << "service double: " << record.servlet << ": " << e.what() << std::endl;
        }
        // Here the work is done already: a number has been issued or a file stored although the
        // client hears nothing. A repeated request therefore meets the changed state.
        if (decision.fault && decision.fault->kind == EFaultKind::Lost) {
            record.fault = "lost";
            drop();
            return;
        }
        // This and the next two faults replace the whole reply, its cookie included. After a login
        // the session exists then, but the client has not been given its token.
        if (decision.fault && decision.fault->kind == EFaultKind::Malformed) {
            record.fault = "malformed";
            reply = CReply::Xml("<zuroot><success><message>Service trouble");
        }
        if (decision.fault && decision.fault->kind == EFaultKind::Reply) {
            record.fault = "reply";
            reply = CReply::Xml(decision.fault->body);
        }
        if (decision.fault && decision.fault->kind == EFaultKind::Html) {
            // What a proxy or a portal in between sends with success.
            record.fault = "html";
            reply = CReply::Xml("<html><head><title>Service unavailable</title></head>"
                                "<body><p>The service is down for maintenance.</p></body></html>");
            reply.contentType = "text/html; charset=UTF-8";
        }
    }
    res.status = reply.status;
    if (!reply.setCookie.empty())
        res.set_header("Set-Cookie", reply.setCookie);
    if (decision.largeSize > 0) {
        // An error reply made large stays one error reply: its description
        // runs on with the blanks.
        std::string head = reply.body;
        // The text is cut just before the description's closing tag, so the blanks land inside the
        // description and the XML stays well-formed.
        std::string tail;
        if (record.fault == "error") {
            const std::size_t end = head.rfind("</description>");
            tail = head.substr(end);
            head.erase(end);
        }
        // Both faults are named when two applied, as in "error large".
        record.fault = record.fault.empty() ? "large" : record.fault + " large";
        StreamPadded(res, head, tail, decision.largeSize, reply.contentType);
    } else {
        res.set_content(reply.body, reply.contentType.c_str());
    }
    // A padded reply is journaled before its body goes out, since the content provider runs after
    // this handler has returned.
    record.status = reply.status;
    Journal(record);
}

// The head of the reply, blanks, and its tail, `size` bytes in all, in pieces
// of 64 KiB, with no length announced: the client can only stop it while it
// arrives. What each piece's write accepted is counted.
void CServiceDouble::StreamPadded(httplib::Response& res, const std::string& head, const std::string& tail,
                                  std::uint64_t size, const std::string& contentType)
{
    {
        // Reset before the provider is registered, so that a StreamedBytes call made from now on
        // waits for this reply and does not see the previous count.
        std::lock_guard lock(m_streamMutex);
        m_bStreaming = true;
        m_nStreamed = 0;
    }
    // A size smaller than the reply itself adds no blanks; the reply then goes out whole.
    const std::uint64_t total = std::max<std::uint64_t>(size, head.size() + tail.size());
    const std::uint64_t tailAt = total - tail.size();
    // The provider is called after this function has returned, so the position lives in shared
    // memory and head and tail are captured as copies.
    auto sent = std::make_shared<std::uint64_t>(0);
    res.set_chunked_content_provider(
        contentType,
        [this, head, tail, total, tailAt, sent](size_t, httplib::DataSink& sink) {
            constexpr std::uint64_t kPiece = 64 * 1024;
            if (*sent >= total) {
                sink.done();
                return true;
            }
            // With a head of 100 bytes, a tail of 30 and a size of 200000, three pieces of 65536
            // bytes are followed by one of 3392, which holds 3362 blanks and then the tail.
            const std::uint64_t n = std::min(kPiece, total - *sent);
            const std::uint64_t end = *sent + n;
            std::uint64_t at = *sent;
            std::string piece;
            piece.reserve(static_cast<std::size_t>(n));
            if (at < head.size()) {
                const std::uint64_t upTo = std::min<std::uint64_t>(end, head.size());
                piece.append(head, static_cast<std::size_t>(at), static_cast<std::size_t>(upTo - at));
                at = upTo;
            }
            if (at < std::min(end, tailAt)) {
                const std::uint64_t upTo = std::min(end, tailAt);
                piece.append(static_cast<std::size_t>(upTo - at), ' ');
                at = upTo;
            }
            // Whatever is left of the piece lies at or after tailAt, because the two steps above
            // have used up head and blanks. The offset also works when a tail is spread over two
            // pieces.
            if (at < end)
                piece.append(tail, static_cast<std::size_t>(at - tailAt), static_cast<std::size_t>(end - at));
            // A failed write means the client has gone; returning false ends the stream, and this
            // piece is not counted.
            if (!sink.write(piece.data(), piece.size()))
                return false;
            *sent += n;
            std::lock_guard lock(m_streamMutex);
            m_nStreamed = *sent;
            return true;
        },
        [this](bool) {
            // Runs when the stream ends, completed or broken off, and releases a waiting
            // StreamedBytes.
            std::lock_guard lock(m_streamMutex);
            m_bStreaming = false;
            m_streamEnded.notify_all();
        });
}

std::uint64_t CServiceDouble::StreamedBytes(std::chrono::milliseconds wait)
{
    std::unique_lock lock(m_streamMutex);
    // If the time runs out first, the count so far is returned.
    m_streamEnded.wait_for(lock, wait, [this] { return !m_bStreaming; });
    return m_nStreamed;
}

CServiceDouble::CReply CServiceDouble::Serve(const httplib::Request& req, CRequestRecord& record, const Items& items)
{
    const std::string& servlet = record.servlet;
    // The order of the checks decides the reply: an unknown servlet gives 404 even without a
    // session, and the login comes before the session check because it creates the session.
    if (!IsKnownServlet(servlet))
        return CReply::Error(404, kCodeUnknownServlet, "Unknown servlet " + servlet);
    if (servlet == kLoginServlet)
        return Login(req, record.user);
    record.user = SessionUser(req);
    if (record.user.empty())
        return CReply::Error(401, kCodeNoSession, "Session not valid. Please login again.");

    // The registration always carries a file; the submission and correspondence servlets do so for
    // one REQTYPE and are called with GET for the others.
    const bool upload = servlet == kRegisterServlet ||
                        ((servlet == kSubmServlet || servlet == kCorresServlet) && Item(items, "REQTYPE") &&
                         *Item(items, "REQTYPE") == "UPLOADFILE");
    if (upload && (req.method != "POST" || !req.is_multipart_form_data()))
        return CReply::Error(400, kCodeBadRequest, "A file upload is a multipart POST");
    if (!upload && req.method != "GET")
        return CReply::Error(400, kCodeBadRequest, servlet + " is called with GET");

    // From here on one request works at a time, so work made of several separate m_mutex sections
    // is not interleaved with another request's. This lock is taken first and m_mutex inside it;
    // the opposite order could deadlock.
    std::lock_guard work(m_workMutex);
    if (servlet == kVersionServlet) {
        auto version = ReadKeyValues(m_state / "version.txt");
        // Without a stored reply the client is told that it is compatible and that no upgrade is
        // flagged.
        const std::string compatibility = version.count("compatibility") ? version["compatibility"] : "Y";
        const std::string upgrade = version.count("upgrade_flag") ? version["upgrade_flag"] : "N";
        return CReply::Xml(Zuroot(Element("compatibility", compatibility) + Element("upgrade_flag", upgrade)));
    }
    if (servlet == kGenerateRefServlet || servlet == kVerifyRefServlet || servlet == kRegisterServlet)
        return ProjectRequest(req, servlet, record.user, items);
    if (servlet == kSubmServlet || servlet == kCorresServlet)
        return Submission(req, servlet, record.user, items);
    // What remains are the synchronisation files, forms, code files, profiles and the project
    // list.
    return Download(servlet, record.user, items);
}

// `account` is the journal record's user: it stays empty when the login fails and names the
// session's user when it succeeds.
CServiceDouble::CReply CServiceDouble::Login(const httplib::Request& req, std::string& account)
{
    if (req.method != "POST")
        return CReply::Error(400, kCodeBadRequest, "The login is posted");
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0)
        return CReply::Error(400, kCodeBadRequest, "The login is form-encoded");
    const Items fields = ParseItems(req.body, true);
    const std::string* userId = Item(fields, "USERID");
    const std::string* password = Item(fields, "PASSWORD");
    // The version merely has to be present; its value does not influence the result.
    if (userId == nullptr || password == nullptr || Item(fields, "VERSION") == nullptr)
        return CReply::Error(400, kCodeBadRequest, "USERID, PASSWORD and VERSION are required");

    {
        std::lock_guard lock(m_mutex);
        std::istringstream users(ReadText(m_state / "users.txt"));
        std::string line;
        while (std::getline(users, line)) {
            // Accepts a file with CR LF line ends, where the CR would otherwise count as part of
            // the password.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const size_t tab = line.find('\t');
            if (line.empty() || line[0] == '#' || tab == std::string::npos)
                continue;
            // The user ID is compared without regard to case, the password exactly. The account is
            // kept in upper case, so sessions and project owners show one spelling however the
            // user typed it.
            if (!userId->empty() && EqualsNoCase(line.substr(0, tab), *userId) && line.substr(tab + 1) == *password)
                account = ToUpper(line.substr(0, tab));
        }
    }
    if (account.empty())
        return CReply::Error(403, kCodeBadLogin, "Invalid user ID or password.");

    const std::string token = RandomToken();
    {
        std::lock_guard lock(m_mutex);
        // Each login adds a token and leaves earlier ones valid, so one user can have several
        // sessions.
        m_sessions[token] = account;
    }
    CReply reply = CReply::Xml(SuccessBody("Login successful"));
    reply.setCookie = std::string(kSessionCookie) + "=" + token + "; Path=/; HttpOnly";
    return reply;
}

CServiceDouble::CReply CServiceDouble::Submission(const httplib::Request& req, const std::string& servlet,
                                                  const std::string& user, const Items& items)
{
    const bool correspondence = servlet == kCorresServlet;
    const std::string* reqType = Item(items, "REQTYPE");
    const std::string* projectRef = Item(items, "PROJECTREFNO");
    const std::string numberKey = correspondence ? "CORRESPONDENCENO" : "SUBMISSIONNO";
    if (reqType == nullptr)
        return CReply::Error(400, kCodeBadRequest, "REQTYPE is missing");

    if (*reqType == (correspondence ? "REQCORRESNO" : "REQSUBMNO")) {
        const std::string* lastSub = Item(items, "LASTSUBNO");
        const std::string* xref = Item(items, "XREFCORRESPONDENCENO");
        if (correspondence && (lastSub == nullptr || xref == nullptr))
            return CReply::Error(400, kCodeBadRequest, "LASTSUBNO and XREFCORRESPONDENCENO are required");
        // Called before m_mutex is taken below, since NextNumber takes it itself.
        const std::string number =
            correspondence ? NextNumber("correspondence", "COR") : NextNumber("submission", "SUB");
        std::map<std::string, std::string> info = {{"kind", correspondence ? "correspondence" : "submission"},
                                                   {"user", user},
                                                   {"project_ref", projectRef ? *projectRef : ""}};
        if (correspondence) {
            info["last_sub_no"] = *lastSub;
            info["xref_no"] = *xref;
        }
        {
            std::lock_guard lock(m_mutex);
            // This file makes the number known: uploads and the start are refused for a number
            // without it. A submission without a project reference is stored with an empty one.
            WriteKeyValues(SubmissionFolder(number) / "info.txt", info);
        }
        return CReply::Xml(Zuroot(Element(correspondence ? "correspondence_no" : "submission_no", number)));
    }

    const std::string* number = Item(items, numberKey);
    if (*reqType != "UPLOADFILE" && *reqType != "STARTWORKFLOW")
        return CReply::Error(400, kCodeBadRequest, "Unknown REQTYPE " + *reqType);
    if (number == nullptr)
        return CReply::Error(400, kCodeBadRequest, numberKey + " is missing");
    {
        std::lock_guard lock(m_mutex);
        const auto info = ReadKeyValues(SubmissionFolder(*number) / "info.txt");
        // The kind must fit the servlet, so a correspondence number is not accepted by the
        // submission servlet, nor the other way round.
        const bool known = IsSafePathComponent(*number) && info.count("kind") &&
                           info.at("kind") == (correspondence ? "correspondence" : "submission");
        if (!known)
            return CReply::Error(404, kCodeNotFound, "Unknown " + numberKey + " " + *number);
    }
    // The block above has released m_mutex, which StartWorkflow and Upload each take for their
    // whole work.
    if (*reqType == "STARTWORKFLOW")
        return StartWorkflow(*number);

    const std::string* fileType = Item(items, "FILETYPE");
    const std::string* fileName = Item(items, "FILENAME");
    if (fileType == nullptr || fileName == nullptr)
        return CReply::Error(400, kCodeBadRequest, "FILETYPE and FILENAME are required");
    return Upload(req, *number, *fileType, *fileName);
}

CServiceDouble::CReply CServiceDouble::Upload(const httplib::Request& req, const std::string& number,
                                              const std::string& fileType,
                                              const std::string& fileName)
{
    if (fileType != "XMLFILE" && fileType != "DATAFILE")
        return CReply::Error(400, kCodeBadRequest, "Unknown FILETYPE " + fileType);
    // The name becomes part of a path below, so a name with folders in it has to be turned away
    // first.
    if (!IsSafePathComponent(fileName))
        return CReply::Error(400, kCodeBadRequest, "FILENAME is not a plain file name");
    if (!req.has_file("file"))
        return CReply::Error(400, kCodeBadRequest, "No file part named file");
    const httplib::MultipartFormData part = req.get_file_value("file");
    // The name is sent twice, in the address and in the file part, and both must agree to the
    // letter.
    if (part.filename != fileName)
        return CReply::Error(400, kCodeBadRequest, "The file part is named " + part.filename + ", FILENAME says " + fileName);

    std::lock_guard lock(m_mutex);
    const fs::path folder = SubmissionFolder(number);
    auto outcome = ReadKeyValues(folder / "outcome.txt");
    // After a start that failed the status is another one, so damaged or missing files can still
    // be sent again.
    if (IsStarted(outcome["status"]))
        return CReply::Error(409, kCodeStarted, "The workflow of " + number + " has started");

    // The index of what arrived, read again when the file is not as last left.
    const fs::path indexFile = folder / "uploads.txt";
    std::error_code ec;
    const std::uintmax_t indexSize = fs::exists(indexFile, ec) ? fs::file_size(indexFile, ec) : 0;
    const fs::file_time_type indexTime = indexSize > 0 ? fs::last_write_time(indexFile, ec) : fs::file_time_type{};
    CUploadIndex& index = m_uploadIndex[folder];
    // Size and time show whether uploads.txt is still as the last upload left it; if it is, the
    // names in memory are used and the file need not be read. The last condition empties an index
    // that still holds names although the file is gone or empty.
    if (index.size != indexSize || index.time != indexTime || (indexSize == 0 && !index.names.empty())) {
        index.names.clear();
        std::istringstream old(ReadText(indexFile));
        std::string line;
        while (std::getline(old, line)) {
            auto parts = Tokenize(line, "\t");
            if (!parts.empty())
                index.names[ToLower(parts[0])] = parts[0];
        }
    }
    const std::string line = fileName + "\t" + fileType + "\t" + std::to_string(part.content.size()) + "\n";
    // A new name costs one file and one appended line, so an upload does not get slower with the
    // number of files before it. The content is stored first, so the list does not name a file
    // that failed to be written.
    if (index.names.count(ToLower(fileName)) == 0) {
        WriteText(folder / "files" / fileName, part.content);
        AppendText(indexFile, line);
    } else {
        // The sender's file system ignores case: a name that differs in case only is the same file.
        for (const auto& entry : fs::directory_iterator(folder / "files", ec))
            if (EqualsNoCase(entry.path().filename().string(), fileName))
                fs::remove(entry.path());
        WriteText(folder / "files" / fileName, part.content);
        // The list is written anew without the old line of this name, and the new line goes to its
        // end.
        std::string text;
        std::istringstream old(ReadText(indexFile));
        std::string oldLine;
        while (std::getline(old, oldLine)) {
            auto parts = Tokenize(oldLine, "\t");
            if (!parts.empty() && !EqualsNoCase(parts[0], fileName))
                text += oldLine + "\n";
        }
        WriteText(indexFile, text + line);
    }
    index.names[ToLower(fileName)] = fileName;
    // Taken after the double's own write; with the old values the next upload would read the whole
    // list again.
    index.size = fs::file_size(indexFile, ec);
    index.time = fs::last_write_time(indexFile, ec);
    return CReply::Xml(SuccessBody("File " + fileName + " uploaded"));
}

CServiceDouble::CReply CServiceDouble::StartWorkflow(const std::string& number)
{
    std::lock_guard lock(m_mutex);
    const fs::path folder = SubmissionFolder(number);
    auto previous = ReadKeyValues(folder / "outcome.txt");
    // Every attempt is counted, a failed one too.
    const int starts = AtoI(previous["workflow_starts"]) + 1;
    if (IsStarted(previous["status"])) {
        // A repeated start (the first reply may have been lost) changes nothing
        // but the count; every other line (the entries too) stays as it was.
        std::string text = "workflow_starts=" + std::to_string(starts) + "\n";
        std::istringstream old(ReadText(folder / "outcome.txt"));
        std::string line;
        while (std::getline(old, line))
            if (line.rfind("workflow_starts=", 0) != 0)
                text += line + "\n";
        WriteText(folder / "outcome.txt", text);
        return CReply::Xml(SuccessBody("Workflow already started"));
    }

    std::map<std::string, fs::path> files;
    std::vector<std::string> headers;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder / "files", ec)) {
        const std::string name = entry.path().filename().string();
        // A temporary file left behind by WriteText is not something the client sent.
        if (name.rfind(".tmp-", 0) == 0)
            continue;
        files[name] = entry.path();
        if (EndsWithNoCase(name, ".kpz"))
            headers.push_back(name);
    }

    CKpzResult result;
    if (headers.empty()) {
        // Uploads without a header need no joining, and this status counts as started.
        result.status = "NO_SPLIT_SET";
    } else if (headers.size() > 1) {
        // With two headers it would be open which set is meant, so none is assembled.
        result.status = "HEADER_ERROR";
        result.message = "more than one split-set header arrived";
    } else {
        // Removes the joined zip of an earlier failed attempt; Unzip clears its own folder.
        fs::remove_all(folder / "assembled", ec);
        // All entries together may unpack to four times the request limit, which is 2 GiB for a
        // limit of 512 MiB.
        result = CKpzAssembler::Assemble(files, headers[0], folder / "assembled", folder / "unzipped",
                                         4 * m_requestLimit);
    }

    // ReadOutcome reads these keys back. Texts that could hold a line break go through OneLine,
    // and in an entry the name comes last.
    std::string text = "workflow_starts=" + std::to_string(starts) + "\nstatus=" + result.status +
                       "\nmessage=" + OneLine(result.message) + "\nzip=" + result.zipName +
                       "\nzip_size=" + std::to_string(result.zipSize) + "\nsegments=" + std::to_string(result.segments) +
                       "\n";
    for (const auto& entry : result.entries)
        text += "entry=" + StrFormat("%08x", entry.crc) + "\t" + std::to_string(entry.size) + "\t" +
                OneLine(entry.name) + "\n";
    // Written for a failure as well, so the reason can be read later and the count is kept; the
    // next start then runs the assembly again.
    WriteText(folder / "outcome.txt", text);
    if (!IsStarted(result.status))
        return CReply::Error(400, kCodeDamaged, "The files of " + number + " cannot be reassembled: " + result.message);
    return CReply::Xml(SuccessBody("Workflow started"));
}

CServiceDouble::CReply CServiceDouble::ProjectRequest(const httplib::Request& req, const std::string& servlet,
                                                      const std::string& user, const Items& items)
{
    if (servlet == kGenerateRefServlet) {
        const std::string ref = NextNumber("project", "PRJ");
        std::lock_guard lock(m_mutex);
        // The reference is reserved for this user but not registered, so the project list leaves
        // it out until a profile arrives.
        WriteKeyValues(ProjectFolder(ref) / "project.txt", {{"owner", user},
                                                           {"registered", "no"},
                                                           {"type_code", "0"},
                                                           {"type_description", "Project"}});
        return CReply::Xml(Zuroot("<project>" + Element("projectrefno", ref) + "</project>"));
    }

    const std::string* ref = Item(items, "ProjectRefNo");
    if (ref == nullptr || !IsSafePathComponent(*ref))
        return CReply::Error(400, kCodeBadRequest, "ProjectRefNo is missing or not a plain reference");
    std::lock_guard lock(m_mutex);
    // An unknown reference reads as an empty record and so counts as not registered.
    auto project = ReadKeyValues(ProjectFolder(*ref) / "project.txt");
    const bool registered = project["registered"] == "yes";
    if (servlet == kVerifyRefServlet)
        return CReply::Xml(Zuroot("<project>" + Element("exists", registered ? "N" : "Y") + "</project>"));

    if (!req.has_file("file"))
        return CReply::Error(400, kCodeBadRequest, "No file part named file");
    // A second registration is refused inside a normal 200 reply, and the stored profile and owner
    // stay as they are.
    if (registered)
        return CReply::Xml(Zuroot("<project>" + Element("status", "FAILED") + "</project>"));
    // The profile is written before the record says "yes", so a failed write does not leave a
    // registered project without its profile.
    WriteText(ProjectFolder(*ref) / kProfileName, req.get_file_value("file").content);
    project["registered"] = "yes";
    // The project belongs to whoever registers it, even if another user had the reference
    // generated.
    project["owner"] = user;
    // These defaults serve a reference that was not generated here and therefore has no record.
    if (!project.count("type_code"))
        project["type_code"] = "0";
    if (!project.count("type_description"))
        project["type_description"] = "Project";
    WriteKeyValues(ProjectFolder(*ref) / "project.txt", project);
    return CReply::Xml(Zuroot("<project>" + Element("status", "SUCCESS") + "</project>"));
}

CServiceDouble::CReply CServiceDouble::Download(const std::string& servlet, const std::string& user,
                                                const Items& items)
{
    std::lock_guard lock(m_mutex);
    for (const auto& [name, kind] : SyncServlets()) {
        if (name != servlet)
            continue;
        const fs::path folder = m_state / "sync" / kind;
        fs::path chosen = folder / "full.xml";
        // Without a date the client gets the full file.
        if (const std::string* date = Item(items, "LASTSYNCDATE")) {
            const std::string stamp = DateStamp(*date);
            if (stamp.empty())
                return CReply::Error(400, kCodeBadRequest, "LASTSYNCDATE is not a date");
            std::string best;
            std::error_code ec;
            // Picks the latest stamp that is not after the client's date. With files for 1 January
            // and 1 June 2025, a date of 15 March takes the January one. File names that are not
            // 14 digits, full.xml among them, are passed over.
            for (const auto& entry : fs::directory_iterator(folder, ec)) {
                const std::string file = entry.path().stem().string();
                if (entry.path().extension() == ".xml" && file.size() == 14 &&
                    file.find_first_not_of("0123456789") == std::string::npos && file <= stamp && file > best)
                    best = file;
            }
            // When all dated files are newer than the client's date, or none exist, the full file
            // stays chosen.
            if (!best.empty())
                chosen = folder / (best + ".xml");
        }
        if (!fs::exists(chosen))
            return CReply::File(DefaultSyncFile(kind));
        return CReply::File(StampSyncDate(ReadText(chosen)));
    }

    if (servlet == kFormServlet || servlet == kCodeFileServlet) {
        const std::string key = servlet == kFormServlet ? "FOLDERID" : "FILEID";
        const std::string* id = Item(items, key);
        if (id == nullptr || !IsDecimal(*id))
            return CReply::Error(400, kCodeBadRequest, key + " is missing or not a number");
        // Converting to a number and back gives the spelling used when the file was stored: "007"
        // finds the file 7.
        std::string name = std::to_string(std::stol(*id));
        // A code file's detached signature is asked for with SIGNATURE=Y.
        const std::string* signature = servlet == kCodeFileServlet ? Item(items, "SIGNATURE") : nullptr;
        if (signature != nullptr && *signature == "Y")
            name += ".p7s";
        const fs::path file = m_state / (servlet == kFormServlet ? "forms" : "codefiles") / name;
        if (!fs::is_regular_file(file))
            return CReply::Error(404, kCodeNotFound, "No file for " + key + " " + *id);
        return CReply::File(ReadText(file));
    }

    if (servlet == kProfileServlet) {
        const std::string* ref = Item(items, "ProjectRefNo");
        if (ref == nullptr || !IsSafePathComponent(*ref))
            return CReply::Error(400, kCodeBadRequest, "ProjectRefNo is missing or not a plain reference");
        const fs::path file = ProjectFolder(*ref) / kProfileName;
        if (!fs::is_regular_file(file))
            return CReply::Error(404, kCodeNotFound, "No profile for project " + *ref);
        return CReply::File(ReadText(file));
    }

    // The project list: the registered projects of the session's user (or of nobody in particular).
    std::vector<std::string> refs;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(m_state / "projects", ec))
        refs.push_back(entry.path().filename().string());
    // Gives the list a fixed order, since the directory's own order is not defined.
    std::sort(refs.begin(), refs.end());
    std::string list;
    for (const auto& ref : refs) {
        auto project = ReadKeyValues(ProjectFolder(ref) / "project.txt");
        // A folder without a project record has no "yes" and is skipped. Owners are compared
        // without regard to case.
        if (project["registered"] != "yes" || (!project["owner"].empty() && !EqualsNoCase(project["owner"], user)))
            continue;
        list += "<project>" + Element("projectrefno", ref) + "<project_type>" +
                Element("type_code", project["type_code"]) + Element("type_description", project["type_description"]) +
                "</project_type></project>";
    }
    return CReply::File(Zuroot("<project_group>" + list + "</project_group>"));
}
