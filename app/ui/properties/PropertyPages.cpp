/*
 * Chooses a page for a tree node from its class and type code, puts the data behind that page on
 * disk and returns the page's path. Projects have their profile file copied, while the other kinds
 * fill the shared m_xml, which is then saved. File names are fixed per kind, so a later node of
 * the same kind replaces the earlier one's data. A failed cast, check or write leads to the index
 * page.
 */
#include "PropertyPages.h"

#include "AtomicFile.h"
#include "PalodinDoc.h"
#include "SafePath.h"
#include "XmlUtility.h"
#include "submitted/Submission.h"
#include "submitted/SubmissionDoc.h"
#include "submitted/SubmissionFolder.h"
#include "submitted/SubmissionNode.h"
#include "submitted/SubmissionProject.h"
#include "workarea/Project.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"
#include "workarea/ProjectNode.h"

#include <filesystem>

namespace fs = std::filesystem;

CPropertyPages::CPropertyPages(CPalodinDoc& doc) : m_doc(doc) {}

std::string CPropertyPages::XmlFolder() const
{
    return m_doc.m_strXmlFolder;
}

std::string CPropertyPages::PagePath(const char* pszPage) const
{
    return m_doc.m_strXmlFolder + "/" + pszPage;
}

std::string CPropertyPages::ShowProfile(CNode* pNode, const char* pszXml, const char* pszHtml)
{
    // A null node gives null here too, as does a node without a project reference.
    auto* pRef = dynamic_cast<CProjectRefInterface*>(pNode);
    if (pRef == nullptr)
        return IndexPage();
    // The reference names a folder: it must be one safe name inside the
    // project-profile folder.
    const std::optional<fs::path> folder = SafeJoin(m_doc.m_strProfileFolder, pRef->m_strProjectRef);
    if (!folder)
        return IndexPage();
    const fs::path profile = *folder / PROFILE_FILE_NAME;
    // With an error_code, a failed lookup counts as false instead of throwing. The root check then
    // covers the full file path, where SafeJoin was given only the folder name.
    std::error_code ec;
    if (!fs::is_regular_file(profile, ec) || !IsUnderRoot(m_doc.m_strProfileFolder, profile))
        return IndexPage();
    // The copy must succeed before the page is named: a type 0 project has Project.xml in place
    // before the path of Project.html is returned.
    if (!CopyFileAtomically(profile, PagePath(pszXml)))
        return IndexPage();
    return PagePath(pszHtml);
}

std::string CPropertyPages::ShowSummary(const char* pszXml, const char* pszHtml)
{
    // Saves whatever m_xml holds at this moment, so the caller runs the node's own writer just
    // before this call.
    if (!SaveXmlDocument(m_xml, PagePath(pszXml)))
        return IndexPage();
    return PagePath(pszHtml);
}

std::string CPropertyPages::ShowWorkNodeProperties(CNode* pNode)
{
    auto* pWork = dynamic_cast<CProjectNode*>(pNode);
    if (pWork == nullptr)
        return IndexPage();
    // Type code and class must agree: a node typed as a folder that is no CProjectFolder breaks
    // out to the index page below.
    switch (pWork->m_nNodeType) {
    case WORK_NODE_PROJECT: {
        auto* pProject = dynamic_cast<CProject*>(pWork);
        if (pProject == nullptr)
            return IndexPage();
        switch (pProject->GetType()) {
        case 0: return ShowProfile(pProject, "Project.xml", "Project.html");
        case 1: return ShowProfile(pProject, "Sidemoor.xml", "Sidemoor.html");
        default: return IndexPage();
        }
    }
    case WORK_NODE_FOLDER:
        if (auto* pFolder = dynamic_cast<CProjectFolder*>(pWork)) {
            pFolder->WriteSummaryXml(m_xml);
            return ShowSummary("ProjectFolder.xml", "ProjectFolder.html");
        }
        break;
    case WORK_NODE_FILE:
        if (auto* pFile = dynamic_cast<CProjectDoc*>(pWork)) {
            pFile->WriteSummaryXml(m_xml);
            return ShowSummary("ProjectDoc.xml", "ProjectDoc.html");
        }
        break;
    default: break;
    }
    return IndexPage();
}

std::string CPropertyPages::ShowSubmittedNodeProperties(CNode* pNode)
{
    // Work Area nodes that are no CSubmissionNode stop here, as does null.
    auto* pSubmitted = dynamic_cast<CSubmissionNode*>(pNode);
    if (pSubmitted == nullptr)
        return IndexPage();
    switch (pSubmitted->m_nNodeType) {
    case SUBMIT_NODE_PROJECT: {
        auto* pProject = dynamic_cast<CSubmissionProject*>(pSubmitted);
        if (pProject == nullptr)
            return IndexPage();
        switch (pProject->GetType()) {
        case 0: return ShowProfile(pProject, "SubmissionProject.xml", "SubmissionProject.html");
        case 1: return ShowProfile(pProject, "SubmissionSidemoor.xml", "SubmissionSidemoor.html");
        default: return IndexPage();
        }
    }
    case SUBMIT_NODE_SUBMISSION:
        if (auto* pSubmission = dynamic_cast<CSubmission*>(pSubmitted)) {
            // One writer serves both subtypes; the subtype only decides which file pair receives
            // the result.
            pSubmission->WriteSummaryXml(m_xml);
            // A resubmission is written as a submission: its page is the same.
            if (pSubmission->m_nSubType == SUBMISSION_TYPE_CORRESPONDENCE)
                return ShowSummary("Correspondence.xml", "Correspondence.html");
            return ShowSummary("Submission.xml", "Submission.html");
        }
        break;
    case SUBMIT_NODE_FOLDER:
        if (auto* pFolder = dynamic_cast<CSubmissionFolder*>(pSubmitted)) {
            pFolder->WriteSummaryXml(m_xml);
            return ShowSummary("SubmissionFolder.xml", "SubmissionFolder.html");
        }
        break;
    case SUBMIT_NODE_FILE:
        if (auto* pFile = dynamic_cast<CSubmissionDoc*>(pSubmitted)) {
            pFile->WriteSummaryXml(m_xml);
            return ShowSummary("SubmissionDoc.xml", "SubmissionDoc.html");
        }
        break;
    default: break;
    }
    return IndexPage();
}
