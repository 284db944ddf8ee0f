#pragma once
// XLVSdk's queries over a project profile file ("MasterProfile.XML") into the
// fixed records that the form component exchanges, and the address texts made
// from them.
//
// Every record field is a NUL-terminated UTF-8 text; a longer text is cut to
// the field's width minus one bytes, never inside a UTF-8 sequence. Offsets and
// sizes are fixed (checked below); records of a list lie one after another.
//
// Results: 0 success, -1 when the profile cannot be read (empty path, missing
// file, a file that is not both readable and writable, or not well-formed) or a
// selection fails. A query that finds nothing is a success.
//
// Count rule of the list queries: on entry *count is the number of records the
// caller's list holds; the first records (at most that many) are filled in
// document order, and on return *count is the number of matching elements,
// which may be larger. Use the smaller of the two. On failure *count is left
// as it was.
//
// The database-name and date-format arguments are accepted and not used.

#include "XLVSdkApi.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// One road of the project (212 bytes).
typedef struct ProjectRoadEntry {
    char road_code[11];
    char road_code_desc[201];  // road name of road_code
} ProjectRoadEntry;

// The project (3915 bytes).
typedef struct ProjectDataRecord {
    char project_type_code[10];
    char reference_no[101];
    char title[1001];
    char category_code[11];
    char category_code_desc[201];
    char classification_code[11];
    char classification_code_desc[201];
    char land_ownership_code[11];
    char land_ownership_code_desc[201];
    char commence_date[31];  // as written in the profile
    char complete_date[31];
    ProjectRoadEntry roads[4];  // road_group/road[1] .. road[4]
    char location_descr[1001];
    char site_descr[256];
} ProjectDataRecord;

// One project member (999 bytes).
typedef struct MemberRecord {
    char member_name[67];
    char ic_passport_no[51];
    char ic_flag[2];
    char country[31];
    char project_coordinator_flag[2];
    char designation[67];
    char firm_name[68];
    char pager_no[13];
    char mobile_no[13];
    char tel_no[13];
    char tel_ext_no[5];
    char fax_no[13];
    char email_address1[51];
    char email_address2[51];
    char address1[51];
    char address_type_flag[2];
    char house_block_no[11];
    char building_name[101];
    char level_no[4];
    char unit_no[11];
    char road_code[11];
    char road_code_desc[201];  // road name of road_code
    char postal_code[7];
    char address2[51];
    char address3[51];
    char address4[51];
} MemberRecord;

// One role of a member (243 bytes).
typedef struct MemberRoleRecord {
    char member_role_code[11];
    char member_role_code_desc[201];  // member-role description of the code
    char professional_no[31];
} MemberRoleRecord;

// One site address (346 bytes).
typedef struct ProjectAddressRecord {
    char building_name[101];
    char house_block_no[11];
    char level_no[4];
    char unit_no[11];
    char road_code[11];
    char road_code_desc[201];  // road name of road_code
    char postal_code[7];
} ProjectAddressRecord;

// One land parcel (236 bytes).
typedef struct LotMkTsRecord {
    char plot_no[11];
    char lot_no[11];
    char mk_ts_code[11];
    char mk_ts_code_desc[201];  // Mukim/TS description of the code
    char part_lot_flag[2];
} LotMkTsRecord;

#ifdef __cplusplus
}
#endif

// Profile queries.
XLVSDK_API int ZU_GetProjectData(const char* databaseName, const char* profilePath, const char* dateFormat,
                                 ProjectDataRecord* record);
// Every member.
XLVSDK_API int ZU_GetProjectMemberList(const char* databaseName, const char* profilePath, MemberRecord* records,
                                       int* count);
// The members holding the role code.
XLVSDK_API int ZU_UDGetMemberWithRole(const char* profilePath, const char* roleCode, MemberRecord* records,
                                      int* count);
// The first member with that identity number and country; the record is left
// as it was when there is none (still a success).
XLVSDK_API int ZU_GetProjectMember(const char* databaseName, const char* profilePath, const char* icPassportNo,
                                   const char* country, MemberRecord* record);
// The first member whose project_coordinator_flag is "Y"; as above when none.
XLVSDK_API int ZU_GetProjectCoordinator(const char* databaseName, const char* profilePath, MemberRecord* record);
// The roles of the first member with that identity number and country; list
// and count are left as they were when there is no such member.
XLVSDK_API int ZU_UDGetMemberRole(const char* profilePath, const char* icPassportNo, const char* country,
                                  MemberRoleRecord* records, int* count);
// Every site address; every land parcel.
XLVSDK_API int ZU_GetProjectAddress(const char* profilePath, ProjectAddressRecord* records, int* count);
XLVSDK_API int ZU_GetProjectLotMkTs(const char* profilePath, LotMkTsRecord* records, int* count);
// Writes the text as the project's location description (creating the
// element when the profile has none) and saves the profile: 0, or -1 when the
// profile cannot be read or the save fails.
XLVSDK_API int ZU_SetLocationDescription(const char* databaseName, const char* profilePath, const char* text);

