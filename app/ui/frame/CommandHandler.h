#pragma once
// The handlers a command is routed through: the active view's controller, the
// document, the frame and the application, asked in this order. The first that
// takes the command gives its state and runs it; a command that nobody takes
// is disabled. Handlers hold rules and work, never widgets.

#include <functional>
#include <unordered_map>

// A command's state at the moment it is asked for.
struct CCommandState {
    bool bEnabled = true;
    // -1 no check mark shown, 0 unchecked, 1 checked.
    int nCheck = -1;
};

class CCommandHandler {
public:
    virtual ~CCommandHandler();
    // True when this handler takes the command; then `state` holds whether it
    // may run now. False: the next handler is asked.
    virtual bool QueryCommand(int nId, CCommandState& state) = 0;
    // Runs a command this handler took (and found enabled just before).
    virtual void RunCommand(int nId) = 0;
};

// A handler that is a table: per command id, what it does, whether it is
// enabled (always, without a rule) and its check mark (none without a rule).
class CCommandMap : public CCommandHandler {
public:
    using Action = std::function<void()>;
    using Rule = std::function<bool()>;

    bool QueryCommand(int nId, CCommandState& state) override;
    void RunCommand(int nId) override;

    // Takes the command: `run` does it, `enabled` says when it may.
    void On(int nId, Action run, Rule enabled = {}, Rule checked = {});
    // Takes the command only to say it is disabled (New, Open, Save).
    void Disable(int nId);
    bool Takes(int nId) const { return m_entries.count(nId) != 0; }

private:
    struct CEntry {
        Action run;
        Rule enabled;
        Rule checked;
        bool bNeverEnabled = false;
    };
    std::unordered_map<int, CEntry> m_entries;
};
