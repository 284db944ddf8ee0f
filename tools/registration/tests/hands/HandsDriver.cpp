// The driver inside brevant-hands: the registration program as the main
// program starts it, with a user's hands in it. When VARNEL_BREVANT_HANDS names
// a file, the first time the main dialog shows, a new project is made in it by
// hand (NewProjectByHand.h), and the file then says "passed", or one line for
// each thing that went wrong; a message the program showed meanwhile is one.
// A dialog still open after the steps is closed as it stands, and a run that
// has not ended after five minutes is ended, so that the main program's test
// never waits for a user.
#include "NewProjectByHand.h"

#include "BrevantDlg.h"
#include "Prompter.h"
#include "UserInput.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kLongestRunMs = 5 * 60 * 1000;

void WriteResult(const QString& path, const std::vector<std::string>& lines)
{
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    if (lines.empty())
        out << "passed\n";
    for (const std::string& line : lines)
        out << line << '\n';
}

// Every message counts as something that went wrong; it takes its default answer.
class CRecordingPrompter final : public CPrompter {
public:
    explicit CRecordingPrompter(std::vector<std::string>& lines) : m_lines(lines) {}
    int Show(const std::string& text, unsigned type, const std::string&) override
    {
        m_lines.push_back("message: " + text);
        return DefaultAnswer(type);
    }

private:
    std::vector<std::string>& m_lines;
};

class CHandsDriver final : public QObject {
public:
    CHandsDriver(QString path, QObject* parent) : QObject(parent), m_path(std::move(path))
    {
        QTimer::singleShot(kLongestRunMs, this, [this] {
            WriteResult(m_path, {"the program did not end within five minutes"});
            std::_Exit(3);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_bStarted && event->type() == QEvent::Show) {
            if (auto* dlg = qobject_cast<CBrevantDlg*>(watched)) {
                m_bStarted = true;
                QPointer<CBrevantDlg> pDlg(dlg);
                QTimer::singleShot(0, this, [this, pDlg] { Drive(pDlg); });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Drive(const QPointer<CBrevantDlg>& pDlg)
    {
        std::vector<std::string> lines;
        const bool active = hands::WaitFor([&pDlg] { return pDlg == nullptr || QApplication::activeWindow() == pDlg; });
        if (pDlg != nullptr && active) {
            CPrompter& previous = GetPrompter();
            CRecordingPrompter prompter(lines);
            SetPrompter(&prompter);
            brevant_hands::MakeNewProjectByHand(*pDlg, brevant_hands::CNewProjectInput(),
                                                [&lines](const std::string& what) { lines.push_back(what); });
            SetPrompter(&previous);
        } else {
            lines.push_back("the dialog never became the active window");
        }
        if (pDlg != nullptr && pDlg->isVisible()) {
            lines.push_back("the dialog was left open");
            pDlg->done(QDialog::Rejected);
        }
        WriteResult(m_path, lines);
    }

    QString m_path;
    bool m_bStarted = false;
};

void StartHandsDriver()
{
    const QString path = qEnvironmentVariable("VARNEL_BREVANT_HANDS");
    if (path.isEmpty())
        return;
    QCoreApplication::instance()->installEventFilter(new CHandsDriver(path, QCoreApplication::instance()));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartHandsDriver)
