#include "ProjectList.h"

#include "Prompter.h"
#include "SafePath.h"
#include "StringUtil.h"
#include "XmlUtility.h"

bool ReadProjectListFile(const std::filesystem::path& path, CProjectListArray* pEntries)
{
    if (pEntries == nullptr)
        return false;
    // The list comes from the service, whose files never declare a document type.
    CXmlDocument doc;
    if (!doc.LoadFile(path, CXmlDocument::kRefuseDocumentType)) {
        ShowMessage(StrFormat("E8051 - Unable to load xml file %s !", path.string().c_str()), MB_OK);
        return false;
    }
    CXmlNode root;
    CXmlNode group;
    if (!FindXmlChild(doc.DocumentNode(), root, "zuroot") || !FindXmlChild(root, group, "project_group"))
        return false;

    CProjectListArray read;
    for (CXmlNode project = group.FirstChildElement(); project; project = project.NextSiblingElement()) {
        CXmlNode ref;
        CXmlNode type;
        CXmlNode code;
        CXmlNode description;
        if (!FindXmlChild(project, ref, "projectrefno") || !FindXmlChild(project, type, "project_type") ||
            !FindXmlChild(type, code, "type_code") || !FindXmlChild(type, description, "type_description"))
            return false;
        ProjectListEntry entry;
        entry.m_strProjectRef = GetXmlNodeText(ref);
        // The reference names the project's folders once it is added.
        if (!IsSafePathComponent(entry.m_strProjectRef) || entry.m_strProjectRef.size() > PROJECT_LIST_MAX_REF_BYTES)
            return false;
        entry.m_nProjectTypeCode = GetXmlNodeInt(code);
        entry.m_strProjectTypeDesc = GetXmlNodeText(description);
        read.push_back(std::move(entry));
    }
    pEntries->insert(pEntries->end(), read.begin(), read.end());
    return true;
}
