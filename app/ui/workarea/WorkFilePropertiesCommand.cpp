/*
 * Shows the property sheet of the focused work file and writes the outcome to its row. Cancelling
 * ends the command at once, and a failed save puts the old remarks back. After a good save the
 * views are told first, and then the file takes on the selected state of its dependency group.
 */
#include "WorkFilePropertiesCommand.h"

#include "AppConfig.h"
#include "DbAccess.h"
#include "DialogRunner.h"
#include "PalodinDoc.h"
#include "WorkContextMenu.h"
#include "WorkTreeCommands.h"
#include "properties/FilePropertyPages.h"
#include "workarea/ProjectDoc.h"
#include "workarea/ProjectFolder.h"

#include <QApplication>

CWorkFilePropertiesCommand::CWorkFilePropertiesCommand(CWorkTreeCommands& commands) : m_commands(commands)
{
    // Registered without a rule of its own, so the handler itself checks that a file has the
    // focus.
    commands.On(ID_FILE_PROPERTIES, [this] { OnDocProperties(); });
}

void CWorkFilePropertiesCommand::OnDocProperties()
{
    auto* pNode = static_cast<CProjectNode*>(m_commands.ResolveFocused());
    if (pNode == nullptr || !pNode->IsFile())
        return;
    auto* pFile = static_cast<CProjectDoc*>(pNode);
    // Read once, so the page shown and the group step after OK go by the same setting.
    const bool bDependency = GetWorkConfig().IsFileDependencyOn();
    CPropertySheet sheet(QString::fromStdString(pFile->m_strName + " Properties "), QApplication::activeWindow());
    sheet.setObjectName("WorkFilePropertySheet");
    sheet.AddPage(new CProjDocPropGeneralPage(pFile));
    if (bDependency)
        sheet.AddPage(new CFileDependPropPage(pFile));
    // Copied before the sheet runs, because the pages are given the file itself.
    const std::string strRemarks = pFile->m_strRemarks;
    if (RunDialog(sheet) != QDialog::Accepted)
        return;
    if (!pFile->SaveFileRecord(false)) {
        // The remarks in memory follow the row.
        pFile->m_strRemarks = strRemarks;
        ShowTableAccessError("ZU_WORKFILE");
        return;
    }
    UpdateWorkViews(HINT_SHOW_WORK_NODE, pFile);
    if (!bDependency || pFile->m_nDependId == 0)
        return;
    // The group goes out together: selected when any of its files is.
    CProjectFolder* pFixed = pFile->GetFixedFolder();
    if (pFixed == nullptr)
        return;
    CWorkFileList files;
    pFixed->GetFiles(files, true, WORK_FILES_ALL);
    // One selected file is enough: if the file joins group 4 where one of three is selected, it
    // becomes selected too. With none selected it is cleared.
    bool bSelected = false;
    for (const CProjectDoc* pOther : files)
        if (pOther->m_nDependId == pFile->m_nDependId && pOther->m_bSelected)
            bSelected = true;
    pFile->SetSelected(bSelected);
}
