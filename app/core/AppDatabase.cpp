/*
 * Keeps the shared pointer to the document's database, null until SetDocDatabase is called;
 * replacing it deletes nothing.
 */
#include "AppDatabase.h"

namespace {
CDatabase* g_pDocDatabase = nullptr;
}

CDatabase* GetDocDatabase()
{
    return g_pDocDatabase;
}

void SetDocDatabase(CDatabase* pDatabase)
{
    g_pDocDatabase = pDatabase;
}
