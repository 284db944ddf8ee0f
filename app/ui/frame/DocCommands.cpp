/*
 * Fills two command maps in their constructors, tying each id to a call on the document or the
 * application, in some cases with a test that says whether it is enabled. The lambdas refer to
 * those objects without owning them, so both must outlive their maps.
 */
#include "DocCommands.h"

#include "CommandIds.h"
#include "PalodinApp.h"
#include "PalodinDoc.h"

CDocCommands::CDocCommands(CPalodinDoc& doc) : m_doc(doc)
{
    for (int nId : {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE})
        Disable(nId);
    // IsOpen comes first in the Edit tests, so the document's own update check is not called while
    // it is closed.
    On(ID_EDIT_COPY, [this] { m_doc.OnEditCopy(); }, [this] { return m_doc.IsOpen() && m_doc.OnUpdateEditCopy(); });
    On(ID_EDIT_CUT, [this] { m_doc.OnEditCut(); }, [this] { return m_doc.IsOpen() && m_doc.OnUpdateEditCut(); });
    On(ID_EDIT_DELETE, [this] { m_doc.OnEditDelete(); },
       [this] { return m_doc.IsOpen() && m_doc.OnUpdateEditDelete(); });
    On(ID_EDIT_SELECT_ALL, [this] { m_doc.OnEditSelectAll(); },
       [this] { return m_doc.IsOpen() && m_doc.OnUpdateEditSelectAll(); });
    On(ID_SYNCHRONIZE, [this] { m_doc.OnSynchronize(); });
    // One test serves all three commands, so they become available and unavailable together.
    const auto outstanding = [this] { return m_doc.OnUpdateOutstanding(); };
    On(ID_RESUME_OUTSTANDING, [this] { m_doc.OnResumeOutstanding(); }, outstanding);
    On(ID_REMOVE_OUTSTANDING, [this] { m_doc.OnRemoveOutstanding(); }, outstanding);
    On(ID_VIEW_OUTSTANDING, [this] { m_doc.OnViewOutstanding(); }, outstanding);
    On(ID_EXPORT_PROJECT, [this] { m_doc.OnExportProject(); });
    On(ID_IMPORT_PROJECT, [this] { m_doc.OnImportProject(); });
    On(ID_EXPORT, [this] { m_doc.OnExport(); });
    On(ID_IMPORT, [this] { m_doc.OnImport(); });
    On(ID_CONTACT_LIST, [this] { m_doc.OnContacts(); });
}

CAppCommands::CAppCommands(CPalodinApp& app, std::function<void()> exit)
{
    On(ID_APP_ABOUT, [&app] { app.OnAppAbout(); });
    On(ID_HELP_TOPICS, [&app] { app.OnHelpTopics(); });
    On(ID_SUPPORT, [&app] { app.OnSupport(); });
    On(ID_APP_EXIT, std::move(exit));
}
