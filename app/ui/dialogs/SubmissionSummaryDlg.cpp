/*
 * Shows what a submission will contain and lets the user begin or cancel it. The constructor makes
 * the empty widgets; the caller then sets m_folders and m_pSubmission and calls OnInitDialog,
 * which builds m_summary and copies its columns, rows and texts into them. Begin and Cancel end
 * the dialog through accept and reject, and that result is the user's decision.
 */
#include "SubmissionSummaryDlg.h"

#include "AppConfig.h"
#include "CodeFile.h"
#include "PalodinDoc.h"
#include "Prompter.h"
#include "StringUtil.h"
#include "WaitDlg.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

constexpr char kE8543[] = "E8543 - Unable to load file %s.";
// The total's text holds at most this many characters.
constexpr int kTotalLimit = 50;

}  // namespace

CSubmissionSummaryDlg::CSubmissionSummaryDlg(QWidget* pParent) : QDialog(pParent)
{
    setObjectName("195");
    setWindowTitle(QStringLiteral("Submission Summary"));
    const QFont dialogFont = font();
    // Places are given in dialog units and converted with the dialog's font, so the layout scales
    // with it.
    auto units = [&dialogFont](int x, int y, int w, int h) { return DialogUnitsToPixels(dialogFont, x, y, w, h); };
    setFixedSize(units(0, 0, 418, 331).size());

    m_pPicture = new QFrame(this);
    m_pPicture->setObjectName("1304");
    m_pPicture->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_pPicture->setGeometry(units(7, 7, 93, 315));

    auto* pLabel = new QLabel(QStringLiteral("The following files will be submitted"), this);
    pLabel->setGeometry(units(106, 7, 200, 9));

    m_pList = new QTableWidget(this);
    m_pList->setObjectName("1184");
    m_pList->setGeometry(units(106, 19, 305, 209));
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->verticalHeader()->hide();
    m_pList->setShowGrid(false);
    m_pList->setWordWrap(false);

    m_pTotal = new QLabel(QString::fromLatin1(SUMMARY_TOTAL_EMPTY), this);
    m_pTotal->setObjectName("1182");
    m_pTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pTotal->setGeometry(units(260, 232, 151, 9));

    m_pSummary = new QPlainTextEdit(this);
    m_pSummary->setObjectName("1300");
    m_pSummary->setReadOnly(true);
    m_pSummary->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pSummary->setGeometry(units(106, 246, 252, 76));

    auto* pBegin = new QPushButton(QStringLiteral("Begin"), this);
    pBegin->setObjectName("1");
    pBegin->setDefault(true);
    pBegin->setGeometry(units(365, 288, 46, 14));
    auto* pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    pCancel->setObjectName("2");
    // A button with auto-default becomes the default when it gets the focus; without it, Cancel
    // does not take that role from Begin.
    pCancel->setAutoDefault(false);
    pCancel->setGeometry(units(365, 308, 46, 14));
    connect(pBegin, &QPushButton::clicked, this, &QDialog::accept);
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool CSubmissionSummaryDlg::OnInitDialog(CPalodinDoc& doc)
{
    CAppConfig& config = doc.GetConfig();
    const std::string strPicture = LocateCodeFile(config.m_strAppPath, CODEFILE_HELP_SUBMISSION1);
    // A missing picture is reported but does not keep the list from being built.
    if (!m_bitmap.LoadFile(strPicture))
        ShowMessage(StrFormat(kE8543, strPicture.c_str()));

    // The null test must come first, since Build takes the submission by reference. On failure the
    // method returns before the list, total and text are touched.
    if (m_pSubmission == nullptr || !m_summary.Build(doc, m_folders, *m_pSubmission))
        return false;

    m_pList->setColumnCount(static_cast<int>(m_summary.m_columns.size()));
    QStringList headings;
    for (const CSummaryColumn& column : m_summary.m_columns)
        headings << QString::fromStdString(column.strHeading);
    // Setting the labels creates the header items that the loop below aligns; before this,
    // horizontalHeaderItem would give null. The column count has to be set earlier still.
    m_pList->setHorizontalHeaderLabels(headings);
    for (int i = 0; i < static_cast<int>(m_summary.m_columns.size()); ++i) {
        m_pList->setColumnWidth(i, m_summary.m_columns[static_cast<std::size_t>(i)].nWidth);
        m_pList->horizontalHeaderItem(i)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // The rows must exist before setItem can place a cell in them. The table takes ownership of
    // the items, so they are not deleted here.
    m_pList->setRowCount(static_cast<int>(m_summary.m_rows.size()));
    for (int r = 0; r < static_cast<int>(m_summary.m_rows.size()); ++r) {
        const std::vector<std::string>& cells = m_summary.m_rows[static_cast<std::size_t>(r)];
        for (int c = 0; c < static_cast<int>(cells.size()); ++c)
            m_pList->setItem(r, c, new QTableWidgetItem(QString::fromStdString(cells[static_cast<std::size_t>(c)])));
    }
    // Heights are fitted once the cells have their texts, as they are measured from the contents.
    m_pList->resizeRowsToContents();
    // A longer total keeps its first 50 characters.
    m_pTotal->setText(QString::fromStdString(m_summary.m_strTotal).left(kTotalLimit));
    m_pSummary->setPlainText(QString::fromStdString(m_summary.m_strSummary).replace(QStringLiteral("\r\n"),
                                                                                      QStringLiteral("\n")));
    return true;
}

void CSubmissionSummaryDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    if (m_bitmap.RealizePalette(painter)) {
        // One pixel on each side is left to the frame's own line.
        const QRect area = m_pPicture->geometry().adjusted(1, 1, -1, -1);
        m_bitmap.Draw(painter, area.x(), area.y(), area.width(), area.height());
    }
}
