#pragma once
// The login request to the service's login servlet and the reader of its
// error reply.

#include <string>

class QWidget;
class CXmlNode;

// Sends the login; true when the service accepted it. Every failure has been
// shown to the user (except an unreadable server setting, which shows nothing).
bool SendLoginRequest(QWidget* pOwner, const std::string& strUserID, const std::string& strPassword);

// The body of the login request: every value form-encoded, the fields in
// their order, the last one named by the user id with the time as its tail.
std::string BuildLoginBody(const std::string& strUserID, const std::string& strPassword,
                           const std::string& strVersion, const std::string& strTime);
// "/" + prefix when the prefix is not empty, then "/QoVarnelLoginServlet".
std::string BuildLoginServletPath(const std::string& strPrefix);

// "code - description" of the service's error reply; empty when the reply lacks
// one of its elements. Shows E8053 (and gives empty) when the text is not XML or
// declares a document type.
std::string ReadLoginErrorReply(const std::string& strReply);

// The first child of `node` whose name equals `name` without regard to case.
CXmlNode FindChildElement(const CXmlNode& node, const std::string& name);
std::string GetElementText(const CXmlNode& node);

// The document name the reply's messages quote.
inline constexpr char kErrorReplyDocument[] = "ZU_Error.xml";
