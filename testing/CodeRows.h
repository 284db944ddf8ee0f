#pragma once
// Code rows put into a test's fresh application folder, as a synchronisation
// would bring them.

#include <filesystem>
#include <string>
#include <vector>

struct CRoadRow {
    std::string code;
    std::string name;
    std::string status = "A";
};

struct CCodeRow {
    std::string type;
    std::string code;
    std::string description;
    std::string status = "A";
};

// Runs the statement once per row, the row's values bound to its `?`s in order.
void InsertRows(const std::filesystem::path& database, const std::string& sql,
                const std::vector<std::vector<std::string>>& rows);
// UD_ROAD, UD_CODE, and active countries of ZU_COUNTRY.
void AddRoads(const std::filesystem::path& database, const std::vector<CRoadRow>& roads);
void AddCodes(const std::filesystem::path& database, const std::vector<CCodeRow>& codes);
void AddCountries(const std::filesystem::path& database, const std::vector<std::string>& names);
