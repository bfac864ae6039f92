#include "ui/main/search_bar.h"

#include <QComboBox>
#include <QCheckBox>
#include <QLineEdit>
#include <set>

#include "data/record_search.h"
#include "data/register.h"
#include "base/text/byte_strings.h"
#include "ui/app_context.h"
#include "ui/toolkit/data_grid.h"
#include "ui/toolkit/messages.h"
#include "ui/toolkit/widgets.h"

namespace sitora::ui {

SearchBar::SearchBar(AppContext& context, DataGrid& grid, const char* keyword_name, QString failure_text,
                     QWidget* parent)
    : QFrame(parent), context_(context), grid_(grid), failure_text_(std::move(failure_text)) {
    setObjectName("Panel2");
    setFrameShape(QFrame::StyledPanel);
    setFixedHeight(41);
    MakeLabel(this, "Label8", "查询类型：", QRect(12, 10, 72, 22));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->setGeometry(86, 8, 140, 25);
    for (const auto& type : data::kSearchTypes)
        ComboBox1->addItem(QString::fromUtf8(type.caption.data(), static_cast<qsizetype>(type.caption.size())));
    ComboBox1->setCurrentIndex(ComboBox1->count() - 1);
    MakeLabel(this, "Label9", "关键字：", QRect(236, 10, 60, 22));
    keyword_ = MakeEdit(this, keyword_name, QRect(292, 8, 214, 25));
    ContainsBox = MakeCheckBox(this, "ContainsBox", "包含", QRect(512, 8, 58, 25));
    ContainsBox->setToolTip("在名称、地址、域名、IP、联系人和备注的任意位置查找关键字");
    auto* search = MakeButton(this, "BitBtn10", "查询", QRect(574, 6, 70, 29));
    auto* next = MakeButton(this, "NextButton", "下一个", QRect(650, 6, 70, 29), "查找下一个 (F3)");
    auto* close = MakeButton(this, "BitBtn11", "关闭", QRect(726, 6, 70, 29), "关闭查询条");
    connect(ContainsBox, &QCheckBox::toggled, ComboBox1, &QWidget::setDisabled);
    connect(search, &QPushButton::clicked, this, &SearchBar::Search);
    connect(next, &QPushButton::clicked, this, &SearchBar::FindNext);
    connect(keyword_, &QLineEdit::returnPressed, this, &SearchBar::Search);
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    hide();
}

void SearchBar::Open() {
    show();
    keyword_->setFocus();
    keyword_->selectAll();
}

void SearchBar::Search() { Find(false); }
void SearchBar::FindNext() { Find(true); }

std::optional<int> SearchBar::FindFrom(int from) {
    const data::ResultSet& rows = grid_.query().Rows();
    const std::string keyword = keyword_->text().toStdString();
    if (!ContainsBox->isChecked()) {
        const auto type = data::SearchTypeByCaption(ComboBox1->currentText().toStdString());
        return type ? data::FindRecord(rows, *type, keyword, from) : std::nullopt;
    }
    // The register knows the columns the list does not show; the list's rows are found by address.
    const std::set<std::string> addresses = context_.Records().AddressesContaining(keyword);
    const int address = rows.ColumnIndex("web_address");
    if (addresses.empty() || address < 0) return std::nullopt;
    return rows.Find(address, [&](data::FieldValue value) {
        return addresses.count(text::AsciiLower(data::AsString(value))) > 0;
    }, from);
}

void SearchBar::Find(bool next) {
    try {
        auto& list = grid_.query();
        if (!list.Active()) return;
        if (ContainsBox->isChecked() && keyword_->text().trimmed().isEmpty()) return;
        const int from = next ? list.RecNo() + 1 : 0;
        std::optional<int> row = FindFrom(from);
        if (!row && next && from > 0) row = FindFrom(0);  // on from the top
        // The query types' search keeps the row silently, as it always did; "包含" and "下一个" say so.
        if (!row && !next && !ContainsBox->isChecked()) return;
        if (!row) {
            context_.services.boxes.Show("没有找到“" + keyword_->text().trimmed() + "”", kPromptTitle, kWarningBox);
            return;
        }
        list.MoveTo(*row);
        grid_.ShowListRow();
    } catch (const std::exception&) {
        context_.services.boxes.Show(failure_text_, kPromptTitle, kErrorBox);
    }
}

}  // namespace sitora::ui
