/*
 * Builds the page that edits a member's name, identity, country and firm, with project roles in
 * the registration variant, and keeps controls and m_ members in step through DoDataExchange.
 * OnInitDialog fills the combo boxes and role choices before it sets m_bInitialised, because the
 * exchange handles roles and identity only from then on. SelectIdentity opens one of three
 * identity kinds for input and closes the other two; loading exchanges, the radio buttons and
 * ClearFields all go through it. Role rows carry a code beside their visible text, and
 * ExchangeRoles moves both.
 */
#include "PropPageMemberGeneral.h"

#include "AppDB.h"
#include "EditableListCtrl.h"
#include "FilterEdit.h"
#include "HoverIconButton.h"
#include "ListFunctions.h"
#include "MemberChecks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

using memberpage::Create;
using memberpage::Label;

namespace {

// Selects the first item that begins with the text (without regard to case);
// the selection stays as it was when none does. An empty text clears it.
void SelectComboString(QComboBox* combo, const QString& text)
{
    if (combo == nullptr)
        return;
    // An empty text has to be handled before the loop: every item starts with it, so the first one
    // would be selected.
    if (text.isEmpty()) {
        combo->setCurrentIndex(-1);
        return;
    }
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).startsWith(text, Qt::CaseInsensitive)) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

// A stored value that the list lacks (an old country, another prefix letter)
// is added, so that it is shown and kept instead of another being saved.
void EnsureComboItem(QComboBox* combo, const QString& text)
{
    if (combo == nullptr || text.isEmpty())
        return;
    // The same prefix test as in SelectComboString, so a value found here is also found there.
    // With only "S" in the list, a stored "T" is appended, while a stored "s" counts as present.
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).startsWith(text, Qt::CaseInsensitive))
            return;
    }
    combo->addItem(text);
}

// Column 0, the role, is of kind 1 and the professional number of kind 0. OnInitDialog hands this
// function to the role list.
int RoleColumnKind(int nColumn)
{
    return nColumn == 0 ? 1 : 0;
}

}  // namespace

// The codes are kept as a reference, so the object passed in must outlive the page. The host may
// be null; ClearFields then takes it that nobody is co-ordinator.
CPropPageMemberGeneral::CPropPageMemberGeneral(EMemberVariant variant, CToolTipProvider* pProvider,
                                               CMemberHost* pHost, CMemberCodes& codes)
    : CToolTipPropertyPage(pProvider, 134), m_variant(variant), m_pHost(pHost), m_codes(codes)
{
    const bool registration = variant == EMemberVariant::Registration;
    setWindowTitle(registration ? QStringLiteral("General *") : QStringLiteral("General"));
    memberpage::SetTemplateFont(this);
    const CMemberGeneralIds& id = Ids();

    Label(this, *this, QStringLiteral("Name *"), QRect(7, 9, 44, 8));
    m_pName = Create<CFilterEdit>(this, *this, id.name, QRect(64, 7, 138, 12));
    // In the contacts variant m_pCoordinator stays null, as do the role controls below, so code
    // shared by both variants must test the pointer or the variant first.
    if (registration) {
        m_pCoordinator = Create<QCheckBox>(this, *this, id.coordinator, QRect(212, 8, 120, 10));
        m_pCoordinator->setText(QStringLiteral("Project Co-ordinator"));
    }

    m_pNricRadio = Create<QRadioButton>(this, *this, id.nricRadio, QRect(7, 25, 55, 10));
    m_pNricRadio->setText(QStringLiteral("NRIC No."));
    m_pPrefix = Create<QComboBox>(this, *this, id.prefix, QRect(64, 23, 26, 12));
    // The list starts with this one letter; DoDataExchange adds another when a stored member has
    // it.
    m_pPrefix->addItem(QStringLiteral("S"));
    m_pNric = Create<CFilterEdit>(this, *this, id.nric, QRect(94, 23, 108, 12));
    m_pPassportRadio = Create<QRadioButton>(this, *this, id.passportRadio, QRect(7, 41, 55, 10));
    m_pPassportRadio->setText(QStringLiteral("Passport No."));
    m_pPassport = Create<CFilterEdit>(this, *this, id.passport, QRect(64, 39, 138, 12));
    m_pOthersRadio = Create<QRadioButton>(this, *this, id.othersRadio, QRect(7, 57, 55, 10));
    m_pOthersRadio->setText(QStringLiteral("Others"));
    m_pOtherId = Create<CFilterEdit>(this, *this, id.otherId, QRect(64, 55, 138, 12));

    Label(this, *this, QStringLiteral("Country"), QRect(212, 25, 44, 8));
    m_pCountry = Create<QComboBox>(this, *this, id.country, QRect(258, 23, 121, 12));
    m_pCountry->setMaxVisibleItems(12);
    Label(this, *this, QStringLiteral("Firm Name"), QRect(212, 41, 44, 8));
    m_pFirm = Create<CFilterEdit>(this, *this, id.firm, QRect(258, 39, 121, 12));
    Label(this, *this, QStringLiteral("Designation"), QRect(212, 57, 44, 8));
    m_pDesignation = Create<CFilterEdit>(this, *this, id.designation, QRect(258, 55, 121, 12));

    if (registration) {
        Label(this, *this, QStringLiteral("Project Roles *"), QRect(7, 72, 80, 8));
        m_pRoles = Create<CEditableListCtrl>(this, *this, id.roles, QRect(7, 82, 318, 58));
        m_pAdd = Create<CHoverIconButton>(this, *this, id.add, QRect(332, 82, 47, 14));
        m_pAdd->setText(QStringLiteral("Add"));
        m_pDelete = Create<CHoverIconButton>(this, *this, id.remove, QRect(332, 100, 47, 14));
        m_pDelete->setText(QStringLiteral("Delete"));
        // Only the source of the role choices.
        m_pRoleCombo = Create<QComboBox>(this, *this, id.roleCombo, QRect(332, 124, 47, 12));
        m_pRoleCombo->hide();
        connect(m_pAdd, &QAbstractButton::clicked, this, &CPropPageMemberGeneral::OnAdd);
        connect(m_pDelete, &QAbstractButton::clicked, this, &CPropPageMemberGeneral::OnDelete);
    }
    // The clicked signal comes from the user and not from setChecked, so SelectIdentity can set
    // the radio buttons without calling these handlers again.
    connect(m_pNricRadio, &QAbstractButton::clicked, this, &CPropPageMemberGeneral::OnNric);
    connect(m_pPassportRadio, &QAbstractButton::clicked, this, &CPropPageMemberGeneral::OnPassport);
    connect(m_pOthersRadio, &QAbstractButton::clicked, this, &CPropPageMemberGeneral::OnOthers);
    resize(MapDialogRect(0, 0, 386, 146).size());
}

