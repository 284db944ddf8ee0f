// Address texts for forms, made from the profile's records.

#include "FixedBuffer.h"
#include "ProfileLocation.h"
#include "StringUtil.h"
#include "XLVSdkProfile.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kProjectSeparator = ", ";
constexpr std::string_view kLineFeedMarker = "{LF}";

// A field of blanks counts as empty, so it adds neither a part nor a separator.
bool IsEmptyField(std::string_view text)
{
    return TrimRight(text).empty();
}

// Level and unit numbers read "05", not "5".
std::string Padded(std::string_view text)
{
    // Only texts under two characters change: "12" and "12A" pass through. An empty text would
    // become "00", which is why callers test IsEmptyField first.
    std::string result(text);
    if (result.size() < 2)
        result.insert(0, 2 - result.size(), '0');
    return result;
}

// Removes every separator that ends the text, then the blanks before them.
std::string EndTrimmed(std::string text, std::string_view separator)
{
    // Any text ends with an empty separator and erasing it removes nothing, so without this test
    // the loop would not end. With ", " the text "A, B, , " shrinks to "A, B, " and then to "A,
    // B".
    if (!separator.empty()) {
        while (std::string_view(text).ends_with(separator))
            text.erase(text.size() - separator.size());
    }
    return TrimRight(text);
}

// One address, each part followed by the separator.
std::string AddressPart(std::string_view house, std::string_view road, std::string_view level, std::string_view unit,
                        std::string_view building, std::string_view postal, std::string_view separator)
{
    const std::string sep(separator);
    std::string text = std::string(house) + " " + std::string(road) + sep;
    const bool hasLevel = !IsEmptyField(level);
    const bool hasUnit = !IsEmptyField(unit);
    // Level 5 and unit 7 give "#05-07", a level alone "Level 05", a unit alone "Unit 07". With
    // neither, the separator is left out too.
    if (hasLevel && hasUnit)
        text += "#" + Padded(level) + "-" + Padded(unit) + sep;
    else if (hasLevel)
        text += "Level " + Padded(level) + sep;
    else if (hasUnit)
        text += "Unit " + Padded(unit) + sep;
    if (!IsEmptyField(building))
        text += std::string(building) + sep;
    if (!IsEmptyField(postal))
        text += "Singapore " + std::string(postal) + sep;
    return text;
}

// Turns a null argument into an empty string, because building a std::string from a null pointer
// is undefined.
std::string Text(const char* s)
{
    return s ? std::string(s) : std::string();
}

// The location text: the road names, the site addresses and the site
// description, each part after a separator; blanks when there is none of them.
std::string ComposeLocation(const ProjectDataRecord& project, const std::vector<ProjectAddressRecord>& records)
{
    std::string roads;
    for (const ProjectRoadEntry& road : project.roads) {
        const std::string name = TrimRight(FixedText(road.road_code_desc));
        if (!name.empty())
            roads += name + std::string(kProjectSeparator);
    }
    roads = EndTrimmed(roads, kProjectSeparator);
    std::string site = TrimRight(FixedText(project.site_descr));

    std::string addresses;
    for (const ProjectAddressRecord& a : records)
        addresses += AddressPart(FixedText(a.house_block_no), FixedText(a.road_code_desc), FixedText(a.level_no),
                                 FixedText(a.unit_no), FixedText(a.building_name), FixedText(a.postal_code),
                                 kProjectSeparator);
    addresses = EndTrimmed(addresses, kProjectSeparator);

    std::string location;
    // Empty parts are skipped and the separator goes in front of later parts only, so none is
    // added at either end.
    for (const std::string* part : {&roads, &addresses, &site}) {
        if (part->empty())
            continue;
        if (!location.empty())
            location += kProjectSeparator;
        location += *part;
    }
    if (location.empty())
        location = "     ";
    // The length comes from Utf8PrefixLength and not straight from the limit, because a plain byte
    // cut could split a multi-byte character.
    location.resize(Utf8PrefixLength(location, XLVSDK_MAX_LOCATION_TEXT));
    return location;
}

} // namespace

XLVSDK_API int FormatProjAddress(const char* profilePath)
{
    // Returns 1 for a null or empty path, 0 on success, and 10 when the profile step fails or
    // throws, so no exception reaches the caller.
    if (!profilePath || !*profilePath)
        return 1;
    try {
        // The profile is read and written once for all of it.
        return ComposeLocationDescription(profilePath, &ComposeLocation) == 0 ? 0 : 10;
    } catch (...) {
        return 10;
    }
}

XLVSDK_API int FormatMemberAddr(const char* profilePath, const char* icPassportNo, const char* country,
                                const char* separator, char* text)
{
    const std::string sep = Text(separator);
    // The documented size of the caller's buffer: the longest address, four
    // separators and the NUL. Nothing beyond it is ever written.
    const std::size_t capacity = XLVSDK_MEMBER_ADDRESS_TEXT + 4 * sep.size() + 1;
    // Emptied before the lookup, so a caller that gets 2 finds an empty string and not old
    // content. With a null text the lookup still runs and its result code comes back.
    if (text)
        text[0] = '\0';
    try {
        MemberRecord member{};
        if (ZU_GetProjectMember(nullptr, profilePath, icPassportNo, country, &member) != 0)
            return 2;

        std::string address;
        // "F" in either case selects the separate address fields; any other flag takes the free
        // lines address1 to address4.
        if (EqualsNoCase(FixedText(member.address_type_flag), "F")) {
            address = AddressPart(FixedText(member.house_block_no), FixedText(member.road_code_desc),
                                  FixedText(member.level_no), FixedText(member.unit_no),
                                  FixedText(member.building_name), FixedText(member.postal_code), sep);
        } else {
            for (std::string_view line :
                 {FixedText(member.address1), FixedText(member.address2), FixedText(member.address3)}) {
                if (!IsEmptyField(line))
                    address += Padded(line) + sep;
            }
            if (!IsEmptyField(FixedText(member.address4)))
                address += Padded(FixedText(member.address4));
        }
        address = EndTrimmed(address, sep);
        if (text)
            CopyToFixed(text, capacity, address);
        return 0;
    } catch (...) {
        return 2;
    }
}

XLVSDK_API int ReplaceLineFeed(const char* text, const char* separator, char* textOut)
{
    if (!textOut)
        return 0;
    // A null text gives an empty result, and a null separator removes the markers. "A{LF}B" with
    // ", " becomes "A, B". The result is built in its own string before the copy, so textOut may
    // be the same buffer as text.
    const std::string result = ReplaceAll(Text(text), kLineFeedMarker, Text(separator));
    std::memcpy(textOut, result.c_str(), result.size() + 1);
    return 0;
}
