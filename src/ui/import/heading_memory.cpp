#include "ui/import/heading_memory.h"

#include <QSettings>

namespace sitora::ui {
namespace {

// QSettings reads '/' in a key as a group: headings are stored by their hex UTF-8.
QString KeyOf(const std::string& heading) { return QString::fromLatin1(QByteArray::fromStdString(heading).toHex()); }

}  // namespace

HeadingMemory::HeadingMemory(std::filesystem::path private_folder)
    : file_(private_folder.empty() ? std::filesystem::path() : private_folder / "import-headings.ini") {}

data::HeadingChoices HeadingMemory::Recall() const {
    data::HeadingChoices choices;
    if (file_.empty()) return choices;
    QSettings settings(QString::fromStdString(file_.string()), QSettings::IniFormat);
    settings.beginGroup("headings");
    for (const QString& key : settings.childKeys()) {
        const std::string heading = QByteArray::fromHex(key.toLatin1()).toStdString();
        const QString column = settings.value(key).toString();
        if (!heading.empty()) choices[heading] = column == "-" ? std::string() : column.toStdString();
    }
    return choices;
}

void HeadingMemory::Remember(const std::string& heading, const std::string& column) {
    if (file_.empty()) return;
    QSettings settings(QString::fromStdString(file_.string()), QSettings::IniFormat);
    settings.setValue("headings/" + KeyOf(heading), column.empty() ? QString("-") : QString::fromStdString(column));
}

}  // namespace sitora::ui
