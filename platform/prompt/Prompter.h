#pragma once
// Every message box of the suite goes through the process's prompter, so that a
// test can script the answers and no test ever blocks on a window.

#include <string>

// Buttons and icons of a message box (the values of the original platform, which
// stored texts and callers may rely on).
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xF,
    MB_ICONERROR = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_ICONMASK = 0xF0,
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFMASK = 0xF00,
};

// Answers.
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

class __attribute__((visibility("default"))) CPrompter {
public:
    virtual ~CPrompter();
    // Shows the text with the buttons and icon of `type` and returns the answer.
    virtual int Show(const std::string& text, unsigned type, const std::string& caption) = 0;

    // The answer a box of this type gives when nobody is there to press a button.
    static int DefaultAnswer(unsigned type);
};

// For unattended runs of the programs (VARNEL_MESSAGES=stderr, the offscreen
// platform): every message goes to standard error and its default button answers.
class __attribute__((visibility("default"))) CStderrPrompter final : public CPrompter {
public:
    int Show(const std::string& text, unsigned type, const std::string& caption) override;
};

// The process's prompter. Before one is installed, a Qt message box is used when a
// QApplication exists, else the text goes to standard error and the default
// button answers.
__attribute__((visibility("default"))) CPrompter& GetPrompter();
// Installs a prompter (not owned); nullptr returns to the default.
__attribute__((visibility("default"))) void SetPrompter(CPrompter* prompter);

// Shorthand used throughout the suite.
__attribute__((visibility("default"))) int ShowMessage(const std::string& text, unsigned type = MB_OK,
                                                       const std::string& caption = std::string());

// How many messages (ShowMessage) and modal dialogs (RunDialog) are up at this
// moment, nested ones counted: work started by a timer waits while one is.
__attribute__((visibility("default"))) int GetModalDepth();

// Counts one message or modal dialog for as long as it lives.
class __attribute__((visibility("default"))) CModalScope {
public:
    CModalScope();
    ~CModalScope();
    CModalScope(const CModalScope&) = delete;
    CModalScope& operator=(const CModalScope&) = delete;
};
