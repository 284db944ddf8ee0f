#pragma once
// One node of an import, whole or not at all: its rows in one transaction,
// committed together with its disk step. The readers of both areas run inside
// it as savepoints and hand it the undo of what they made; the data of a file
// it replaces is kept in the holding folder until the commit; the messages
// shown meanwhile are held (a table error a reader only shows fails the unit)
// and the views hear of the node only once it is committed. When the unit
// fails, its rows roll back and every disk and tree change is undone, the
// last first.

#include "HoldingFolder.h"
#include "Prompter.h"
#include "workarea/WorkStep.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CNode;
class CTransaction;

class CImportUnit final : public CPrompter, public CEnclosingUnit {
public:
    // Begins the transaction; pszTable names the table a failed begin or
    // commit reports (E8075).
    explicit CImportUnit(const char* pszTable);
    // Fails the unit unless it was committed.
    ~CImportUnit() override;
    CImportUnit(const CImportUnit&) = delete;
    CImportUnit& operator=(const CImportUnit&) = delete;

    // False when the transaction could not begin; Fail then reports it.
    bool IsOpen() const { return m_pTransaction != nullptr; }

    // OK boxes wait for the end of the unit; a table error among them fails
    // it. Questions are passed on.
    int Show(const std::string& text, unsigned type, const std::string& caption) override;

    void OnUndo(std::function<void()> undo) override;
    void AfterCommit(std::function<void()> action) override;
    void HoldHint(int nHint, CNode* pNode) override;

    // Keeps the file at strPath (a work file's data, a project's profile),
    // which the unit replaces, in the holding folder: put back when the unit
    // fails, deleted once it is committed. A start after the program ended in
    // between decides by the unit's proof row, written in its transaction.
    // False (nothing kept) when no plain file lies there or the holding
    // folder or the proof refuses it: the unit must then not replace it.
    bool KeepReplacedFile(const std::string& strPath);

    // The key of the unit's own proof row (WriteUnitProof), written in its
    // transaction on first use; "" when it cannot be written.
    std::string Proof();

    // Records, before it is made, a folder or file that the unit makes for
    // the node it adds, with the row its commit writes (eProof, strKey): a
    // start after the program ended inside the unit removes it unless that
    // row is there. A path that is already there is not recorded. False when
    // the record cannot be written (nothing may be made then).
    bool WillMake(EMadeProof eProof, const std::string& strKey, const std::string& strPath);

    // Commits the rows, then sends the held hints, runs what follows the
    // commit and shows the held messages. False, with everything undone, when
    // the unit saw a table error or the commit fails (E8075).
    bool Commit();
    // Rolls back and undoes; shows the held messages. Always false.
    bool Fail();

private:
    struct CMessage {
        std::string text;
        unsigned type;
        std::string caption;
    };
    void End();

    std::string m_strTable;
    CPrompter* m_pPreviousPrompter = nullptr;
    CEnclosingUnit* m_pPreviousUnit = nullptr;
    std::unique_ptr<CTransaction> m_pTransaction;
    std::vector<std::function<void()>> m_undo;
    std::vector<std::function<void()>> m_afterCommit;
    std::vector<std::pair<int, CNode*>> m_hints;
    std::vector<CMessage> m_messages;
    CMadeRecord m_made;
    std::string m_strProof;
    bool m_bTableError = false;
    bool m_bEnded = false;
};
