#pragma once
// Installs the workspace into the application object: the main frame, the
// area views' factories, the single-instance guard, the small dialogs, and the
// login library's reader of the service's address.

class CPalodinApp;

void InstallWorkspace(CPalodinApp& app);
