// Project reference numbers: a new one from the service, and the registration
// of a Work Area project (verify its reference, then upload its profile).
#include "workarea/NodeInterfaces.h"
#include "Prompter.h"
#include "ReplyReaders.h"
#include "SafePath.h"
#include "ServletRequester.h"
#include "StringUtil.h"

namespace {

constexpr char kGenerateProjectRefServlet[] = "QoGenerateProjectRefNoServlet";
constexpr char kVerifyProjectRefServlet[] = "QoVerifyProjectRefNoServlet";
constexpr char kRegisterProjectServlet[] = "QoRegisterProjectServlet";
constexpr char kProjectRefKey[] = "ProjectRefNo";

} // namespace

bool CServletRequester::GenerateProjectRefNo(std::string& strProjectRef)
{
    const std::string waitMessage = "Get project reference no from server, please wait...";
    std::string reply;
    if (!RunQuery(BuildUrl(kGenerateProjectRefServlet), reply, VALUE_REPLY_MAX_BYTES, waitMessage))
        return false;
    return ReadProjectRefNoReply(reply, strProjectRef);
}

bool CServletRequester::RegisterProject(const std::string& strProjectRef, const std::string& strNodeName)
{
    // The profile lives in the project's folder, named after the node; a name
    // that is not one plain folder name never reaches the disk or the service.
    if (!IsSafePathComponent(strNodeName))
        return false;
    const std::filesystem::path profile = m_context.GetProfileFolder() / strNodeName / PROFILE_FILE_NAME;

    std::string reply;
    if (!RunQuery(BuildUrl(kVerifyProjectRefServlet, {{kProjectRefKey, strProjectRef}}), reply, VALUE_REPLY_MAX_BYTES,
                  StrFormat("Verify project reference no:%s", strProjectRef.c_str())))
        return false;
    bool bExists = false;
    if (!ReadVerifyProjectRefNoReply(reply, bExists))
        return false;
    // "exists" Y is the service's go-ahead for this reference.
    if (!bExists) {
        ShowMessage("E8692 - Project Reference Number already exists. Please enter a new project reference number.",
                    MB_OK);
        return false;
    }

    if (!RunUpload(profile, BuildUrl(kRegisterProjectServlet, {{kProjectRefKey, strProjectRef}}), reply,
                   VALUE_REPLY_MAX_BYTES, "Register project, please wait..."))
        return false;
    bool bSuccess = false;
    if (!ReadRegisterProjectReply(reply, bSuccess))
        return false;
    if (!bSuccess) {
        ShowMessage("E8693 - Failed to upload project profile(Server returned)!", MB_OK);
        return false;
    }
    return true;
}
