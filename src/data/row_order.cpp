#include "data/row_order.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "data/catalogue/columns.h"
#include "base/text/byte_strings.h"
#include "base/text/collation.h"
#include "base/text/dates.h"

namespace sitora::data {
namespace {

bool WholeNumber(std::string_view text) {
    return !text.empty() && text.size() <= 18 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Each row's key, so that 100,000 rows are compared without parsing a cell twice. Blanks get the
// smallest key.
template <typename Key>
std::vector<int> OrderBy(const std::vector<Key>& keys, bool descending) {
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return descending ? keys[static_cast<std::size_t>(b)] < keys[static_cast<std::size_t>(a)]
                          : keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
    });
    return order;
}

std::vector<int> Order(const ResultSet& rows, int column, bool is_date, bool descending) {
    const std::size_t count = static_cast<std::size_t>(rows.RowCount());
    const auto text_at = [&](std::size_t row) { return text::TrimBlanks(rows.Value(static_cast<int>(row), column).value_or("")); };
    if (is_date) {
        std::vector<std::pair<bool, long>> keys(count);
        for (std::size_t row = 0; row < count; ++row) {
            const std::string_view text = text_at(row);
            const auto date = text::ParseDate(text.substr(0, text.find(' ')));
            keys[row] = {date.has_value(), date ? static_cast<long>(std::chrono::sys_days(*date).time_since_epoch().count()) : 0};
        }
        return OrderBy(keys, descending);
    }
    bool numbers = true;
    for (std::size_t row = 0; row < count && numbers; ++row) numbers = text_at(row).empty() || WholeNumber(text_at(row));
    if (numbers) {
        std::vector<std::pair<bool, long long>> keys(count);
        for (std::size_t row = 0; row < count; ++row) {
            const std::string_view text = text_at(row);
            keys[row] = {!text.empty(), text.empty() ? 0 : std::stoll(std::string(text))};
        }
        return OrderBy(keys, descending);
    }
    std::vector<std::string> keys(count);
    for (std::size_t row = 0; row < count; ++row) keys[row] = text::ChineseSortKey(text_at(row));
    return OrderBy(keys, descending);
}

// The rows in `order`, the current record still current.
void Apply(TADOQuery& query, const std::vector<int>& order) {
    const Bookmark current = query.RecordCount() > 0 ? query.GetBookmark() : 0;
    query.ReorderRows(order);
    if (query.RecordCount() > 0) query.GotoBookmark(current);
}

}  // namespace

void SortRows(TADOQuery& query, std::string_view column, bool descending) {
    if (!query.Active()) return;
    const ResultSet& rows = query.Rows();
    const int index = rows.ColumnIndex(column);
    if (index < 0) return;
    Apply(query, Order(rows, index, KindOf(column) == ValueKind::kDate, descending));
}

void SortRowsByKey(TADOQuery& query, const std::vector<long long>& keys, bool descending) {
    if (!query.Active() || keys.size() != static_cast<std::size_t>(query.RecordCount())) return;
    Apply(query, OrderBy(keys, descending));
}

}  // namespace sitora::data
