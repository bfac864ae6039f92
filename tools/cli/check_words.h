#pragma once
// The check's verdicts in the user's language. The check words them as the windows show them, in
// Chinese; under any other language the command line gives them in English, phrase by phrase.
#include <string>
#include <string_view>

namespace sitora::cli {

std::string CheckWords(std::string_view verdict);

}  // namespace sitora::cli
