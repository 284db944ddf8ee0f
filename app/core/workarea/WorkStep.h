#pragma once
// One unit of work of the Work Area that changes rows and disk together: a
// node copied, moved, made, imported or deleted. The rows change inside one
// transaction; every disk step registers how it is undone; the messages shown
// meanwhile are held and shown only once the transaction has ended, so that no
// other process of the suite waits on the database while the user reads them.
// When the step fails, or its commit does, the rows roll back and the disk
// steps are undone, the last first: disk and rows stay in step.

#include "AtomicFile.h"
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

class CNode;
class CWorkStep;

// A unit of work that encloses the steps and readers of one node an import
// brings in (its transaction is the outer one). While it is open, a step or a
// reader of either area made without a batch is a savepoint of that
// transaction and hands the unit the undo of its disk and tree changes and
// what follows its commit, and the views' hints wait for the unit: the unit's
// own commit decides for all of them.
class CEnclosingUnit {
public:
    virtual ~CEnclosingUnit();
    virtual void OnUndo(std::function<void()> undo) = 0;
    virtual void AfterCommit(std::function<void()> action) = 0;
    // A hint for the views, sent when the unit commits and dropped when it fails.
    virtual void HoldHint(int nHint, CNode* pNode) = 0;
};

// The open unit; nullptr when none. Setting returns the unit it replaces.
CEnclosingUnit* GetEnclosingUnit();
CEnclosingUnit* SetEnclosingUnit(CEnclosingUnit* pUnit);

// Several steps committed together, for a walk over many nodes (a delete):
// each step is a savepoint of the batch's transaction, and what a step hands
// over (the undo of its disk steps, what follows its commit, the nodes that
// leave the tree) waits for the batch's commit. The batch commits every so
// many steps, at its end, and before any message is shown (it stands in as the
// prompter meanwhile), so that no message is ever up while the database is
// locked. A commit that fails undoes every step of the batch: disk, rows and
// tree stay in step; the batches before it stay done.
class CWorkBatch final : public CPrompter {
public:
    explicit CWorkBatch(std::size_t nStepsPerCommit = 256);
    ~CWorkBatch() override;
    CWorkBatch(const CWorkBatch&) = delete;
    CWorkBatch& operator=(const CWorkBatch&) = delete;

    int Show(const std::string& text, unsigned type, const std::string& caption) override;

    // Commits what the steps so far handed over; false (E8075 shown, every
    // such step undone) when the commit fails.
    bool Flush();
    // Runs once the step that asks is committed with the batch; dropped when
    // the batch's commit fails.
    void AfterCommit(std::function<void()> action);
    // Runs when the batch's commit fails (the undo of a step already released).
    void OnUndo(std::function<void()> undo);
    // Whether a commit of the batch has failed: a walk ends there.
    bool HasFailed() const { return m_bFailed; }

private:
    friend class CWorkStep;
    void Begin();
    void StepDone();

    CPrompter* m_pPrevious = nullptr;
    std::unique_ptr<CTransaction> m_pTransaction;
    std::vector<std::function<void()>> m_undo;
    std::vector<std::function<void()>> m_afterCommit;
    std::size_t m_nStepsPerCommit;
    std::size_t m_nSteps = 0;
    bool m_bFailed = false;
};

class CWorkStep {
public:
    // With a batch the step is a savepoint of the batch's transaction.
    explicit CWorkStep(CWorkBatch* pBatch = nullptr);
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
    // the step: false. In a batch the undo and the after-commit actions go
    // to the batch, whose commit decides.
    bool Commit();
    // Rolls back, undoes, shows the held messages; always false, so that a
    // caller can `return step.Fail();`.
    bool Fail();

private:
    void Undo();

    CWorkBatch* m_pBatch = nullptr;
    CHeldMessages m_messages;
    std::unique_ptr<CTransaction> m_pTransaction;
    std::vector<std::function<void()>> m_undo;
    std::vector<std::function<void()>> m_afterCommit;
    bool m_bEnded = false;
};

// A free name beside strPath under which a file or folder being deleted is set
// aside until its rows are committed: "<folder>/.<name>.<id>.deleting[.n]".
std::string SetAsideName(const std::string& strPath, int nNodeId);
