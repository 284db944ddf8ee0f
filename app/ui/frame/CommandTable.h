#pragma once
// The main window's commands: one QAction per command id (its objectName),
// with its menu text, status-line prompt, button text, keys and picture. The
// menus, toolbars, shortcut bar and context menus all show these actions.
// Whether a command is enabled, and what it does, comes from the handlers of
// the routing chain at the moment it is asked (CommandHandler.h): the state is
// refreshed when a menu opens and after each command, hint, selection, focus
// or clipboard change, and asked again when the command is about to run, so a
// command runs only when its rule enables it then. A pruned command is hidden
// and cannot run.

#include "CommandHandler.h"

#include <QObject>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class QAction;
class QWidget;

// How a command looks. The prompt is the status-line text, a line break and
// the text of its toolbar button ("Cut the selection\nCut").
struct CCommandInfo {
    int nId = 0;
    std::string text;
    std::string prompt;
    // Keys in QKeySequence's portable form; the first is shown in menus.
    std::vector<std::string> keys;
    // A picture of data/pictures ("toolbar/57635"), or empty.
    std::string picture;
};

// The commands of the main window that exist from the start: the main menu,
// the accelerators, both toolbars, what the shortcut bar posts and the Work
// Area's file commands. Other windows add theirs with CCommandTable::Add.
const std::vector<CCommandInfo>& DefaultCommands();
// The first line of a prompt (status line) and the text after its first line
// break (button); empty when there is none.
std::string PromptStatusText(const std::string& prompt);
std::string PromptButtonText(const std::string& prompt);

class CCommandTable : public QObject {
    Q_OBJECT
public:
    // The handlers to ask, in order, for one routing (nullptr entries skipped).
    using Chain = std::function<std::vector<CCommandHandler*>()>;

    // The actions belong to pOwner, whose window their keys work in.
    explicit CCommandTable(QWidget* pOwner);
    ~CCommandTable() override;

    // Adds a command (an id already there keeps its action and gets the new look).
    QAction* Add(const CCommandInfo& info);
    QAction* Action(int nId) const;
    std::vector<int> Ids() const;

    void SetChain(Chain chain) { m_chain = std::move(chain); }
    // The routed state now; disabled when nobody takes it or it is pruned.
    CCommandState State(int nId);
    // Runs the command when its rule enables it now; false otherwise.
    bool Run(int nId);
    // Runs it after the current event, as a posted command.
    void Post(int nId);
    // Refreshes every action's enabled state and check mark now, or once after
    // the current event (many changes in a row ask for one refresh; a refresh
    // now does what was asked for before it).
    void UpdateStates();
    void UpdateStatesLater();

    // A pruned command is hidden everywhere and cannot run.
    void SetPruned(int nId, bool bPruned);
    bool IsPruned(int nId) const { return m_pruned.count(nId) != 0; }

    // How often each command ran (a test's view of what the routing did).
    int RunCount(int nId) const;

signals:
    void CommandRan(int nId);

private:
    CCommandHandler* Route(int nId, CCommandState& state);
    void Apply(QAction* pAction, const CCommandState& state);

    QWidget* m_pOwner;
    Chain m_chain;
    std::map<int, QAction*> m_actions;
    std::set<int> m_pruned;
    std::map<int, int> m_runs;
    bool m_bUpdateQueued = false;
};
