/*
 * Decides whether an entry is shown in a country, with keeps() combining the list tests.
 */
#include "startup/CountryFilter.h"

#include <vector>

#include "foundation/tnutils.h"

namespace countryfilter {

bool isEmptyValue(const std::string& s) { return s.empty() || tnutils::iequals(s, "empty"); }

bool isOpenList(const std::string& s) { return isEmptyValue(s) || tnutils::iequals(s, "all"); }

bool listHasCountry(const std::string& list, const std::string& country) {
    std::vector<std::string> items;
    tnutils::parse(items, list, '|');
    const std::string code = country.substr(0, 2);
    for (const std::string& item : items)
        if (tnutils::iequals(item.substr(0, 2), code)) return true;
    return false;
}

bool keeps(const std::string& allow, const std::string& denied, const std::string& country) {
    const bool allowOpen = isOpenList(allow);
    const bool denyOpen = isOpenList(denied);
    if (allowOpen && denyOpen) return true;
    if (country.empty()) return false;
    // A real allow list settles the matter and the deny list is not read: allow "KR|JP", denied
    // "KR", country "KR" gives true. Past this line only the deny list is closed.
    if (!allowOpen) return listHasCountry(allow, country);
    return !listHasCountry(denied, country);
}

}  // namespace countryfilter
