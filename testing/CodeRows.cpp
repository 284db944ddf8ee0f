/*
 * Fills code tables for tests: the Add functions turn their records into rows of strings, and
 * InsertRows runs one parameterised INSERT for each row on a connection it opens for the call.
 */
#include "CodeRows.h"

#include "Database.h"

void InsertRows(const std::filesystem::path& database, const std::string& sql,
                const std::vector<std::vector<std::string>>& rows)
{
    CDatabase db;
    db.Open(database);
    for (const std::vector<std::string>& row : rows) {
        CDbParams params;
        for (const std::string& value : row)
            params.emplace_back(value);
        // Values are bound rather than pasted into the SQL, so a name with a quote needs no
        // escaping. Their order has to follow the column list.
        db.Execute(sql, params);
    }
}

void AddRoads(const std::filesystem::path& database, const std::vector<CRoadRow>& roads)
{
    std::vector<std::vector<std::string>> rows;
    for (const CRoadRow& road : roads)
        rows.push_back({road.code, road.name, road.status});
    InsertRows(database, "INSERT INTO UD_ROAD (ROAD_CODE, ROAD_NAME, STATUS_CODE) VALUES (?, ?, ?)", rows);
}

void AddCodes(const std::filesystem::path& database, const std::vector<CCodeRow>& codes)
{
    std::vector<std::vector<std::string>> rows;
    for (const CCodeRow& code : codes)
        rows.push_back({code.type, code.code, code.description, code.status});
    InsertRows(database,
               "INSERT INTO UD_CODE (CODE_TYPE, CODE_NAME, CODE_DESCRIPTION, STATUS_CODE) VALUES (?, ?, ?, ?)", rows);
}

void AddCountries(const std::filesystem::path& database, const std::vector<std::string>& names)
{
    std::vector<std::vector<std::string>> rows;
    for (const std::string& name : names)
        rows.push_back({name});
    // The status is fixed in the statement, so each row has just one value to bind.
    InsertRows(database, "INSERT INTO ZU_COUNTRY (DESCRIPTION, STATUS) VALUES (?, 'A')", rows);
}
