/*
 * Builds a page of seven filtered edits for telephone numbers and e-mail addresses and moves their
 * text to and from the page's string members. The constructor creates the edits, OnInitDialog
 * gives them their character filters and validators, and DoDataExchange carries the text either
 * way. The variant passed at construction decides the title, the control ids, the allowed
 * characters and which validators are set.
 */
#include "PropPageMemberContact.h"

#include "FilterEdit.h"

using memberpage::Create;
using memberpage::Label;

CPropPageMemberContact::CPropPageMemberContact(EMemberVariant variant, CToolTipProvider* pProvider)
    : CToolTipPropertyPage(pProvider, 136), m_variant(variant), m_emailValidator(variant)
{
    setWindowTitle(variant == EMemberVariant::Registration ? QStringLiteral("Contact *") : QStringLiteral("Contact"));
    memberpage::SetTemplateFont(this);
    // Ids() reads m_variant, which the initialiser list has already set. DoDataExchange reads the
    // same table, so an edit and its string meet through one id.
    const CMemberContactIds& id = Ids();

    Label(this, *this, QStringLiteral("Telephone No."), QRect(7, 9, 60, 8));
    m_pTel = Create<CFilterEdit>(this, *this, id.tel, QRect(70, 7, 70, 12));
    Label(this, *this, QStringLiteral("Extension"), QRect(150, 9, 40, 8));
    m_pExt = Create<CFilterEdit>(this, *this, id.ext, QRect(192, 7, 30, 12));
    Label(this, *this, QStringLiteral("Mobile Phone"), QRect(7, 27, 60, 8));
    m_pMobile = Create<CFilterEdit>(this, *this, id.mobile, QRect(70, 25, 70, 12));
    Label(this, *this, QStringLiteral("Pager No."), QRect(7, 45, 60, 8));
    m_pPager = Create<CFilterEdit>(this, *this, id.pager, QRect(70, 43, 70, 12));
    Label(this, *this, QStringLiteral("Fax No."), QRect(7, 63, 60, 8));
    m_pFax = Create<CFilterEdit>(this, *this, id.fax, QRect(70, 61, 70, 12));
    Label(this, *this, QStringLiteral("Email Address *"), QRect(7, 85, 90, 8));
    m_pEmail = Create<CFilterEdit>(this, *this, id.email, QRect(100, 83, 200, 12));
    Label(this, *this, QStringLiteral("Alternate Email Address"), QRect(7, 103, 90, 8));
    m_pEmail2 = Create<CFilterEdit>(this, *this, id.email2, QRect(100, 101, 200, 12));
    resize(MapDialogRect(0, 0, 386, 146).size());
}

CPropPageMemberContact::~CPropPageMemberContact() = default;

bool CPropPageMemberContact::OnInitDialog()
{
    const bool result = CToolTipPropertyPage::OnInitDialog();
    const bool registration = m_variant == EMemberVariant::Registration;
    struct {
        CFilterEdit* edit;
        EMemberField field;
    } const edits[] = {{m_pEmail2, EMemberField::Email2}, {m_pEmail, EMemberField::Email},
                       {m_pExt, EMemberField::Ext},       {m_pFax, EMemberField::Fax},
                       {m_pMobile, EMemberField::Mobile}, {m_pPager, EMemberField::Pager},
                       {m_pTel, EMemberField::Tel}};
    // Both e-mail edits get the e-mail validator in either variant, while the five number edits
    // get theirs only in the registration variant. The validators are passed by address, which is
    // why they are members of the page and not locals here.
    for (const auto& e : edits) {
        e.edit->SetAllowedChars(MemberFieldRule(m_variant, e.field).allowed);
        if (e.field == EMemberField::Email || e.field == EMemberField::Email2)
            e.edit->SetFieldValidator(&m_emailValidator);
        else if (registration)
            e.edit->SetFieldValidator(&m_numberValidator);
    }
    return result;
}

void CPropPageMemberContact::DoDataExchange(CDataExchange* pDX)
{
    using memberpage::DDX_LimitedText;
    const CMemberContactIds& id = Ids();
    // The limit follows the field: 4 characters for the extension, 12 for the other numbers, 50
    // for an address.
    DDX_LimitedText(pDX, id.email2, m_strEmail2, 50, true);
    DDX_LimitedText(pDX, id.email, m_strEmail, 50, true);
    DDX_LimitedText(pDX, id.ext, m_strExt, 4, true);
    DDX_LimitedText(pDX, id.fax, m_strFax, 12, true);
    DDX_LimitedText(pDX, id.mobile, m_strMobile, 12, true);
    DDX_LimitedText(pDX, id.pager, m_strPager, 12, true);
    DDX_LimitedText(pDX, id.tel, m_strTel, 12, true);
}

bool CPropPageMemberContact::OnSetActive()
{
    // Without a sheet there is no page index to highlight, so only the base class runs.
    if (CToolTipPropertySheet* sheet = GetSheet())
        sheet->HighlightItem(sheet->GetPageIndex(this), true);
    return CToolTipPropertyPage::OnSetActive();
}

bool CPropPageMemberContact::OnKillActive()
{
    // The base class decides first: when it refuses, the page stays current and keeps its
    // highlight.
    if (!CToolTipPropertyPage::OnKillActive())
        return false;
    if (CToolTipPropertySheet* sheet = GetSheet())
        sheet->HighlightItem(sheet->GetPageIndex(this), false);
    return true;
}

void CPropPageMemberContact::ClearFields()
{
    m_strEmail2.clear();
    m_strEmail.clear();
    m_strExt.clear();
    m_strFax.clear();
    m_strMobile.clear();
    m_strPager.clear();
    m_strTel.clear();
    // Before the window exists only the strings are emptied; afterwards the edits must follow
    // them.
    if (IsWindowCreated())
        UpdateData(false);
}
