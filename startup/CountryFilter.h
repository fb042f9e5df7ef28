// The country rule shared by the more-games catalogue and the cross-promotion document.
#pragma once

#include <string>

namespace countryfilter {

// "" and "empty" (any case) stand for an absent value.
bool isEmptyValue(const std::string& s);
// An absent list or "all" names every country.
bool isOpenList(const std::string& s);
// Whether a "|"-separated list names the country (first two letters, any case).
bool listHasCountry(const std::string& list, const std::string& country);
// Whether an entry with these allow and deny lists is shown: both open, shown everywhere; else an
// unknown country sees nothing, an allow list must name it, or a deny list must not.
bool keeps(const std::string& allow, const std::string& denied, const std::string& country);

}  // namespace countryfilter
