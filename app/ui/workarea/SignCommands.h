#pragma once
// Sign and Extract Original File on the Work Area's selection: the files are
// collected (each once, in the order first met) and checked, the forms
// validated before signing, the list confirmed in the Digital Signature
// dialog, and then the signer does the work. Ids are kept across every modal
// step and resolved again after it: a file gone or taken into an outstanding
// submission meanwhile ends the command before anything is signed.

#include <vector>

class CProjectDoc;
class CWorkTreeCommands;

inline constexpr char WORK_E8451_TEXT[] = "E8451 - Unable to sign files because there is at least one readonly file.";
inline constexpr char WORK_E8452_TEXT[] = "E8452 - Unable to locate file for signing.";
inline constexpr char WORK_E8459_TEXT[] = "E8459 - Validation checks failed.";
inline constexpr char WORK_E8527_TEXT[] =
    "E8527 - Unable to extract original files because you have selected at least one file which is readonly.";
inline constexpr char WORK_E8453_TEXT[] = "E8453 - You have not selected a sign file for extraction.";

class CSignCommands {
public:
    // Takes Sign and Extract Original File in the tree's command map.
    explicit CSignCommands(CWorkTreeCommands& commands);

    void OnSign();
    void OnExtractOriginalFile();

    // The ids of the files each command would take from the selection; false
    // after the command's message (a file of an outstanding submission, or
    // no file).
    bool CollectForSign(std::vector<int>& ids);
    bool CollectForExtract(std::vector<int>& ids);

private:
    // The files of the ids found again after a modal step; false after the
    // message when one is gone (pszGone) or now outstanding (pszReadOnly).
    bool ResolveFiles(const std::vector<int>& ids, const char* pszReadOnly, const char* pszGone,
                      std::vector<CProjectDoc*>& files);

    CWorkTreeCommands& m_commands;
};
