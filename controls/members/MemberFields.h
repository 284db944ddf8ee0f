#pragma once
// One member's fields as the three member pages hold them, without a screen:
// what the member checks look at and what the hosts copy between their record
// lists, files and pages.

#include "MemberVariant.h"
#include "RecordTable.h"

#include <string>

// The columns of a member's role table: the role's description as the code
// table gives it, the professional number, and the role's code, never shown:
// the code loaded with the member or carried by the role the user chose, so
// that a role the tables lack, or one whose description differs from
// another's only in case, keeps its own code.
enum { ROLE_DESCRIPTION = 0, ROLE_NUMBER = 1, ROLE_CODE = 2, ROLE_COLUMNS = 3 };
// The code a role row stands for: its own, else (a row that came without one)
// the lookup of its description.
std::string RoleCodeOf(const CRecordTable& roles, int nRow, CMemberCodes& codes = CMemberCodes::Default());

struct CMemberFields {
    std::string name;
    std::string identityType = "Y";  // "Y" NRIC, "N" passport, "O" other identification
    std::string prefix = "S";        // the NRIC prefix letter
    std::string nric;
    std::string passport;
    std::string otherId;
    std::string country;
    std::string firm;
    std::string designation;
    bool coordinator = false;
    CRecordTable roles{ROLE_COLUMNS};
    bool formatted = true;
    std::string road;
    // The road's code, as loaded while the road is the one loaded, else the
    // code of the road chosen (see CPropPageMemberAddress::m_strRoadCode).
    std::string roadCode;
    std::string building;
    std::string block;
    std::string level;
    std::string unit;
    std::string postal;
    std::string lines[4];
    std::string tel;
    std::string ext;
    std::string mobile;
    std::string pager;
    std::string fax;
    std::string email;
    std::string email2;

    std::string& Field(EMemberField field);
    const std::string& Field(EMemberField field) const;

    // The identity as the lists keep it: the prefix followed by the NRIC
    // number for "Y", the passport number for "N", the other identification
    // otherwise.
    std::string IdentityText() const;
    // The reverse, by the identity type: for "Y" the first character is the
    // prefix and the rest the number.
    void SetIdentityText(const std::string& text);
};

class CPropPageMemberGeneral;
class CPropPageMemberAddress;
class CPropPageMemberContact;

// The fields the pages hold in their members (not their controls: bring the
// pages up to date first).
CMemberFields GetMemberFields(const CPropPageMemberGeneral& general, const CPropPageMemberAddress& address,
                              const CPropPageMemberContact& contact);
// Sets the pages' members; the caller moves them into the controls of the
// pages that have a window.
void SetMemberFields(CPropPageMemberGeneral& general, CPropPageMemberAddress& address,
                     CPropPageMemberContact& contact, const CMemberFields& fields);
