#pragma once
// Small text helpers shared by the start-up library and the device data.
#include <string>
#include <string_view>
#include <vector>

namespace native::text {

// Pieces between separators. An empty piece at the very start and an empty
// remainder after the last separator are dropped; empty pieces between two
// separators stay ("a__b" gives a, "", b; "_a_" gives a; "" gives none).
std::vector<std::string> split(std::string_view text, std::string_view separator);

// Without leading and trailing blank, tab, line feed, carriage return,
// vertical tab and form feed.
std::string trim(std::string_view text);

// For logs of personal data and secrets: the first and last two characters
// of a text of 8 or more, stars for the rest; all stars for shorter texts.
std::string masked(std::string_view text);

}  // namespace native::text
