#pragma once

#include <string>

namespace orvex {

// `text` with "$NAME" and "${NAME}" replaced by the values of those environment variables; a
// reference to a variable that is not set stays as it is. NAME in the first form is a run of
// letters, digits and "_".
std::string expand_environment_variables(const std::string& text);

}  // namespace orvex
