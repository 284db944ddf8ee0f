/*
 * Downloads the marked forms of the template trees after bringing checklists, templates and
 * folders into step with the server. Download() goes through login, version check, log,
 * synchronisations and confirmation in that order, and the first step that fails ends it with
 * false. MarkedForms() is asked both before and after the synchronisations, as these can change
 * the trees.
 */
#include "FormTemplateCommands.h"

#include "AppConfig.h"
#include "DateTime.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "sync/SyncLog.h"
#include "templates/TemplateArea.h"
#include "templates/TemplateForm.h"

#include <filesystem>

CFormTemplateCommands::CFormTemplateCommands(CPalodinDoc& doc) : m_doc(doc) {}

std::vector<CTemplateForm*> CFormTemplateCommands::MarkedForms() const
{
    std::vector<CTemplateForm*> forms;
    if (CTemplateArea* pArea = m_doc.m_pTemplateArea)
        for (CTemplate* pRoot : {pArea->m_pTemplateRoot, pArea->m_pPublishRoot})
            if (pRoot != nullptr)
                pRoot->CollectForms(forms, TEMPLATE_FORMS_MARKED);
    return forms;
}

bool CFormTemplateCommands::Download()
{
    if (MarkedForms().empty()) {
        ShowMessage(TEMPL_MSG_NONE_MARKED);
        return false;
    }
    if (!m_doc.EnsureServerLogin(true, std::string()))
        return false;
    if (!m_doc.PassVersionCheck())
        return false;

    CSyncLog log;
    if (!log.Create(std::filesystem::path(m_doc.m_strTempFolder) / SYNC_LOG_FILE)) {
        ShowMessage(TEMPL_MSG_E8223);
        return false;
    }
    log.Write("Synchronization begin\n\n");
    log.Write("Application version checking\n");
    log.Write("\t\tPassed\n");
    // Starts as true so that the templates are still synchronised when the checklist switch is
    // off.
    bool bSynced = true;
    if (m_doc.GetConfig().IsChecklistOn()) {
        m_doc.ShowWaitMessage("Synchronising check list.\nPlease wait...");
        bSynced = m_doc.SyncChecklists(log, true);
        m_doc.HideWaitMessage();
    }
    if (bSynced) {
        m_doc.ShowWaitMessage("Synchronising templates.\nPlease wait...");
        bSynced = m_doc.SyncTemplates(log, true, false);
        m_doc.HideWaitMessage();
    }
    if (bSynced) {
        m_doc.ShowWaitMessage("Synchronizing ZU_Folder \nPlease wait...");
        bSynced = m_doc.SyncFolders(log, true);
        m_doc.HideWaitMessage();
    }
    // Closed before the result is looked at, so the log is finished on failure too.
    log.Close();
    if (!bSynced)
        return false;

    // The synchronisation may have rebuilt the trees: the forms are looked up
    // again, never taken from before.
    const std::vector<CTemplateForm*> forms = MarkedForms();
    if (forms.empty()) {
        ShowMessage(TEMPL_MSG_ALL_REMOVED);
        return false;
    }
    // Without a confirmation callback nothing is downloaded, the same as a refusal.
    if (!m_confirm || !m_confirm(forms))
        return false;
    for (CTemplateForm* pForm : forms) {
        CDateTime date = pForm->GetLastUpdate(false);
        if (!date.IsValid())
            date = m_doc.Now();
        // A failure stops the loop, and the forms downloaded before it are not undone.
        if (!pForm->Download(date))
            return false;
        if (m_refresh)
            m_refresh(pForm);
    }
    return true;
}
