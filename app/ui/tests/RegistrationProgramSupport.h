#pragma once
// The staged registration program (BIN/Project, BIN/Sidemoor) as the main
// program's tests start it, in place of a stand-in. While a
// CRegistrationProgram lives, every start of the program writes its log into
// the test's own folder and either closes as Cancel once its dialog is shown
// or runs its headless script: the demonstration's project profile is loaded
// into the pages and Ok is pressed, so Ok saves the profile and makes the
// project-reference row itself. The professional number comes from the
// co-ordinator's role on Ok (architect "DEMO": "ADEMO"), so the reference is
// "ADEMO-<serial>-2026".
//
// Make it after the main window has started: the main window reads
// VARNEL_QUIT_WHEN_SHOWN when it is shown.

#include "Golden.h"
#include "TempDir.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace registration_program {

// The project loaded by the headless script: a whole profile of the
// demonstration, every code in data/demo-codes.sql.
inline std::filesystem::path DemoProfile()
{
    return SourcePath("testing/service-double/demo/projects/DEMO-00001-2026.xml");
}

inline std::string DemoReference(const std::string& serial)
{
    return "ADEMO-" + serial + "-2026";
}

// The demonstration's code rows (a real installation has them from the
// synchronisation): the pages keep only codes their tables know.
inline void AddDemoCodes(const std::filesystem::path& database)
{
    std::string output;
    ASSERT_EQ(RunCommand({"sqlite3", database.string(), ".read " + SourcePath("data/demo-codes.sql").string()}, &output),
              0)
        << output;
}

class CRegistrationProgram {
public:
    enum EMode {
        QUIT_WHEN_SHOWN,  // the dialog comes up and closes as Cancel
        HEADLESS          // the demonstration project loaded, then Ok
    };

    // `serial` is the reference's serial number in a headless run (five
    // digits: the program pads it).
    explicit CRegistrationProgram(EMode mode, const std::string& serial = "00001")
    {
        Set("XDG_STATE_HOME", m_dir.Path().string());
        if (mode == QUIT_WHEN_SHOWN) {
            Set("VARNEL_QUIT_WHEN_SHOWN", "1");
            return;
        }
        const std::filesystem::path script = m_dir.Path() / "headless";
        WriteFile(script, "#brevant-headless 1\nload=" + DemoProfile().string() + "\nserial=" + serial + "\n");
        ::chmod(script.c_str(), 0600);
        Set("VARNEL_BREVANT_HEADLESS", script.string());
    }
    ~CRegistrationProgram()
    {
        // The variables back as they were, the last set first.
        while (!m_env.empty())
            m_env.pop_back();
    }
    CRegistrationProgram(const CRegistrationProgram&) = delete;
    CRegistrationProgram& operator=(const CRegistrationProgram&) = delete;

    // The log of the program started under this name ("Project", "Sidemoor").
    std::string Log(const std::string& name) const
    {
        return ReadFile(m_dir.Path() / "VARNEL" / (name + ".log"));
    }
    // How many runs the log holds, and how many ended.
    int Starts(const std::string& name) const { return CountLines(name, ": START: "); }
    int Ends(const std::string& name) const { return CountLines(name, ": END: "); }

private:
    void Set(const char* name, const std::string& value) { m_env.push_back(std::make_unique<CScopedEnv>(name, value)); }
    int CountLines(const std::string& name, const std::string& text) const
    {
        const std::string log = Log(name);
        int n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }

    CTempDir m_dir;
    std::vector<std::unique_ptr<CScopedEnv>> m_env;
};

}  // namespace registration_program
