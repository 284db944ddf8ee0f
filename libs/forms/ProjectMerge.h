#pragma once
// The parts of the project data merge: member places of a form, the member
// lists (cells) of its drop-down lists with the formulas that copy a chosen
// member into the place's fields, and the opening of the merged form.

#include "Formaris.h"

#include "../codetables/XLVSdkProfile.h"

#include <string>
#include <vector>

namespace formaris {

// A member item reference "PAGE.Member_Tel_No_QP10" taken apart: page PAGE,
// field Member_Tel_No, role group QP, number 10.
struct CMemberPlace {
    std::string page;
    std::string field;
    std::string group;
    std::string number;
};
// False for a reference without a point, without "_" or without trailing digits.
bool TakeApartMemberItem(const std::string& reference, CMemberPlace& place);

// The choices of the drop-down lists before a new merge: popup reference and
// the chosen entry's identity number, country and label.
struct CPopupSelections {
    std::vector<std::string> popups;
    std::vector<std::string> icPassportNos;
    std::vector<std::string> countries;
    std::vector<std::string> labels;
};

int SavePopupSelections(CZefFormManage& form, CPopupSelections& selections);
int RemoveMemberCells(CZefFormManage& form);
// 0; 2 XLVSdk or FormatMemberAddr missing; 3 ZU_UDGetMemberRole missing; 4 the
// popup reference has no "."; 5 the popup's group cannot be read or a cell or
// one of its first 27 options cannot be made.
int BuildMemberPopupCells(const MemberRecord* members, int memberCount, const std::string& popup,
                          const std::string& profilePath, int& cellCounter, CZefFormManage& form,
                          const std::string& roleCode, const std::string& roleDescription, const std::string& page);
int RestorePopupSelections(CZefFormManage& form, const CPopupSelections& selections);
int BuildPopulateContentFormulas(CZefFormManage& form);

// The professional numbers of a member for a role code: the number of that
// role, or for the project coordinator ("PCO") every number with its role,
// "P1(QP),P2(AQP)". Reads the member's roles through XLVSdk's query.
using PFN_ZU_UDGetMemberRole = int (*)(const char*, const char*, const char*, MemberRoleRecord*, int*);
std::string ProfessionalText(PFN_ZU_UDGetMemberRole getRoles, const std::string& profilePath,
                             const MemberRecord& member, const std::string& roleCode);

// InsertNode with texts of any length (the wrapper takes writable buffers).
int Insert(CZefFormManage& form, const std::string& reference, int position, const char* type,
           const std::string& literal, const std::string& formula, const std::string& identifier);

// Opens the form with the replaceable opener; 1, as no program chooser is
// offered on this platform.
int OpenWithAssociatedProgram(const std::string& path, bool wait);

} // namespace formaris