// Address texts.
#define XLVSDK_MAX_PROJECT_ADDRESSES 50   // site addresses FormatProjAddress reads
#define XLVSDK_MAX_LOCATION_TEXT 2000     // characters of location text it stores
#define XLVSDK_MEMBER_ADDRESS_TEXT 342    // FormatMemberAddr's text, without separators

// Composes the project's location description from its roads, site addresses
// and site description and stores it in the profile: 0 stored, 1 empty path,
// 10 storing failed.
XLVSDK_API int FormatProjAddress(const char* profilePath);
// One member's address with the separator between its parts. The buffer must
// hold XLVSDK_MEMBER_ADDRESS_TEXT bytes, four separators and the NUL; no more
// is ever written. 0 done (an unknown member gives ""), 2 profile unreadable.
XLVSDK_API int FormatMemberAddr(const char* profilePath, const char* icPassportNo, const char* country,
                                const char* separator, char* text);
// The text with every "{LF}" replaced by the separator. The buffer must hold
// the whole result and its NUL. Always 0.
XLVSDK_API int ReplaceLineFeed(const char* text, const char* separator, char* textOut);

#ifdef __cplusplus
static_assert(sizeof(ProjectRoadEntry) == 212);
static_assert(sizeof(ProjectDataRecord) == 3915);
static_assert(offsetof(ProjectDataRecord, reference_no) == 10 && offsetof(ProjectDataRecord, title) == 111 &&
              offsetof(ProjectDataRecord, category_code) == 1112 &&
              offsetof(ProjectDataRecord, category_code_desc) == 1123 &&
              offsetof(ProjectDataRecord, classification_code) == 1324 &&
              offsetof(ProjectDataRecord, classification_code_desc) == 1335 &&
              offsetof(ProjectDataRecord, land_ownership_code) == 1536 &&
              offsetof(ProjectDataRecord, land_ownership_code_desc) == 1547 &&
              offsetof(ProjectDataRecord, commence_date) == 1748 &&
              offsetof(ProjectDataRecord, complete_date) == 1779 && offsetof(ProjectDataRecord, roads) == 1810 &&
              offsetof(ProjectDataRecord, location_descr) == 2658 &&
              offsetof(ProjectDataRecord, site_descr) == 3659);
static_assert(sizeof(MemberRecord) == 999);
static_assert(offsetof(MemberRecord, ic_passport_no) == 67 && offsetof(MemberRecord, ic_flag) == 118 &&
              offsetof(MemberRecord, country) == 120 && offsetof(MemberRecord, project_coordinator_flag) == 151 &&
              offsetof(MemberRecord, designation) == 153 && offsetof(MemberRecord, firm_name) == 220 &&
              offsetof(MemberRecord, pager_no) == 288 && offsetof(MemberRecord, mobile_no) == 301 &&
              offsetof(MemberRecord, tel_no) == 314 && offsetof(MemberRecord, tel_ext_no) == 327 &&
              offsetof(MemberRecord, fax_no) == 332 && offsetof(MemberRecord, email_address1) == 345 &&
              offsetof(MemberRecord, email_address2) == 396 && offsetof(MemberRecord, address1) == 447 &&
              offsetof(MemberRecord, address_type_flag) == 498 && offsetof(MemberRecord, house_block_no) == 500 &&
              offsetof(MemberRecord, building_name) == 511 && offsetof(MemberRecord, level_no) == 612 &&
              offsetof(MemberRecord, unit_no) == 616 && offsetof(MemberRecord, road_code) == 627 &&
              offsetof(MemberRecord, road_code_desc) == 638 && offsetof(MemberRecord, postal_code) == 839 &&
              offsetof(MemberRecord, address2) == 846 && offsetof(MemberRecord, address3) == 897 &&
              offsetof(MemberRecord, address4) == 948);
static_assert(sizeof(MemberRoleRecord) == 243 && offsetof(MemberRoleRecord, member_role_code_desc) == 11 &&
              offsetof(MemberRoleRecord, professional_no) == 212);
static_assert(sizeof(ProjectAddressRecord) == 346 && offsetof(ProjectAddressRecord, house_block_no) == 101 &&
              offsetof(ProjectAddressRecord, level_no) == 112 && offsetof(ProjectAddressRecord, unit_no) == 116 &&
              offsetof(ProjectAddressRecord, road_code) == 127 &&
              offsetof(ProjectAddressRecord, road_code_desc) == 138 &&
              offsetof(ProjectAddressRecord, postal_code) == 339);
static_assert(sizeof(LotMkTsRecord) == 236 && offsetof(LotMkTsRecord, lot_no) == 11 &&
              offsetof(LotMkTsRecord, mk_ts_code) == 22 && offsetof(LotMkTsRecord, mk_ts_code_desc) == 33 &&
              offsetof(LotMkTsRecord, part_lot_flag) == 234);
#endif
