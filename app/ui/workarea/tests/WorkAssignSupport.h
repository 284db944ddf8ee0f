/*
 * Lays out a Work Area database for the assignment commands and gives tests the means to compare
 * its state before and after a command. Rows are added through small SQL helpers, then read back
 * singly or as a whole text, beside a matching text of what the tree holds in memory. A fault hook
 * on the database first records a command's row writes and then makes a chosen one fail, so a test
 * can try each write in turn and expect unchanged snapshots. Static helpers work dialog lists and
 * buttons with mouse events, and a scripted dialog object can stand in for the checklist dialog.
 */
#pragma once
// The Work Area fixture with recipients, dependency groups and a checklist
// laid out, and helpers that click the rows of the recipient dialogs and
// make one row write fail.

#include "WorkEditingSupport.h"
#include "dialogs/RecipientDlgs.h"
#include "workarea/Checklist.h"
#include "workarea/WorkContextMenu.h"
#include "workarea/WorkRecipientCommands.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <functional>

// The Assign Checklist Item entry, scripted.
class CScriptedChecklistDialogs : public CQtWorkspaceDialogs {
public:
    using Step = std::function<int(CProjectFolder*, int, CChecklist*)>;
    // The run is counted and its mode kept before the step is called, so a test can check both
    // whatever the step does. With no step set the dialog answers as cancelled.
    int RunAssignChecklistItemDlg(CProjectFolder* pFolder, int nMode, CChecklist* pChecklist) override
    {
        ++m_nRuns;
        m_nMode = nMode;
        return m_step ? m_step(pFolder, nMode, pChecklist) : IDCANCEL;
    }
    Step m_step;
    int m_nRuns = 0;
    // Stays -1 until the dialog has run once.
    int m_nMode = -1;
};

class WorkAssignTest : public WorkEditingTest {
protected:
    // The dialogs object is a member of this fixture, so the global pointer to it has to be
    // dropped before the fixture is destroyed.
    void TearDown() override
    {
        SetWorkspaceDialogs(nullptr);
        WorkEditingTest::TearDown();
    }

    // StandardLayout and more: c.dwg (8) and d.dwg (9) in Plans, e.dwg (10)
    // in Other; recipients R1 to R3 active, R4 withdrawn.
    void AssignLayout()
    {
        // Must come first: the files added next hang under its folders 2 and 7.
        StandardLayout();
        AddFile(8, 2, "c.dwg", "P1/Plans/c.dwg");
        AddFile(9, 2, "d.dwg", "P1/Plans/d.dwg");
        AddFile(10, 7, "e.dwg", "P1/Plans/Other/e.dwg");
        // Removes whatever recipients the layout brought, so exactly the four below exist.
        Exec("DELETE FROM ZU_Recipient");
        Exec("INSERT INTO ZU_Recipient (RCPT_ID, NAME, STATUS) VALUES ('R1','Building Authority','A'), "
             "('R2','Fire Safety Office','A'), ('R3','Planning Department','A'), ('R4','Old Office','D')");
        SetSwitch("Recipient_On", "1");
    }
    void Assign(int nNodeId, const std::string& strRecipient)
    {
        // Type 0 is also what Recipients filters on, so rows written here are the ones it reads
        // back.
        Exec("INSERT INTO ZU_RecipientAssign (NODE_ID, RCPT_ID, TYPE) VALUES (?,?,0)", {nNodeId, strRecipient});
    }
    void Group(int nDependId, const std::vector<int>& nodes)
    {
        for (int nId : nodes)
            Exec("INSERT INTO ZU_FileDepend (DEPEND_ID, NODE_ID, AREA) VALUES (?,?,0)", {nDependId, nId});
    }
    // On a folder this makes the Checklist command refuse before its dialog is run or any row is
    // changed.
    void MarkOutstanding(int nNodeId) { Exec("UPDATE ZU_WORKAREA SET CURRENT_SUB=77 WHERE NODE_ID=?", {nNodeId}); }
    std::vector<std::string> Recipients(int nNodeId)
    {
        std::vector<std::string> ids;
        for (const CDbRow& r : m_pDoc->m_database.Query(
                 "SELECT RCPT_ID FROM ZU_RecipientAssign WHERE NODE_ID=? AND TYPE=0 ORDER BY RCPT_ID", {nNodeId}))
            ids.push_back(r[0].AsText());
        return ids;
    }
    long long DependId(int nNodeId)
    {
        // A node in no group gives 0 instead of a null; if it has several rows, the highest group
        // counts.
        return Count("SELECT coalesce(max(DEPEND_ID),0) FROM ZU_FileDepend WHERE NODE_ID=? AND AREA=0", {nNodeId});
    }
    // Every row of the tables a command may write, as one text.
    std::string Snapshot()
    {
        // Each query is ordered and values, rows and tables end in different marks, so equal rows
        // always give equal text. An assignment of item I1 to node 8 reads "8,I1,;".
        std::string text;
        for (const char* sql :
             {"SELECT NODE_ID, RCPT_ID FROM ZU_RecipientAssign ORDER BY 1, 2",
              "SELECT NODE_ID, DEPEND_ID FROM ZU_FileDepend ORDER BY 1, 2",
              "SELECT NODE_ID, SELECTED FROM ZU_WORKAREA ORDER BY 1",
              "SELECT NODE_ID, CHECKLIST_ID FROM ZU_WorkFolder ORDER BY 1",
              "SELECT NODE_ID, ITEM_ID FROM ZU_ChecklistAssign ORDER BY 1, 2",
              "SELECT NODE_ID, REMARKS FROM ZU_WORKFILE ORDER BY 1"}) {
            for (const CDbRow& r : m_pDoc->m_database.Query(sql)) {
                for (const CDbValue& v : r)
                    text += v.AsText() + ",";
                text += ";";
            }
            text += "\n";
        }
        return text;
    }
    // What the tree holds of the rows: marks and groups.
    std::string MemorySnapshot()
    {
        std::string text;
        // These files must be in the tree, so AssignLayout and the start of the program come
        // first. A ticked file 5 in group 3 reads "5:1/3 ".
        for (int nId : {4, 5, 8, 9, 10}) {
            auto* pFile = static_cast<CProjectDoc*>(Node(nId));
            text += std::to_string(nId) + ":" + std::to_string(pFile->m_bSelected) + "/" +
                    std::to_string(pFile->m_nDependId) + " ";
        }
        return text;
    }

