#pragma once
// The document's database, which every table access of the program works on.
// The document sets it when it opens the database and clears it when it closes.

class CDatabase;

CDatabase* GetDocDatabase();
void SetDocDatabase(CDatabase* pDatabase);