CPropPageMemberGeneral::~CPropPageMemberGeneral() = default;

// The contacts variant is never view-only here, whatever IsViewOnlyMode says.
bool CPropPageMemberGeneral::IsViewOnly() const
{
    return m_variant == EMemberVariant::Registration && IsViewOnlyMode();
}

bool CPropPageMemberGeneral::OnInitDialog()
{
    // m_bInitialised is still false at this point, so an exchange made before the lists are filled
    // leaves out the added combo items, the roles and the identity.
    const bool result = CToolTipPropertyPage::OnInitDialog();
    const bool registration = m_variant == EMemberVariant::Registration;
    struct {
        CFilterEdit* edit;
        EMemberField field;
    } const edits[] = {{m_pName, EMemberField::Name},   {m_pNric, EMemberField::Nric},
                       {m_pPassport, EMemberField::Passport}, {m_pOtherId, EMemberField::OtherId},
                       {m_pFirm, EMemberField::Firm},   {m_pDesignation, EMemberField::Designation}};
    // All six edits get their variant's character filter and upper case; the validator is set only
    // for registration.
    for (const auto& e : edits) {
        e.edit->SetAllowedChars(MemberFieldRule(m_variant, e.field).allowed);
        if (registration)
            e.edit->SetFieldValidator(&m_validator);
        e.edit->SetUpperCase(true);
    }
    if (registration) {
        m_pRoles->InsertColumn(0, QStringLiteral("Role"), LVCFMT_LEFT, 250);
        m_pRoles->InsertColumn(1, QStringLiteral("Professional No."), LVCFMT_LEFT, 150);
        m_pRoles->SetColumnKind(RoleColumnKind);
        QPalette pal = m_pRoles->palette();
        // The list's background takes the button colour in all three colour groups, so it does not
        // change when the window loses focus or the list is disabled.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            pal.setColor(group, QPalette::Base, pal.color(group, QPalette::Button));
        m_pRoles->setPalette(pal);
        m_pAdd->SetIcon(184, 0);
        m_pAdd->SetFlat(true, true);
        m_pDelete->SetIcon(173, 0);
        m_pDelete->SetFlat(true, true);
    }
    CAppDB& db = CAppDB::GetAppDB();
    db.LoadCountries(m_pCountry);
    if (registration) {
        db.LoadRole(m_pRoleCombo);
        // Each choice carries its role's code: a role chosen takes its code
        // from the choice, never from its description.
        QStringList& choices = m_pRoles->GetChoices();
        QVariantList& codes = m_pRoles->GetChoiceData();
        // Both lists are emptied and then filled from the same combo item in each pass. Choice i
        // and code i must stay at the same index, or a picked role would get another role's code.
        choices.clear();
        codes.clear();
        for (int i = 0; i < m_pRoleCombo->count(); ++i) {
            choices << m_pRoleCombo->itemText(i);
            codes << m_pRoleCombo->itemData(i);
        }
    }
    // The flag has to be set before UpdateData: with it still false, the exchange would return
    // before showing the roles and the identity.
    m_bInitialised = true;
    UpdateData(false);
    return result;
}

