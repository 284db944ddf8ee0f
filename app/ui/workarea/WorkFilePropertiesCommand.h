#pragma once
// Properties of a work file (its context menu): the sheet captioned with the
// file's name, its General page and, with file dependencies on, its
// Dependency page; after OK the file's row is saved and the group's files
// share the selected state.

class CWorkTreeCommands;

class CWorkFilePropertiesCommand {
public:
    // Takes the command of the controller.
    explicit CWorkFilePropertiesCommand(CWorkTreeCommands& commands);
    void OnDocProperties();

private:
    CWorkTreeCommands& m_commands;
};
