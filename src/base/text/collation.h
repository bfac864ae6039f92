#pragma once
// Chinese text in the order a Chinese reader expects (pinyin, as ICU's "zh" collation orders it).
#include <string>
#include <string_view>

namespace sitora::text {

// A key whose byte order is the text's Chinese order: sorting many texts compares keys, not texts.
std::string ChineseSortKey(std::string_view utf8);

}  // namespace sitora::text
