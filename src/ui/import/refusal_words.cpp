#include "ui/import/refusal_words.h"

#include <string_view>

#include "data/record_entry.h"

namespace sitora::ui {
namespace {

QString Words(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

// The date fields as the add window labels them.
QString DateCaption(const std::string& column) {
    if (column == "web_time") return "网站空间购买日期";
    if (column == "web_endtime") return "网站空间到期时间";
    if (column == "web_domaintime") return "网站域名申请时间";
    return "网站域名到期时间";
}

// What a duplicate clashes with: an earlier line of the list, or a record.
QString Clash(const data::RowRefusal& refusal) {
    return refusal.same_as_line ? QString("（与第 %1 行相同）").arg(refusal.same_as_line)
                                : "（登记簿中已有 " + QString::fromStdString(refusal.value) + "）";
}

}  // namespace

QString RefusalText(const data::RowRefusal& refusal) {
    using Kind = data::RowRefusal::Kind;
    const QString cell = "\"" + QString::fromStdString(refusal.value) + "\"";
    switch (refusal.kind) {
    case Kind::kNumberTooShort: return Words(data::kNumberTooShort);
    case Kind::kAddressExists: return Words(data::kAddressExists) + Clash(refusal);
    case Kind::kNumberExists: return Words(data::kNumberExists) + Clash(refusal);
    case Kind::kBadDate: return "日期无效：" + DateCaption(refusal.column) + " " + cell;
    case Kind::kShortYear: return "日期无效：" + DateCaption(refusal.column) + " " + cell + "（年份须写四位数字）";
    case Kind::kNoDates: return "四个日期都是空的：至少须有空间或域名的到期日期";
    case Kind::kNoRunOutDate: return DateCaption(refusal.column) + "为空，而同一项的购买（申请）日期已填写";
    case Kind::kSpaceDatesOutOfOrder: return Words(data::kSpaceDatesOutOfOrder);
    case Kind::kDomainDatesOutOfOrder: return Words(data::kDomainDatesOutOfOrder);
    case Kind::kSurplusCells: return "单元格多于标题";
    case Kind::kOversizedCell: return "单元格过长";
    case Kind::kNulInCell: return "单元格含有空字符 (NUL)";
    case Kind::kDigitsLost:
        return "数字超过 15 位有效数字，文件中已不是原来的数字：" + QString::fromStdString(refusal.value) +
               "（请在表格中把该列设为文本后重新输入）";
    }
    return {};
}

}  // namespace sitora::ui
