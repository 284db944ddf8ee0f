#pragma once
// Installs the workspace into the application object: the main frame, the
// area views' factories, the single-instance guard, the small dialogs, and the
// login library's reader of the service's address.

class CPalodinApp;

void InstallWorkspace(CPalodinApp& app);

// Only the single-instance guard: for a start that asks about a running
// program and opens no window.
void InstallInstanceGuard(CPalodinApp& app);
