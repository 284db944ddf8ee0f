#pragma once
// Readers of the service's replies: each takes the reply text, reads it in
// memory (never through a file) and fills its out-parameters only when it
// found what it reads. A reply that is not well-formed XML, or that declares a
// document type, shows "E8053 - Failed to load <document> !" with the reader's
// document name; the names are labels of the replies, not files.

#include "XmlDocument.h"

#include <initializer_list>
#include <string>

// Document names quoted by the readers' messages.
inline constexpr char ERROR_REPLY_DOC[] = "ZU_Error.xml";
inline constexpr char GENERATE_PROJECT_REF_DOC[] = "ZU_GenerateProjectRefNo.xml";
inline constexpr char VERIFY_PROJECT_REF_DOC[] = "ZU_VerifyProjectRefNo.xml";
inline constexpr char REGISTER_PROJECT_DOC[] = "ZU_RegisterProject.xml";
inline constexpr char APPLICATION_VERSION_DOC[] = "ZU_ApplicationSyncRespond.xml";

// The steps every reader shares.
// Makes the document and loads the reply. False after "E8050 - ..." when no
// document can be made, or "E8053 - Failed to load <name> !" when the reply is
// not well-formed XML or declares a document type.
bool LoadReply(CXmlDocument& doc, const std::string& strReply, const std::string& strDocumentName);
// Walks from the document through the path ("zuroot" first), at each step to
// the first child whose name matches without regard to case. False when a
// step is missing.
bool WalkReply(const CXmlDocument& doc, std::initializer_list<const char*> path, CXmlNode& node);
// Selects one element by an XPath from the document; names match exactly.
bool SelectReply(CXmlDocument& doc, const char* pszPath, CXmlNode& node);
// A yes/no answer: the text equals the word without regard to case.
bool ReplyFlag(const std::string& strText, const char* pszWord);

// zuroot/error/code + " - " + zuroot/error/description; "" when the reply
// cannot be read or lacks one of them.
std::string ReadErrorReply(const std::string& strReply);

// zuroot/project/projectrefno. A reference that is empty or cannot stand as a
// folder name (it names the project's folders later) is refused.
bool ReadProjectRefNoReply(const std::string& strReply, std::string& strProjectRef);
// zuroot/project/exists: true in bExists when it is "Y".
bool ReadVerifyProjectRefNoReply(const std::string& strReply, bool& bExists);
// zuroot/project/status: true in bSuccess when it is "SUCCESS".
bool ReadRegisterProjectReply(const std::string& strReply, bool& bSuccess);

// zuroot/compatibility and zuroot/upgrade_flag, selected by exact path; each
// true when "Y". Either missing: "Invalid ZU_ApplicationSyncRespond.xml".
bool ReadApplicationVersionReply(const std::string& strReply, bool& bCompatible, bool& bUpgrade);
