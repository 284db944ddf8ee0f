#pragma once
// A Work Area of 51,051 nodes written straight into the tables, as a user's
// long-lived installation holds it: 51 projects of 10 folders, each folder
// holding 99 files (51 + 510 + 50,490 nodes), every file with its file row and
// every folder with its folder row. No disk objects are made.

#include "Database.h"

#include <stdexcept>

namespace workarea_fill {

constexpr int kProjects = 51;
constexpr int kFoldersPerProject = 10;
constexpr int kFilesPerFolder = 99;
constexpr int kNodes = kProjects + kProjects * kFoldersPerProject * (1 + kFilesPerFolder);

// Projects get ids 1..51; folder f of project p id 100 + ((p-1)*10+f)*100, its
// files the 99 ids after it (the largest id is 51,099).
inline void FillWorkArea(CDatabase& db)
{
    CTransaction transaction(db);
    db.Execute("WITH RECURSIVE p(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM p WHERE i<?) "
               "INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) SELECT i, 0, 'PRJ'||i, 'PJ' FROM p",
               {kProjects});
    db.Execute("INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID) SELECT NAME, NODE_ID FROM ZU_WORKAREA");
    db.Execute("WITH RECURSIVE f(j) AS (SELECT 0 UNION ALL SELECT j+1 FROM f WHERE j<?) "
               "INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) "
               "SELECT 100+((p.NODE_ID-1)*?+f.j)*100, p.NODE_ID, 'Folder '||f.j, 'FD' FROM ZU_WORKAREA p, f",
               {kFoldersPerProject - 1, kFoldersPerProject});
    db.Execute("INSERT INTO ZU_WorkFolder (NODE_ID) SELECT NODE_ID FROM ZU_WORKAREA WHERE NODE_TYPE='FD'");
    db.Execute("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k+1 FROM n WHERE k<?) "
               "INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) "
               "SELECT w.NODE_ID+n.k, w.NODE_ID, 'file'||n.k||'.pdf', 'FL' FROM ZU_WORKAREA w, n WHERE w.NODE_TYPE='FD'",
               {kFilesPerFolder});
    db.Execute("INSERT INTO ZU_WORKFILE (NODE_ID, FILENAME) SELECT NODE_ID, NAME FROM ZU_WORKAREA WHERE NODE_TYPE='FL'");
    transaction.Commit();
    if (db.QueryInt("SELECT count(*) FROM ZU_WORKAREA") != kNodes)
        throw std::runtime_error("the Work Area was not filled as planned");
}

}  // namespace workarea_fill
