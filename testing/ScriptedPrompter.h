#pragma once
#include "Prompter.h"

#include <deque>
#include <string>
#include <vector>

// A prompter for tests: records every message and answers from a script. Once
// the script is used up it answers with the box's default button. Installs
// itself for its lifetime.
class CScriptedPrompter final : public CPrompter {
public:
    struct Message {
        std::string text;
        unsigned type;
        std::string caption;
    };

    CScriptedPrompter();
    ~CScriptedPrompter() override;

    int Show(const std::string& text, unsigned type, const std::string& caption) override;

    // Queues answers for the next boxes, in order.
    void Answer(int id) { m_answers.push_back(id); }

    const std::vector<Message>& Messages() const { return m_messages; }
    std::vector<std::string> Texts() const;
    // True when some message so far contains `fragment`.
    bool Saw(const std::string& fragment) const;
    void Clear() { m_messages.clear(); }

private:
    std::deque<int> m_answers;
    std::vector<Message> m_messages;
    CPrompter* m_previous = nullptr;
};