void CPropPageMemberGeneral::DoDataExchange(CDataExchange* pDX)
{
    using memberpage::DDX_LimitedText;
    const CMemberGeneralIds& id = Ids();
    if (m_variant == EMemberVariant::Registration)
        DDX_Check(pDX, id.coordinator, m_bCoordinator);
    // A missing value must be in its list before DDX_CBString looks for it. Before initialisation
    // the countries are not loaded yet, so nothing is added then.
    if (!pDX->m_bSaveAndValidate && m_bInitialised) {
        EnsureComboItem(m_pCountry, m_strCountry);
        EnsureComboItem(m_pPrefix, m_strPrefix);
    }
    DDX_CBString(pDX, id.country, m_strCountry);
    DDX_LimitedText(pDX, id.designation, m_strDesignation, 66, true);
    DDX_LimitedText(pDX, id.firm, m_strFirmName, 66, true);
    DDX_LimitedText(pDX, id.name, m_strName, 66, true);
    DDX_CBString(pDX, id.prefix, m_strPrefix);
    // The check follows the exchange of the same control, so that a failure is reported against
    // the prefix box.
    DDV_MaxChars(pDX, m_strPrefix, 1);
    DDX_LimitedText(pDX, id.nric, m_strNric, 50, true);
    DDX_LimitedText(pDX, id.otherId, m_strOtherId, 50, true);
    DDX_LimitedText(pDX, id.passport, m_strPassport, 50, true);
    if (!m_bInitialised)
        return;
    if (m_variant == EMemberVariant::Registration) {
        if (pDX->m_bSaveAndValidate) {
            // An empty last role row is dropped; an empty row before it stays
            // for the host's check to report.
            const int last = m_pRoles->GetItemCount() - 1;
            // The test for last >= 0 covers an empty list, where last is -1. One row at most is
            // dropped in each save, and both its cells must be empty: a row with a number but no
            // role stays.
            if (last >= 0 && m_pRoles->GetItemText(last, 0).isEmpty() && m_pRoles->GetItemText(last, 1).isEmpty())
                m_pRoles->DeleteItem(last);
        }
        // Runs after the empty row is gone, so that row does not reach m_roles.
        ExchangeRoles(pDX->m_bSaveAndValidate);
    }
    if (!pDX->m_bSaveAndValidate) {
        // Comes after the texts are loaded, because it empties and disables the edits of the
        // identity kinds that do not apply.
        SelectIdentity(-1);
        // A member who already is the co-ordinator gets an enabled box, so the flag can be taken
        // away again. In view-only mode it is left alone.
        if (!IsViewOnly() && m_bCoordinator != 0 && m_pCoordinator != nullptr)
            m_pCoordinator->setEnabled(true);
    }
}

void CPropPageMemberGeneral::ExchangeRoles(bool bSave)
{
    // The role's code rides with its cell (Qt::UserRole of the role column):
    // put there with a loaded row, and by the list with the choice the user
    // picks.
    if (!bSave) {
        m_pRoles->SetRows(m_roles);
        // Both counts bound the loop, so a list that shows fewer rows than the table holds is not
        // read past its end.
        for (int row = 0; row < m_roles.GetRowCount() && row < m_pRoles->GetItemCount(); ++row)
            m_pRoles->topLevelItem(row)->setData(ROLE_DESCRIPTION, Qt::UserRole,
                                                 QString::fromStdString(m_roles.GetAt(row, ROLE_CODE)));
        return;
    }
    // The table is rebuilt from nothing, so rows deleted from the list vanish from it too and row
    // i of the list becomes row i of the table.
    m_roles = CRecordTable(ROLE_COLUMNS);
    for (int row = 0; row < m_pRoles->GetItemCount(); ++row) {
        const int r = m_roles.AddRow();
        m_roles.SetAt(r, ROLE_DESCRIPTION, m_pRoles->GetItemText(row, ROLE_DESCRIPTION).toStdString());
        m_roles.SetAt(r, ROLE_NUMBER, m_pRoles->GetItemText(row, ROLE_NUMBER).toStdString());
        m_roles.SetAt(r, ROLE_CODE,
                      m_pRoles->topLevelItem(row)->data(ROLE_DESCRIPTION, Qt::UserRole).toString().toStdString());
    }
}

