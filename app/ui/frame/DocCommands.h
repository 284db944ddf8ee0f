#pragma once
// The document's commands in the routing: File New, Open and Save (never
// enabled), the Edit commands that the document routes to the active area's
// tree, synchronisation, the outstanding submission, export and import and
// the contact list.

#include "CommandHandler.h"

class CPalodinDoc;

class CDocCommands final : public CCommandMap {
public:
    explicit CDocCommands(CPalodinDoc& doc);

private:
    CPalodinDoc& m_doc;
};

// The application's commands: About, Help Topics, Support and Exit (which
// closes the main window through `exit`).
class CPalodinApp;

class CAppCommands final : public CCommandMap {
public:
    CAppCommands(CPalodinApp& app, std::function<void()> exit);
};
