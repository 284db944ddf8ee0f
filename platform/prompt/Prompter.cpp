/*
 * Turns a message with packed type bits into one answer id, through an installed prompter or a
 * static default one. ShowMessage raises the modal depth, picks the prompter and calls Show; the
 * prompters here either run a Qt box or print the text and let DefaultAnswer choose. The prompter
 * pointer and the depth counter are process-wide state, and RunDialog shares the counter through
 * CModalScope.
 */
#include "Prompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <cstdio>

CPrompter::~CPrompter() = default;

// The low four bits pick the row and the bits of 0xF00 the column: MB_YESNO | MB_DEFBUTTON2 is
// 0x104, so row 4, column 1, IDNO. Rows with fewer than three buttons repeat their last one, so
// MB_DEFBUTTON3 on an MB_OKCANCEL box gives IDCANCEL.
int CPrompter::DefaultAnswer(unsigned type)
{
    const unsigned buttons = type & MB_TYPEMASK;
    const unsigned def = (type & MB_DEFMASK) >> 8;
    static const int order[][3] = {
        {IDOK, IDOK, IDOK},            // MB_OK
        {IDOK, IDCANCEL, IDCANCEL},    // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},  // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},       // MB_YESNOCANCEL
        {IDYES, IDNO, IDNO},           // MB_YESNO
        {IDRETRY, IDCANCEL, IDCANCEL}, // MB_RETRYCANCEL
    };
    // The mask lets values up to 15 through, but the table has six rows, so this test must come
    // before the lookup.
    if (buttons > MB_RETRYCANCEL)
        return IDOK;
    return order[buttons][def > 2 ? 0 : def];
}

int CStderrPrompter::Show(const std::string& text, unsigned type, const std::string&)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    return DefaultAnswer(type);
}

namespace {

class CDefaultPrompter final : public CPrompter {
public:
    int Show(const std::string& text, unsigned type, const std::string& caption) override
    {
        // Asked at each call; a plain QCoreApplication fails the cast, since widgets need a
        // QApplication.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
            return ShowBox(text, type, caption);
        std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
        return DefaultAnswer(type);
    }

private:
    static int ShowBox(const std::string& text, unsigned type, const std::string& caption)
    {
        QMessageBox box;
        box.setWindowTitle(caption.empty() ? QApplication::applicationDisplayName() : QString::fromStdString(caption));
        // Texts carry names of files and folders from outside: never markup.
        box.setTextFormat(Qt::PlainText);
        box.setText(QString::fromStdString(text));
        switch (type & MB_ICONMASK) {
        case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
        }
        struct Button { QMessageBox::StandardButton qt; int id; };
        static const Button kButtons[][3] = {
            {{QMessageBox::Ok, IDOK}, {QMessageBox::NoButton, 0}, {QMessageBox::NoButton, 0}},
            {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}, {QMessageBox::NoButton, 0}},
            {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}},
            {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}},
            {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::NoButton, 0}},
            {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}, {QMessageBox::NoButton, 0}},
        };
        unsigned kind = type & MB_TYPEMASK;
        if (kind > MB_RETRYCANCEL)
            kind = MB_OK;
        QMessageBox::StandardButtons set;
        // NoButton is zero, so the filler entries add nothing to the set.
        for (const Button& b : kButtons[kind])
            set |= b.qt;
        box.setStandardButtons(set);
        const unsigned def = (type & MB_DEFMASK) >> 8;
        // The bound comes first because def can reach 15. A default that names a filler is not
        // set, which leaves the choice to Qt.
        if (def < 3 && kButtons[kind][def].qt != QMessageBox::NoButton)
            box.setDefaultButton(kButtons[kind][def].qt);
        const int pressed = box.exec();
        for (const Button& b : kButtons[kind])
            if (b.qt == pressed)
                return b.id;
        // Closed with the window's close box: the cancel-like answer.
        if (kind == MB_YESNO)
            return IDNO;
        return kind == MB_OK ? IDOK : IDCANCEL;
    }
};

CDefaultPrompter g_defaultPrompter;
CPrompter* g_prompter = nullptr;
int g_nModalDepth = 0;

} // namespace

CPrompter& GetPrompter()
{
    return g_prompter != nullptr ? *g_prompter : g_defaultPrompter;
}

void SetPrompter(CPrompter* prompter)
{
    g_prompter = prompter;
}

int ShowMessage(const std::string& text, unsigned type, const std::string& caption)
{
    // Lives until Show has returned, also when it throws; a message raised from a dialog under
    // RunDialog brings the depth to 2.
    const CModalScope scope;
    return GetPrompter().Show(text, type, caption);
}

int GetModalDepth()
{
    return g_nModalDepth;
}

CModalScope::CModalScope()
{
    ++g_nModalDepth;
}

CModalScope::~CModalScope()
{
    --g_nModalDepth;
}