    // The writes (not the transaction's own statements) that `run` makes.
    std::vector<std::string> WritesOf(const std::function<void()>& run)
    {
        std::vector<std::string> writes;
        // This hook only records and lets every statement go on, so `run` takes full effect and
        // the caller must restore the rows before comparing again.
        m_pDoc->m_database.SetFaultHook([&](const std::string& sql) {
            if (IsRowWrite(sql))
                writes.push_back(sql);
        });
        run();
        // The hook refers to a local vector, so it must be gone before this method returns.
        m_pDoc->m_database.SetFaultHook({});
        return writes;
    }
    // Runs `run` with the n-th row write failing.
    void FailWrite(std::size_t nWrite, const std::function<void()>& run)
    {
        std::size_t nAt = 0;
        m_pDoc->m_database.SetFaultHook([&](const std::string& sql) {
            // The position counts from 0 and moves on only for row writes. With nWrite 2 the first
            // two pass, the third throws, and later ones, such as those of a clean-up, pass again.
            // Looping up to the size of WritesOf thus fails each write once.
            if (IsRowWrite(sql) && nAt++ == nWrite)
                throw CDbException("disk I/O error", 10);
        });
        run();
        m_pDoc->m_database.SetFaultHook({});
    }
    static bool IsRowWrite(const std::string& sql)
    {
        // Trimming and upper case let statements match however they are laid out; a SELECT, BEGIN
        // or COMMIT is not counted.
        const QString text = QString::fromStdString(sql).trimmed().toUpper();
        return text.startsWith("INSERT") || text.startsWith("UPDATE") || text.startsWith("DELETE");
    }

    // A click on a row of a recipient list, as the mouse gives it.
    static void ClickRow(QListWidget* pList, int nRow)
    {
        // Forces the pending layout, since the row's rectangle is read right after and may be out
        // of date before the list is painted.
        pList->doItemsLayout();
        const QRect rect = pList->visualItemRect(pList->item(nRow));
        // The rectangle is in viewport coordinates and item views take their mouse events there,
        // so the click goes to the viewport, not the list.
        QTest::mouseClick(pList->viewport(), Qt::LeftButton, {}, rect.center());
    }
    static std::vector<int> States(QListWidget* pList)
    {
        // Holds Qt::CheckState values: 0 unchecked, 1 partly checked, 2 checked.
        std::vector<int> states;
        for (int i = 0; i < pList->count(); ++i)
            states.push_back(pList->item(i)->checkState());
        return states;
    }
    static std::vector<std::string> Names(QListWidget* pList)
    {
        std::vector<std::string> names;
        for (int i = 0; i < pList->count(); ++i)
            names.push_back(pList->item(i)->text().toStdString());
        return names;
    }
    static int Click(QDialog& dlg, const char* pszButton)
    {
        auto* pButton = dlg.findChild<QPushButton*>(pszButton);
        // A missing or hidden button gives -1, which differs from both Rejected (0) and Accepted
        // (1).
        if (pButton == nullptr || !pButton->isVisible())
            return -1;
        QTest::mouseClick(pButton, Qt::LeftButton);
        return dlg.result();
    }

    // Has no effect until a test passes it to SetWorkspaceDialogs.
    CScriptedChecklistDialogs m_checklistDialogs;
};