bool CPropPageMemberGeneral::OnSetActive()
{
    if (CToolTipPropertySheet* sheet = GetSheet())
        sheet->HighlightItem(sheet->GetPageIndex(this), true);
    return CToolTipPropertyPage::OnSetActive();
}

bool CPropPageMemberGeneral::OnKillActive()
{
    if (!CToolTipPropertyPage::OnKillActive())
        return false;  // the page stays, and so does its highlight
    if (CToolTipPropertySheet* sheet = GetSheet())
        sheet->HighlightItem(sheet->GetPageIndex(this), false);
    return true;
}

// Sets the text of a line edit without losing its end: QLineEdit cuts a text at its maximum
// length, so the limit is raised first. With a limit of 50 a stored text of 60 characters raises
// it to 60, and a shorter text leaves it at 50. An id that does not lead to a line edit is
// ignored.
void CPropPageMemberGeneral::SetEditText(int nID, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(nID))) {
        edit->setMaxLength(std::max<int>(edit->maxLength(), static_cast<int>(text.size())));
        edit->setText(text);
    }
}

// Opens the chosen identity kind, empties and disables the controls of the others and records the
// kind in m_strIdentityType. Only controls are emptied: m_strNric, m_strPassport and m_strOtherId
// keep their values, so switching back brings the last exchanged text back. In view-only mode
// nothing changes.
void CPropPageMemberGeneral::SelectIdentity(int nID)
{
    if (IsViewOnly())
        return;
    const CMemberGeneralIds& id = Ids();
    // "Y" leads to the NRIC and "N" to the passport; any other stored type, an empty one included,
    // is shown as another identification and becomes "O" below.
    if (nID == -1)
        nID = m_strIdentityType == QLatin1String("Y")   ? id.nricRadio
              : m_strIdentityType == QLatin1String("N") ? id.passportRadio
                                                        : id.othersRadio;
    m_pNricRadio->setChecked(nID == id.nricRadio);
    m_pPassportRadio->setChecked(nID == id.passportRadio);
    m_pOthersRadio->setChecked(nID == id.othersRadio);
    if (nID == id.nricRadio) {
        SetEditText(id.otherId, QString());
        m_pOtherId->setEnabled(false);
        SetEditText(id.passport, QString());
        m_pPassport->setEnabled(false);
        // The country is fixed for this kind, so the box is set and locked. m_strCountry keeps its
        // old value until the next saving exchange.
        SelectComboString(m_pCountry, QStringLiteral("Singapore"));
        m_pCountry->setEnabled(false);
        m_pNric->setEnabled(true);
        SetEditText(id.nric, m_strNric);
        m_pPrefix->setEnabled(true);
        SelectComboString(m_pPrefix, m_strPrefix);
        m_strIdentityType = QStringLiteral("Y");
    } else if (nID == id.passportRadio) {
        SetEditText(id.nric, QString());
        m_pNric->setEnabled(false);
        m_pPrefix->setCurrentIndex(-1);
        m_pPrefix->setEnabled(false);
        SetEditText(id.otherId, QString());
        m_pOtherId->setEnabled(false);
        m_pPassport->setEnabled(true);
        SetEditText(id.passport, m_strPassport);
        m_pCountry->setEnabled(true);
        // The stored country returns when the box opens again. An empty one clears the selection,
        // and one the list lacks leaves the current selection in place.
        SelectComboString(m_pCountry, m_strCountry);
        m_strIdentityType = QStringLiteral("N");
    } else if (nID == id.othersRadio) {
        SetEditText(id.nric, QString());
        m_pNric->setEnabled(false);
        m_pPrefix->setCurrentIndex(-1);
        m_pPrefix->setEnabled(false);
        SetEditText(id.passport, QString());
        m_pPassport->setEnabled(false);
        SelectComboString(m_pCountry, QStringLiteral("Singapore"));
        m_pCountry->setEnabled(false);
        m_pOtherId->setEnabled(true);
        SetEditText(id.otherId, m_strOtherId);
        m_strIdentityType = QStringLiteral("O");
    }
}

