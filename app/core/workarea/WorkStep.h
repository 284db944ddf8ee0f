#pragma once
// One unit of work of the Work Area that changes rows and disk together: a
// node copied, moved, made, imported or deleted. The rows change inside one
// transaction; every disk step registers how it is undone; the messages shown
// meanwhile are held and shown only once the transaction has ended, so that no
// other process of the suite waits on the database while the user reads them.
// When the step fails, or its commit does, the rows roll back and the disk
// steps are undone, the last first: disk and rows stay in step.

#include "Prompter.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CTransaction;

// Holds every plain message (an OK box) shown while it lives and shows them
// when it ends. A question cannot wait for its answer: it is shown at once.
class CHeldMessages final : public CPrompter {
public:
    CHeldMessages();
    ~CHeldMessages() override;
    CHeldMessages(const CHeldMessages&) = delete;
    CHeldMessages& operator=(const CHeldMessages&) = delete;

    int Show(const std::string& text, unsigned type, const std::string& caption) override;
    // Shows what was held and stops holding.
    void Release();

private:
    struct CMessage {
        std::string text;
        unsigned type;
        std::string caption;
    };
    CPrompter* m_pPrevious = nullptr;
    std::vector<CMessage> m_messages;
    bool m_bReleased = false;
};

class CWorkStep {
public:
    CWorkStep();
    // Without a commit: rolled back and undone.
    ~CWorkStep();
    CWorkStep(const CWorkStep&) = delete;
    CWorkStep& operator=(const CWorkStep&) = delete;

    // How a change already made (on disk or in memory) is undone if the step fails.
    void OnUndo(std::function<void()> undo);
    // What is done once the rows are committed (removing what a delete set aside).
    void AfterCommit(std::function<void()> action);

    // Commits the rows and runs the after-commit actions, then shows the held
    // messages. A commit that fails shows E8075 with ZU_WORKAREA and undoes
    // the step: false.
    bool Commit();
    // Rolls back, undoes, shows the held messages; always false, so that a
    // caller can `return step.Fail();`.
    bool Fail();

private:
    void Undo();

    CHeldMessages m_messages;
    std::unique_ptr<CTransaction> m_pTransaction;
    std::vector<std::function<void()>> m_undo;
    std::vector<std::function<void()>> m_afterCommit;
    bool m_bEnded = false;
};

// Renames without replacing anything at the new name (false when something is
// there); the set-aside and undo moves of the Work Area's steps.
bool RenameNoReplace(const std::string& strFrom, const std::string& strTo);

// A free name beside strPath under which a file or folder being deleted is set
// aside until its rows are committed: "<folder>/.<name>.<id>.deleting[.n]".
std::string SetAsideName(const std::string& strPath, int nNodeId);
