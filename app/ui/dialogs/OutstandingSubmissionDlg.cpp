/*
 * Shows the details of an unfinished submission and asks whether to resume it, remove it or do
 * neither. The constructor builds the labels and buttons and fills them at once from the
 * submission, so that pointer must be valid when the dialog is created. Resume and Remove both
 * accept the dialog and differ only in m_bRemove, while Cancel rejects it. The dialog records the
 * answer and neither resumes nor deletes anything itself.
 */
#include "OutstandingSubmissionDlg.h"

#include "AppConfig.h"
#include "PalodinDoc.h"
#include "WaitDlg.h"
#include "submitted/Submission.h"
#include "submitted/SubmissionProject.h"
#include "workarea/ProjectNode.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

// Day first, then month and four-digit year, followed by the time on a 24-hour clock.
constexpr char kDateFormat[] = "%d-%m-%Y %H:%M:%S";

// Creates a label owned by pParent at a fixed place. A null pszId leaves the object name empty, as
// for the captions that are not changed later.
QLabel* AddLabel(QWidget* pParent, const char* pszId, const QString& text, const QRect& rect)
{
    auto* pLabel = new QLabel(text, pParent);
    pLabel->setTextFormat(Qt::PlainText);  // the values are data, never markup
    if (pszId != nullptr)
        pLabel->setObjectName(pszId);
    pLabel->setGeometry(rect);
    return pLabel;
}

}  // namespace

COutstandingSubmissionDlg::COutstandingSubmissionDlg(CSubmission* pSubmission, QWidget* pParent)
    : QDialog(pParent), m_pSubmission(pSubmission)
{
    setObjectName("223");
    setWindowTitle(QStringLiteral("Outstanding Submission"));
    const QFont dialogFont = font();
    auto units = [&dialogFont](int x, int y, int w, int h) { return DialogUnitsToPixels(dialogFont, x, y, w, h); };
    setFixedSize(units(0, 0, 262, 150).size());

    QLabel* pIcon = AddLabel(this, "1250", QString(), units(10, 10, 21, 20));
    const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    // The icon is limited by the label's size and by 32 pixels each way: a label of 35 by 33 asks
    // for 32 by 32, one of 28 by 30 for 28 by 30. The label's geometry must be set by then, which
    // AddLabel has done.
    pIcon->setPixmap(icon.pixmap(pIcon->size().boundedTo(QSize(32, 32))));

    AddLabel(this, nullptr, QStringLiteral("An outstanding submission has been detected."), units(40, 14, 210, 9));
    // Kept in a member, unlike the other captions, because OnInitDialog hides it when projects are
    // off.
    m_pProjectLabel = AddLabel(this, "1290", QStringLiteral("Project Reference"), units(40, 36, 80, 9));
    AddLabel(this, nullptr, QStringLiteral("Submission Number"), units(40, 50, 80, 9));
    AddLabel(this, nullptr, QStringLiteral("Submission Date"), units(40, 64, 80, 9));
    AddLabel(this, nullptr, QStringLiteral("Submission User Id"), units(40, 78, 80, 9));
    m_pProjectRef = AddLabel(this, "1233", QString(), units(124, 36, 126, 9));
    m_pNumber = AddLabel(this, "1234", QString(), units(124, 50, 126, 9));
    m_pDate = AddLabel(this, "1235", QString(), units(124, 64, 126, 9));
    m_pUser = AddLabel(this, "1248", QString(), units(124, 78, 126, 9));
    QLabel* pHint = AddLabel(
        this, nullptr,
        QStringLiteral("Click Resume to Continue with the outstanding submission or Remove to delete it"),
        units(40, 96, 210, 18));
    // The rectangle is 18 units high, twice that of the other texts, to give the sentence room for
    // a second line.
    pHint->setWordWrap(true);

    auto* pResume = new QPushButton(QStringLiteral("Resume"), this);
    pResume->setObjectName("1");
    pResume->setDefault(true);
    pResume->setGeometry(units(77, 126, 50, 14));
    auto* pRemove = new QPushButton(QStringLiteral("Remove"), this);
    pRemove->setObjectName("1230");
    // Push buttons in a dialog are auto-default and would take over Enter when focused. With this
    // off here and on Cancel, Enter stays with Resume, so a removal is not started by that key.
    pRemove->setAutoDefault(false);
    pRemove->setGeometry(units(135, 126, 50, 14));
    auto* pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    pCancel->setObjectName("2");
    pCancel->setAutoDefault(false);
    pCancel->setGeometry(units(193, 126, 50, 14));
    connect(pResume, &QPushButton::clicked, this, &COutstandingSubmissionDlg::OnResume);
    connect(pRemove, &QPushButton::clicked, this, &COutstandingSubmissionDlg::OnRemove);
    // Cancel does not touch m_bRemove, so the flag has a meaning only after the dialog was
    // accepted.
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Comes last because it writes into the labels made above. The values are read once, so later
    // changes to the submission do not show in an open dialog.
    OnInitDialog();
}

void COutstandingSubmissionDlg::OnInitDialog()
{
    CPalodinDoc* pDoc = GetWorkDocument();
    // Without a work document the dialog behaves as if projects were off.
    const bool bProjectOn = pDoc != nullptr && pDoc->GetConfig().IsProjectOn();
    // A parent of another type, or none, makes the cast give null; the reference is then not set
    // here, though its row stays visible.
    if (bProjectOn) {
        // The project node is named by its reference when its row is not at hand.
        if (auto* pProject = dynamic_cast<CSubmissionProject*>(m_pSubmission->m_pParent))
            m_strProjectRef = QString::fromStdString(pProject->m_strProjectRef.empty() ? pProject->m_strName
                                                                                      : pProject->m_strProjectRef);
    } else {
        // Caption and value are hidden as a pair. The rows below have fixed positions and do not
        // move up.
        m_pProjectLabel->hide();
        m_pProjectRef->hide();
    }
    m_strSubmissionNo = QString::fromStdString(m_pSubmission->m_strName);
    m_strSubmissionDate = QString::fromStdString(m_pSubmission->m_dtSubDate.Format(kDateFormat));
    // The user comes from the submission's GetLastSubUser() and not from whoever is running the
    // program now.
    m_strUser = QString::fromStdString(m_pSubmission->GetLastSubUser());
    m_pProjectRef->setText(m_strProjectRef);
    m_pNumber->setText(m_strSubmissionNo);
    m_pDate->setText(m_strSubmissionDate);
    m_pUser->setText(m_strUser);
}

void COutstandingSubmissionDlg::OnResume()
{
    // Set before accept(), which ends the dialog, so the choice is in place once the caller goes
    // on.
    m_bRemove = false;
    accept();
}

void COutstandingSubmissionDlg::OnRemove()
{
    m_bRemove = true;
    accept();
}