void CPropPageMemberGeneral::OnNric()
{
    // A click on the kind already chosen must do nothing: SelectIdentity would put m_strNric back
    // over what the user has typed since the last exchange. OnOthers and OnPassport keep to the
    // same rule.
    if (m_strIdentityType != QLatin1String("Y"))
        SelectIdentity(Ids().nricRadio);
}

void CPropPageMemberGeneral::OnOthers()
{
    if (m_strIdentityType != QLatin1String("O"))
        SelectIdentity(Ids().othersRadio);
}

void CPropPageMemberGeneral::OnPassport()
{
    if (m_strIdentityType == QLatin1String("N"))
        return;
    // Coming from an NRIC, m_strCountry is often "Singapore", or empty or unknown to the list. The
    // stored value is selected first, and the test below then removes Singapore, so the user
    // starts without a country.
    SelectIdentity(Ids().passportRadio);
    // A passport holder's country must be chosen.
    if (m_pCountry->currentText().compare(QStringLiteral("Singapore"), Qt::CaseInsensitive) == 0)
        m_pCountry->setCurrentIndex(-1);
}

void CPropPageMemberGeneral::OnAdd()
{
    const int count = m_pRoles->GetItemCount();
    // A new row is added only when the list is empty or its last row has a role. Otherwise that
    // last row is used again, so repeated clicks do not pile up empty rows.
    if (count == 0 || !m_pRoles->GetItemText(count - 1, 0).isEmpty())
        m_pRoles->InsertItem(count, QString());
    if (m_pRoles->GetItemCount() > 0) {
        m_pRoles->SetItemSelected(m_pRoles->GetItemCount() - 1, true);
        m_pRoles->setFocus(Qt::OtherFocusReason);
    }
}

void CPropPageMemberGeneral::OnDelete()
{
    // A negative row means no selection, and then nothing is deleted.
    if (ListGetSelectedRow(this, Ids().roles) >= 0)
        ListDeleteSelectedRow(this, Ids().roles, true);
}

void CPropPageMemberGeneral::ClearFields()
{
    m_bCoordinator = 0;
    m_strCountry.clear();
    m_strDesignation.clear();
    m_strFirmName.clear();
    m_strName.clear();
    // The prefix "S" and the type "Y" are the same defaults a newly built page has.
    m_strPrefix = QStringLiteral("S");
    m_strNric.clear();
    m_strOtherId.clear();
    m_strPassport.clear();
    m_strIdentityType = QStringLiteral("Y");
    m_roles.RemoveAll();
    // Without a window, or in view-only mode, only the members are reset and the controls keep
    // what they show.
    if (IsViewOnly() || !IsWindowCreated())
        return;
    const CMemberGeneralIds& id = Ids();
    SelectIdentity(id.nricRadio);
    m_pCountry->setCurrentIndex(-1);
    m_pPrefix->setCurrentIndex(-1);
    if (m_pRoleCombo != nullptr)
        m_pRoleCombo->setCurrentIndex(-1);
    // On an initialised page this ends in SelectIdentity(-1), which for type "Y" selects Singapore
    // and the prefix "S" again after the boxes were emptied above.
    UpdateData(false);
    if (m_pCoordinator != nullptr) {
        m_pCoordinator->setChecked(false);
        // One co-ordinator per member list: the box is open to a new member
        // only while nobody holds the role.
        const std::string coordinator = m_pHost != nullptr ? m_pHost->FindCoordinator(false) : std::string();
        // Set after the exchange, which leaves the box's state alone while m_bCoordinator is 0.
        // Without a host the name is empty and the box is open.
        m_pCoordinator->setEnabled(coordinator.empty());
    }
}

// Answers for what the user sees now: with a window it copies the list's rows into a local table,
// so unsaved edits count and m_roles stays as it is. Without one it uses m_roles.
int CPropPageMemberGeneral::HasCoordinatorRole()
{
    CRecordTable roles(ROLE_COLUMNS);
    if (m_pRoles != nullptr && IsWindowCreated()) {
        for (int row = 0; row < m_pRoles->GetItemCount(); ++row) {
            // Only the description and the code are copied; the professional number is left out of
            // this question.
            const int r = roles.AddRow();
            roles.SetAt(r, ROLE_DESCRIPTION, m_pRoles->GetItemText(row, ROLE_DESCRIPTION).toStdString());
            roles.SetAt(r, ROLE_CODE,
                        m_pRoles->topLevelItem(row)->data(ROLE_DESCRIPTION, Qt::UserRole).toString().toStdString());
        }
    } else {
        roles = m_roles;
    }
    return CMemberChecks(m_variant, m_codes).HasCoordinatorRole(roles);
}
