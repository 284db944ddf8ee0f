#pragma once
// Installs the workspace into the application object: the main frame, the
// single-instance guard and the small dialogs.

class CPalodinApp;

void InstallWorkspace(CPalodinApp& app);
