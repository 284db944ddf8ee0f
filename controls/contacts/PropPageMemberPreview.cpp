/*
 * Shows the owner's preview HTML on a property page. The constructor lays out a placeholder,
 * OnInitDialog creates the HTML view from it, and Refresh pulls the current text from the owner.
 * Activating or leaving the page switches its highlight in the sheet.
 */
#include "PropPageMemberPreview.h"

#include "UikitModule.h"

#include <QLabel>

namespace {

// The page shown before any contact.
constexpr const char* kEmptyPage = "<html><head><title>Contacts</title></head>"
                                   "<body><font face=\"Courier\">No record selected.</font></body></html>";

}  // namespace

CPropPageMemberPreview::CPropPageMemberPreview(CToolTipProvider* pProvider) : CToolTipPropertyPage(pProvider, 207)
{
    setWindowTitle(QStringLiteral("Print Preview"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    auto* placeholder = new QLabel(this);
    SetDlgCtrlID(placeholder, 214);
    placeholder->setGeometry(MapDialogRect(7, 7, 372, 132));
    resize(MapDialogRect(0, 0, 386, 146).size());
}

CPropPageMemberPreview::~CPropPageMemberPreview() = default;

bool CPropPageMemberPreview::OnInitDialog()
{
    const bool result = CToolTipPropertyPage::OnInitDialog();
    // The id must match the one the constructor gave the placeholder.
    m_html.CreateFromStatic(214, this);
    m_html.setHtml(QString::fromLatin1(kEmptyPage));
    m_bInitialized = true;
    Refresh();
    return result;
}

void CPropPageMemberPreview::Refresh()
{
    // A call before OnInitDialog is dropped; the Refresh at the end of OnInitDialog then fetches
    // the text.
    if (m_pOwner == nullptr || !m_bInitialized)
        return;
    m_html.setHtml(m_pOwner->GetPreviewText());
}

bool CPropPageMemberPreview::OnSetActive()
{
    if (CToolTipPropertySheet* sheet = GetSheet())
        sheet->HighlightItem(sheet->GetPageIndex(this), true);
    return CToolTipPropertyPage::OnSetActive();
}

bool CPropPageMemberPreview::OnKillActive()
{
    // A refusal returns before the highlight is cleared, so a page that cannot be left keeps it.
    if (!CToolTipPropertyPage::OnKillActive())
        return false;
    if (CToolTipPropertySheet* sheet = GetSheet())
        sheet->HighlightItem(sheet->GetPageIndex(this), false);
    return true;
}
