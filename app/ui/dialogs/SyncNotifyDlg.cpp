/*
 * Asks the user what to do about a due synchronisation and records the way out together with the
 * index of a reminder span. Start Sync and Dismiss go through End and finish as accepted; Remind
 * me later shares reject with Escape and the close box. Two choices therefore share one dialog
 * result, and GetChoice is what tells them apart. CSyncNotifyChoice keeps the decision and the
 * span lookup free of widgets.
 */
#include "SyncNotifyDlg.h"

#include "frame/Pictures.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const char* const kSpanTexts[CSyncNotifyChoice::kSpanCount] = {
    "1 minute", "5 minutes", "10 minutes", "15 minutes", "20 minutes",
    "30 minutes", "1 hour", "6 hours", "1 day", "1 week"};
// Runs parallel to kSpanTexts, so a change to one needs the same change in the other. Index 7 is
// "6 hours" and gives 6 * 60 = 360 minutes; index 9 is "1 week" and gives 10080.
const int kSpanMinutes[CSyncNotifyChoice::kSpanCount] = {1, 5, 10, 15, 20, 30, 60, 6 * 60, 24 * 60, 7 * 24 * 60};

bool IsSpan(int nIndex)
{
    return nIndex >= 0 && nIndex < CSyncNotifyChoice::kSpanCount;
}

QLabel* WrappedText(const char* pszText, QWidget* pParent)
{
    auto* pLabel = new QLabel(QString::fromLatin1(pszText), pParent);
    pLabel->setWordWrap(true);
    // Wide enough that the long text wraps to a few lines, not a column.
    pLabel->setMinimumWidth(pLabel->fontMetrics().averageCharWidth() * 56);
    return pLabel;
}

} // namespace

const char* CSyncNotifyChoice::SpanText(int nIndex)
{
    return kSpanTexts[IsSpan(nIndex) ? nIndex : 0];
}

int CSyncNotifyChoice::SpanMinutes(int nIndex)
{
    return kSpanMinutes[IsSpan(nIndex) ? nIndex : 0];
}

void CSyncNotifyChoice::RemindLater(int nSelected)
{
    // The result becomes REMIND_LATER even when the index is refused; only the span keeps its
    // former value.
    if (IsSpan(nSelected))
        m_nSpan = nSelected;
    m_nResult = REMIND_LATER;
}

CSyncNotifyDlg::CSyncNotifyDlg(QWidget* pParent) : QDialog(pParent)
{
    setObjectName("267");
    setWindowTitle(QStringLiteral("Synchronisation Notification"));
    auto* pLayout = new QVBoxLayout(this);

    auto* pTop = new QHBoxLayout;
    auto* pIcon = new QLabel(this);
    pIcon->setObjectName("270");
    const int nIcon = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    pIcon->setPixmap(RenderPicture("icons/270", QSize(nIcon, nIcon)));
    pIcon->setAlignment(Qt::AlignTop);
    pTop->addWidget(pIcon);
    auto* pTexts = new QVBoxLayout;
    auto* pTitle = new QLabel(QStringLiteral("Synchronization Notification"), this);
    QFont bold = pTitle->font();
    bold.setBold(true);
    pTitle->setFont(bold);
    pTexts->addWidget(pTitle);
    pTexts->addWidget(WrappedText(
        "If you want to begin synchronisation right now, please click Start Sync, otherwise you can select "
        "Dismiss to stop Synchronisaton Notification or Remind Me Later to schedule next sysnchronisation "
        "notification",
        this));
    pTop->addLayout(pTexts, 1);
    pLayout->addLayout(pTop);

    pLayout->addWidget(WrappedText(
        "If you want the system to remind you to synchronise later, please set the next synchronisation "
        "notification timer",
        this));
    m_pSpan = new QComboBox(this);
    m_pSpan->setObjectName("1210");
    // Items are added in table order, so the combo box's index can serve directly as the span
    // index in reject.
    for (int i = 0; i < CSyncNotifyChoice::kSpanCount; ++i)
        m_pSpan->addItem(QString::fromLatin1(CSyncNotifyChoice::SpanText(i)));
    m_pSpan->setCurrentIndex(0);
    auto* pSpanRow = new QHBoxLayout;
    pSpanRow->addWidget(m_pSpan);
    pSpanRow->addStretch(1);
    pLayout->addLayout(pSpanRow);

    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    const struct {
        const char* name;
        const char* text;
        int choice;
    } kButtons[] = {{"1", "Start Sync", START_SYNC}, {"2", "Remind me later", REMIND_LATER}, {"3", "Dismiss", DISMISS}};
    for (const auto& b : kButtons) {
        auto* pButton = new QPushButton(QString::fromLatin1(b.text), this);
        pButton->setObjectName(b.name);
        // Without auto-default, a focused button does not take the default role from Start Sync.
        pButton->setAutoDefault(false);
        // The lambda runs long after this loop, when b and kButtons are gone, so it captures a
        // copy of the number.
        const int choice = b.choice;
        connect(pButton, &QPushButton::clicked, this, [this, choice] {
            // Going through reject keeps the reading of the selected span in one place for every
            // way of cancelling.
            if (choice == REMIND_LATER)
                reject();
            else
                End(choice);
        });
        if (choice == START_SYNC)
            pButton->setDefault(true);
        pButtons->addWidget(pButton);
    }
    pLayout->addLayout(pButtons);
    pLayout->setSizeConstraint(QLayout::SetMinimumSize);
}

void CSyncNotifyDlg::End(int nChoice)
{
    // Anything other than START_SYNC counts as Dismiss here, so REMIND_LATER must not be passed
    // in.
    if (nChoice == START_SYNC)
        m_choice.StartSync();
    else
        m_choice.Dismiss();
    // Set before done, so that code reacting to the dialog's finished signal already sees the
    // choice and HasEnded as true.
    m_bEnded = true;
    done(QDialog::Accepted);
}

void CSyncNotifyDlg::reject()
{
    // The span is read before the base class ends the dialog, for the same reason as in End.
    m_choice.RemindLater(m_pSpan->currentIndex());
    m_bEnded = true;
    QDialog::reject();
}
