#pragma once
// The detail and modify window: one record in full, changed section by section.
#include <QWidget>
#include <map>
#include <string>

#include "data/result_set.h"
#include "protect/record_reveal.h"
#include "ui/app_context.h"
#include "ui/records/record_fields.h"

class QPushButton;

namespace sitora::ui {

class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(AppContext& context);

    // The opener's hand-over: the record's address, the form (modify or read-only), then show.
    // A window already shown loads the new record at once.
    void OpenRecord(const QString& address, bool read_only);
    // The expiry marker: "1" while the expiry window opened this window.
    void SetExpiryMarker(const QString& text);
    QString ExpiryMarker() const;

    void Load();
    void SaveSite();      // BitBtn1
    void SaveDatabase();  // BitBtn2
    void SaveDates();     // BitBtn3
    void SaveRemark();    // BitBtn4
    bool RecordLoaded() const { return loaded_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FillFields(const protect::ColumnReader& column, const protect::RevealedAccounts& accounts);
    void FillDates(const protect::ColumnReader& column);
    // The four sections the window saves one at a time.
    enum class Part { kSite, kDatabase, kDates, kRemark };
    // Runs `save` on the register with the record's address, and tells how it went under the
    // section's title; a saved section counts as unchanged again.
    bool RunSave(Part part, const QString& title, const std::function<void(data::Register&, const std::string&)>& save);
    // What the fields of a section hold now, to tell typed changes from what was loaded or saved.
    QStringList PartTexts(Part part) const;
    void RememberSaved(Part part) { saved_[static_cast<std::size_t>(part)] = PartTexts(part); }
    // Changed sections are saved, or the changes dropped, or the window stays: the user's choice.
    bool MayClose();
    // Seals a section's account values (code page 936 bytes) for this record under the register
    // key; throws when the data key does not open it.
    using AccountSealer = std::function<std::string(const char* column, std::string value)>;
    AccountSealer Sealer();

    AppContext& context_;
    RecordFields fields_;
    QLineEdit* Edit22;
    std::array<QPushButton*, 8> section_buttons_{};
    bool loaded_ = false;
    bool centred_ = false;
    bool read_only_ = true;
    std::array<QStringList, 4> saved_{};  // each section as loaded or last saved
};

}  // namespace sitora::ui
