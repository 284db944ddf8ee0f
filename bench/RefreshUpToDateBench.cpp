// Refreshes the up-to-date flags of every work file, as the template
// synchronisation does, for a Work Area of 10,000 work files (10 projects of 10
// folders of 100 files) against a template tree of 500 or of 2,000 forms (in
// folders of 50). Nine files in ten name a form, some of them an older
// revision, so each run turns 2,000 flags off again after they were all set on.

#include "AppConfig.h"
#include "AppDatabase.h"
#include "AppFolder.h"
#include "Database.h"
#include "PalodinDoc.h"
#include "templates/TemplateArea.h"
#include "workarea/ProjectManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

constexpr int kProjects = 10;
constexpr int kFoldersPerProject = 10;
constexpr int kFilesPerFolder = 100;
constexpr int kFiles = kProjects * kFoldersPerProject * kFilesPerFolder;
constexpr int kFormsPerFolder = 50;

// Work Area: projects 1..10, folder f of project p id 100 + (p*10+f)*1000, its
// files the 100 ids after it. Template area: folder k id 1 + k, form j id
// 100,000 + j, named FORM<j>, revision 3.
void Fill(CDatabase& db, int nForms)
{
    CTransaction transaction(db);
    db.Execute("WITH RECURSIVE p(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM p WHERE i<?) "
               "INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) SELECT i, 0, 'PRJ'||i, 'PJ' FROM p",
               {kProjects});
    db.Execute("INSERT INTO ZU_ProjectRef (PROJECT_REF, WORK_NODE_ID) SELECT NAME, NODE_ID FROM ZU_WORKAREA");
    db.Execute("WITH RECURSIVE f(j) AS (SELECT 0 UNION ALL SELECT j+1 FROM f WHERE j<?) "
               "INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) "
               "SELECT 100+((p.NODE_ID-1)*?+f.j)*1000, p.NODE_ID, 'Folder '||f.j, 'FD' FROM ZU_WORKAREA p, f",
               {kFoldersPerProject - 1, kFoldersPerProject});
    db.Execute("INSERT INTO ZU_WorkFolder (NODE_ID) SELECT NODE_ID FROM ZU_WORKAREA WHERE NODE_TYPE='FD'");
    db.Execute("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k+1 FROM n WHERE k<?) "
               "INSERT INTO ZU_WORKAREA (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE) "
               "SELECT w.NODE_ID+n.k, w.NODE_ID, 'file'||n.k||'.xfdl', 'FL' FROM ZU_WORKAREA w, n "
               "WHERE w.NODE_TYPE='FD'",
               {kFilesPerFolder});
    // The template each file was made from: none for every tenth file, else a
    // form spread over the whole tree, an older revision for every fourth.
    db.Execute("INSERT INTO ZU_WORKFILE (NODE_ID, FILENAME, ORG_FILENAME, ORG_URI) "
               "SELECT NODE_ID, NAME, CASE WHEN NODE_ID % 10 = 0 THEN '' ELSE 'FORM' || ((NODE_ID * 7919) % ?) END, "
               "CASE WHEN NODE_ID % 4 = 0 THEN 2 ELSE 3 END FROM ZU_WORKAREA WHERE NODE_TYPE='FL'",
               {nForms});

    const int nFolders = (nForms + kFormsPerFolder - 1) / kFormsPerFolder;
    db.Execute("WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM k WHERE i<?) "
               "INSERT INTO ZU_TemplateArea (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SORT_ORDER, STATUS) "
               "SELECT 1+i, 0, 'Folder '||i, 'FD', i, 'A' FROM k",
               {nFolders - 1});
    db.Execute("INSERT INTO ZU_TemplateFolder (NODE_ID, FOLDER_NAME) SELECT NODE_ID, NAME FROM ZU_TemplateArea");
    db.Execute("WITH RECURSIVE j(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM j WHERE i<?) "
               "INSERT INTO ZU_TemplateArea (NODE_ID, PARENT_NODEID, NAME, NODE_TYPE, SORT_ORDER, STATUS) "
               "SELECT 100000+i, 1+i/?, 'Form '||i, 'FL', i, 'A' FROM j",
               {nForms - 1, kFormsPerFolder});
    db.Execute("INSERT INTO ZU_Form (FORM_NODEID, FORM_NAME, FILENAME, URI) "
               "SELECT NODE_ID, 'FORM'||(NODE_ID-100000), 'form'||(NODE_ID-100000)||'.xfdl', 3 "
               "FROM ZU_TemplateArea WHERE NODE_TYPE='FL'");
    transaction.Commit();
    if (db.QueryInt("SELECT count(*) FROM ZU_WORKFILE") != kFiles)
        throw std::runtime_error("the Work Area was not filled as planned");
}

void RefreshUpToDateFlags(benchmark::State& state)
{
    const int nForms = static_cast<int>(state.range(0));
    std::string folder = (fs::temp_directory_path() / "varnel-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    {
        CDatabase db;
        db.Open(fs::path(folder) / "DASTREL_2000.mdb", true);
        db.ExecuteScript(AppFolderSchemaSql());
        db.ExecuteScript(AppFolderSeedSql());
        Fill(db, nForms);
        SetDocDatabase(&db);
        CAppConfig config;
        config.m_strAppPath = folder;
        {
            CPalodinDoc doc(config);
            SetWorkDocument(&doc);
            doc.LoadAreas();
            auto* pRoot = static_cast<CProjectManager*>(doc.m_pWorkArea);
            const long long nOutdated =
                db.QueryInt("SELECT count(*) FROM ZU_WORKFILE WHERE ORG_FILENAME<>'' AND ORG_URI<>3");
            for (auto _ : state) {
                state.PauseTiming();
                db.Execute("UPDATE ZU_WORKFILE SET UPTODATE=1");
                state.ResumeTiming();
                pRoot->RefreshUpToDateFlags();
                state.PauseTiming();
                if (db.QueryInt("SELECT count(*) FROM ZU_WORKFILE WHERE UPTODATE=0") != nOutdated || nOutdated == 0) {
                    state.SkipWithError("the flags were not refreshed as planned");
                    break;
                }
                state.ResumeTiming();
            }
            SetWorkDocument(nullptr);
        }
        SetDocDatabase(nullptr);
    }
    fs::remove_all(folder);
    state.SetItemsProcessed(state.iterations() * kFiles);
}

}  // namespace

BENCHMARK(RefreshUpToDateFlags)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
