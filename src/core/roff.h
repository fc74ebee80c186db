#pragma once

#include <string>

namespace orvex::roff {

// Text for a roff text line: backslashes written as \e, and a line that begins with a control
// character kept as text.
std::string text(const std::string& text);

// A name typed as is (a command, an option): bold, with real hyphens.
std::string name(const std::string& name);

// The page with every filled text line longer than 80 bytes broken at blanks, as manual page
// checkers ask. Lines in no-fill blocks (.nf to .fi), tag lines after .TP and request lines are
// left as they are: breaking them would change what the page shows.
std::string wrap_long_lines(const std::string& page);

}  // namespace orvex::roff
