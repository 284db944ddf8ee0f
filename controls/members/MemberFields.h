#pragma once
// One member's fields as the three member pages hold them, without a screen:
// what the member checks look at and what the hosts copy between their record
// lists, files and pages.

#include "MemberVariant.h"
#include "RecordTable.h"

#include <string>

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
    CRecordTable roles{2};  // role description, professional number
    bool formatted = true;
    std::string road;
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
