#pragma once
// A list put in the order of one of its columns, as a click on its heading asks: dates as dates,
// whole numbers as numbers, other text in Chinese order; blank cells first. Stable, so that a
// second column's order survives among equals.
#include <string_view>
#include <vector>

#include "data/ado_query.h"

namespace sitora::data {

// Sorts the open query's rows by `column` (a column of its result); the current record stays
// current. Nothing happens for a closed query or an unknown column.
void SortRows(TADOQuery& query, std::string_view column, bool descending);
// Sorts by a key worked out for each row (`keys[row]`), as SortRows does.
void SortRowsByKey(TADOQuery& query, const std::vector<long long>& keys, bool descending);

}  // namespace sitora::data
