/*
 * Builds the two validation windows in code, sized in dialog units of their own fonts, and writes
 * the report to disk. The progress window is driven from outside through SetRange and SetPos. The
 * report window keeps the report twice: untouched in m_strReport for saving, and with normalised
 * line breaks in the edit for display. OnSave picks the final file name, asks before replacing a
 * file and hands the untouched text to SaveValidationReport, which can also be called without any
 * window.
 */
#include "ValidationDlgs.h"

#include "AtomicFile.h"
#include "DialogRunner.h"
#include "Prompter.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace {

// A rectangle in dialog units of the font: a horizontal unit is a quarter of
// the average character width, a vertical one an eighth of the height.
QRect DialogRect(const QFont& font, int x, int y, int cx, int cy)
{
    // The 52 letters divided by 26 give twice the average width, so adding 1 and halving rounds to
    // the nearest pixel: 338 pixels give 13, then 14 / 2 = 7. With baseX 7, an x of 10 becomes 70
    // / 4 = 17, as the divisions truncate. The lower bound of 1 keeps a font without metrics from
    // collapsing every rectangle to nothing.
    const QFontMetrics fm(font);
    const int alphabet = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const int baseX = std::max(1, (alphabet / 26 + 1) / 2);
    const int baseY = std::max(1, fm.height());
    return QRect(x * baseX / 4, y * baseY / 8, cx * baseX / 4, cy * baseY / 8);
}

QPushButton* Button(QDialog* dialog, const QString& text, const char* id, const QRect& rect)
{
    auto* button = new QPushButton(text, dialog);
    button->setObjectName(QString::fromLatin1(id));
    button->setGeometry(rect);
    // With autoDefault on, a button in a dialog becomes the default when it gets the focus. Off,
    // the default stays where setDefault puts it.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// CustomizeWindowHint with only a title asks for a frame without a close button, so the window
// stays until the code that showed it takes it away.
CValidationProgressDlg::CValidationProgressDlg()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Validation Checks in progress, please wait..."));
    // The font has to be set before the first DialogRect call, because font() supplies the units
    // for the window and the bar.
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(DialogRect(font(), 0, 0, 220, 36).size());
    m_pProgress = new QProgressBar(this);
    m_pProgress->setObjectName(QString::number(IDC_PROGRESS));
    m_pProgress->setTextVisible(false);
    m_pProgress->setGeometry(DialogRect(font(), 10, 12, 200, 12));
}

void CValidationProgressDlg::SetRange(int lower, int upper)
{
    m_pProgress->setRange(lower, upper);
}

void CValidationProgressDlg::SetPos(int position)
{
    m_pProgress->setValue(position);
    // repaint draws immediately instead of queueing a paint event; a hidden window only stores the
    // value.
    if (isVisible())
        m_pProgress->repaint();
}

CValidationChecksDlg::CValidationChecksDlg(const std::string& report, bool warningMode, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_strReport(report)
    , m_bWarningMode(warningMode)
{
    setObjectName(QString::number(IDD));
    setModal(true);
    setWindowTitle(warningMode ? QStringLiteral("Validation Checks Warning")
                               : QStringLiteral("Validation Checks Failed"));
    setFont(QFont(QStringLiteral("Arial"), 9));
    setFixedSize(DialogRect(font(), 0, 0, 250, 218).size());

    m_pReport = new QPlainTextEdit(this);
    m_pReport->setObjectName(QString::number(IDC_REPORT));
    m_pReport->setReadOnly(true);
    // A multi-line edit with a vertical scroll bar only: long lines wrap.
    m_pReport->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pReport->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pReport->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_pReport->setGeometry(DialogRect(font(), 7, 7, 236, 182));
    // Tab stops every eight average characters, as a multi-line edit sets them.
    m_pReport->setTabStopDistance(QFontMetrics(m_pReport->font()).averageCharWidth() * 8.0);
    // The edit shows line breaks; the report keeps its own for saving.
    QString shown = QString::fromStdString(report);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_pReport->setPlainText(shown);

    // The object names are the control numbers as text: 4003 is IDC_SAVE, and 1 and 2 are the
    // usual numbers of OK and Cancel.
    QPushButton* save = Button(this, QStringLiteral("&Save"), "4003", DialogRect(font(), 7, 197, 50, 14));
    QPushButton* cont = Button(this, QStringLiteral("C&ontinue"), "1", DialogRect(font(), 139, 197, 50, 14));
    QPushButton* close = Button(this, QStringLiteral("&Close"), "2", DialogRect(font(), 193, 197, 50, 14));
    close->setDefault(true);
    // Continue is created in both modes and only hidden when the checks failed, so then no visible
    // button accepts the dialog.
    cont->setVisible(warningMode);
    connect(save, &QPushButton::clicked, this, &CValidationChecksDlg::OnSave);
    connect(cont, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void CValidationChecksDlg::OnSave()
{
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("SaveReport"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The question before a file is replaced goes through the prompter, with
    // the name the report will really get.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters({QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*.*)")});
    if (RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString fileName = dialog.selectedFiles().constFirst();
    // The extension is added before the existence test, so "report" is tested, and asked about, as
    // "report.txt", while "report.log" stays as it is.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".txt");
    if (QFileInfo::exists(fileName) &&
        ShowMessage(QFileInfo(fileName).fileName().toStdString() + " already exists.\nDo you want to replace it?",
                    MB_YESNO | MB_ICONWARNING, "Save As") != IDYES)
        return;
    // Override cursors are stacked, so each set needs its restore before a message box is shown.
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const bool saved = SaveValidationReport(m_strReport, fileName);
    QApplication::restoreOverrideCursor();
    if (!saved)
        ShowMessage("Error creating error log file!", MB_OK | MB_ICONERROR);
}

bool SaveValidationReport(const std::string& report, QString fileName)
{
    // Tested before the extension is added, since an empty name would otherwise become a file
    // called ".txt".
    if (fileName.isEmpty())
        return false;
    // The name is a copy, so the caller does not see the added extension. OnSave adds it
    // beforehand, and this step then changes nothing.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".txt");
    return WriteFileAtomically(fileName.toStdString(), report);
}
