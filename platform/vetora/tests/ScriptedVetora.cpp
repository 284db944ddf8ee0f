// A scripted libVetora.so for the tests of the submission preparation. The
// file named by $VARNEL_VETORA_SCRIPT holds lines "<export> r1 r2 ...": the
// n-th call of an export answers rn (the last one again once they are used
// up); an export without a line passes. Each call appends "<export> <n>" to
// the script's ".log" file and keeps the manifest it was given as
// "<script>.<export>.<n>.xml".
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

int Answer(const char* pszExport, const char* pszManifest, int nPass)
{
    const char* pszScript = std::getenv("VARNEL_VETORA_SCRIPT");
    if (pszScript == nullptr)
        return nPass;
    const std::string strScript = pszScript;
    const std::string strLog = strScript + ".log";
    int nCall = 0;
    {
        std::ifstream log(strLog);
        std::string line;
        while (std::getline(log, line))
            if (line.rfind(std::string(pszExport) + " ", 0) == 0)
                ++nCall;
    }
    std::vector<int> answers;
    {
        std::ifstream script(strScript);
        std::string line;
        while (std::getline(script, line)) {
            std::istringstream words(line);
            std::string name;
            words >> name;
            if (name != pszExport)
                continue;
            int n = 0;
            while (words >> n)
                answers.push_back(n);
        }
    }
    std::ofstream(strLog, std::ios::app) << pszExport << " " << nCall << "\n";
    {
        std::ifstream in(pszManifest != nullptr ? pszManifest : "", std::ios::binary);
        std::ofstream out(strScript + "." + pszExport + "." + std::to_string(nCall) + ".xml", std::ios::binary);
        out << in.rdbuf();
    }
    if (answers.empty())
        return nPass;
    return answers[static_cast<std::size_t>(nCall) < answers.size() ? static_cast<std::size_t>(nCall) : answers.size() - 1];
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int PreLVSubmChk(const char* pszManifest)
{
    return Answer("PreLVSubmChk", pszManifest, 0);
}

#ifndef VETORA_PRE_ONLY
extern "C" __attribute__((visibility("default"))) int PostLVSubmChk(const char* pszManifest)
{
    return Answer("PostLVSubmChk", pszManifest, 1);
}
#endif
