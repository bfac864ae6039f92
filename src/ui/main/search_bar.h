#pragma once
// The search bar under a list's grid: moves the list's current row to the first record
// that matches the chosen query type and keyword. It never reloads the list.
#include <QFrame>
#include <optional>

class QComboBox;
class QLineEdit;
class QCheckBox;

namespace sitora::ui {

class DataGrid;
struct AppContext;

class SearchBar : public QFrame {
    Q_OBJECT
public:
    // `keyword_name` is the keyword field's component name ("Edit1" in the main window,
    // "Edit2" in the expiry window); `failure_text` the window's failure message.
    SearchBar(AppContext& context, DataGrid& grid, const char* keyword_name, QString failure_text,
              QWidget* parent);

    void Toggle() { setVisible(isHidden()); }
    // Shown, with the keyword ready for typing (Ctrl+F).
    void Open();
    void Search();    // "查询": the first match from the top
    void FindNext();  // "下一个" (F3): the next match after the current row, from the top again after the last

private:
    // The first match from `from` on, or nothing.
    std::optional<int> FindFrom(int from);
    void Find(bool next);

    AppContext& context_;
    DataGrid& grid_;
    QString failure_text_;
    QComboBox* ComboBox1;
    QLineEdit* keyword_;
    QCheckBox* ContainsBox;  // "包含": the keyword anywhere in the name, address, domain, IP, contact or remark
};

}  // namespace sitora::ui
