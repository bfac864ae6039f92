#include "ui/import/import_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QComboBox>
#include <QHeaderView>
#include <QProgressBar>
#include <QTableView>
#include <QTableWidget>
#include <QLineEdit>
#include <QColor>
#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

#include "data/import/list_source.h"
#include "export/output_stream.h"
#include "base/text/byte_strings.h"
#include "ui/import/heading_memory.h"
#include "ui/import/preview_model.h"
#include "ui/toolkit/widgets.h"

namespace sitora::ui {
namespace {

const QString kTitle = QStringLiteral("导入数据");

// The encoding box's entries, in the order of data::ListEncoding.
const QStringList kEncodings = {QStringLiteral("自动识别"), QStringLiteral("UTF-8"), QStringLiteral("GBK (代码页 936)")};

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString RecognisedText(const data::ListPreview& preview, bool spreadsheet) {
    const QString encoding = spreadsheet ? "电子表格" : preview.code_page_936 ? "GBK" : "UTF-8";
    QString waiting;
    int settled = 0;
    for (const data::HeadingVerdict& verdict : preview.verdicts) {
        if (verdict.Settled()) ++settled;
        else waiting += (waiting.isEmpty() ? "" : "、") + FromUtf8(verdict.heading);
    }
    QString text = QString("编码：%1　　标题 %2 个，已确定 %3 个").arg(encoding).arg(preview.verdicts.size()).arg(settled);
    if (!waiting.isEmpty()) text += "。请在左边为这些标题选择对应的列或“不导入”：" + waiting;
    return text;
}

// The choices of a heading's box: what it may mean first, then "不导入" and every column.
void FillChoices(QComboBox* box, const data::HeadingVerdict& verdict) {
    if (!verdict.Settled())
        box->addItem(verdict.state == data::HeadingVerdict::State::kAmbiguous ? "请选择（有多种含义）" : "请选择", QVariant());
    for (const std::string& column : verdict.candidates)
        box->addItem(FromUtf8(data::ColumnTitle(column)), QString::fromStdString(column));
    box->addItem("不导入", QString(""));
    for (std::string_view column : data::kRecordColumns)
        if (std::find(verdict.candidates.begin(), verdict.candidates.end(), column) == verdict.candidates.end())
            box->addItem(FromUtf8(data::ColumnTitle(column)), QString::fromUtf8(column.data(), static_cast<int>(column.size())));
    if (verdict.state == data::HeadingVerdict::State::kLeftOut) box->setCurrentIndex(box->findData(QString("")));
    else if (verdict.Settled()) box->setCurrentIndex(box->findData(QString::fromStdString(verdict.column)));
}

}  // namespace

struct ImportWindow::Outcome {
    std::optional<data::ListPreview> preview;
    bool spreadsheet = false;
    std::optional<data::ListImportResult> imported;
    QString failure;
};

ImportWindow::ImportWindow(AppContext& context) : context_(context), model_(std::make_unique<PreviewModel>()) {
    setObjectName("ImportWindow");
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetUpWindow(this, kTitle, 1064, 560);

    MakeLabel(this, "FileLabel", "文件：", QRect(4, 8, 44, 24));
    FileEdit = MakeEdit(this, "FileEdit", QRect(48, 6, 698, 26));
    FileEdit->setPlaceholderText("输入或粘贴文件路径后按回车，或点“选择文件…”");
    ChooseButton = MakeButton(this, "ChooseButton", "选择文件…", QRect(754, 3, 100, 32),
                              "CSV、文本文件 (制表符分隔) 或 Excel 97-2003 工作簿 (.xls)");
    MakeLabel(this, "EncodingLabel", "编码：", QRect(864, 8, 44, 24));
    EncodingBox = new QComboBox(this);
    EncodingBox->setObjectName("EncodingBox");
    EncodingBox->setGeometry(908, 6, 152, 26);
    EncodingBox->addItems(kEncodings);

    HeadingsLabel = MakeLabel(this, "HeadingsLabel", "请选择要导入的文件。第一行须是标题；“导出模板”写出一个可填写的文件。",
                              QRect(4, 38, 1056, 52));
    HeadingGrid = new QTableWidget(0, 2, this);
    HeadingGrid->setObjectName("HeadingGrid");
    HeadingGrid->setGeometry(4, 94, 330, 392);
    HeadingGrid->setHorizontalHeaderLabels({"文件的标题", "导入到"});
    HeadingGrid->verticalHeader()->hide();
    HeadingGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    HeadingGrid->horizontalHeader()->setStretchLastSection(true);
    HeadingGrid->setColumnWidth(0, 130);
    HeadingsLabel->setWordWrap(true);
    HeadingsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    HeadingsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    PreviewGrid = new QTableView(this);
    PreviewGrid->setObjectName("PreviewGrid");
    PreviewGrid->setGeometry(340, 94, 720, 392);
    PreviewGrid->setModel(model_.get());
    PreviewGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PreviewGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    PreviewGrid->verticalHeader()->hide();
    PreviewGrid->horizontalHeader()->setDefaultSectionSize(110);

    ProgressBar1 = MakeProgressBar(this, "ProgressBar1", QRect(4, 494, 420, 22));
    SummaryLabel = MakeLabel(this, "SummaryLabel", "", QRect(432, 494, 628, 22));
    SkipBox = MakeCheckBox(this, "SkipBox", "跳过有误的行", QRect(4, 524, 150, 28));
    SkipBox->setToolTip("只导入无误的行；不勾选时，只要有一行有误就不导入任何行");
    RefusedOnlyBox = MakeCheckBox(this, "RefusedOnlyBox", "只看有误的行", QRect(160, 524, 150, 28));
    ImportButton = MakeButton(this, "ImportButton", "导  入", QRect(468, 522, 96, 32), "把列表中的行添加到登记簿");
    TemplateButton = MakeButton(this, "TemplateButton", "导出模板", QRect(574, 522, 96, 32),
                                "写出一个含全部可用标题和一行示例的 CSV 文件");
    RecheckButton = MakeButton(this, "RecheckButton", "重新检查", QRect(680, 522, 96, 32),
                               "按登记簿现在的内容再检查一遍文件中的行");

    connect(ChooseButton, &QPushButton::clicked, this, &ImportWindow::ChooseFile);
    // A typed or pasted path is taken as a chosen one.
    connect(FileEdit, &QLineEdit::returnPressed, this, [this] {
        if (busy_ || FileEdit->text().trimmed().isEmpty()) return;
        path_ = FileEdit->text().trimmed();
        LoadPreview();
    });
    connect(RecheckButton, &QPushButton::clicked, this, &ImportWindow::LoadPreview);
    connect(EncodingBox, &QComboBox::currentIndexChanged, this, &ImportWindow::LoadPreview);
    connect(SkipBox, &QCheckBox::toggled, this, &ImportWindow::UpdateButtons);
    connect(RefusedOnlyBox, &QCheckBox::toggled, this, [this](bool on) { model_->ShowRefusedOnly(on); });
    connect(ImportButton, &QPushButton::clicked, this, &ImportWindow::ImportChosenFile);
    connect(TemplateButton, &QPushButton::clicked, this, &ImportWindow::ExportTemplate);
    UpdateButtons();
}

ImportWindow::~ImportWindow() {
    // The work in hand finishes (an import is one transaction; it is never left half done).
    if (worker_.joinable()) worker_.join();
}

void ImportWindow::ChooseFile() {
    if (busy_) return;
    const auto chosen = context_.services.open.Ask(
        {"选择要导入的文件", {"列表文件 (*.csv *.txt *.xls)", "所有文件 (*)"}});
    if (!chosen) return;
    path_ = *chosen;
    FileEdit->setText(path_);
    LoadPreview();
}

void ImportWindow::SettleHeading(const std::string& heading, const std::string& column) {
    const std::string key(text::TrimBlanks(heading));
    choices_[key] = column;
    HeadingMemory(context_.private_folder).Remember(key, column);
    LoadPreview();
}

data::ListImportOptions ImportWindow::Options(bool skip_refused) {
    data::ListImportOptions options;
    options.skip_refused = skip_refused;
    options.headings = choices_;
    options.encoding = static_cast<data::ListEncoding>(std::max(EncodingBox->currentIndex(), 0));
    options.progress = [this](std::size_t rows_done, std::size_t rows_at_most) {
        QMetaObject::invokeMethod(this, [this, rows_done, rows_at_most] { ShowProgress(rows_done, rows_at_most); },
                                  Qt::QueuedConnection);
    };
    return options;
}

void ImportWindow::Start(const QString& status, std::function<void(Outcome&, data::Register&)> work,
                         void (ImportWindow::*done)(Outcome&)) {
    busy_ = true;
    UpdateButtons();
    SummaryLabel->setText(status);
    ProgressBar1->setRange(0, 0);  // moving until the first rows are counted
    // The list is read and checked (and written) on a thread with a connection of its own.
    worker_ = std::thread([this, work = std::move(work), done, folder = context_.ProgramFolderBytes()] {
        auto outcome = std::make_shared<Outcome>();
        try {
            data::Register records;
            records.Open(folder);
            work(*outcome, records);
        } catch (const data::ListFileError& error) {
            outcome->failure = QString::fromStdString(data::ListFaultText(error));
        } catch (const std::exception& error) {
            outcome->failure = QString::fromUtf8(error.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, outcome, done] {
                worker_.join();
                busy_ = false;
                UpdateButtons();  // before any box the outcome shows
                (this->*done)(*outcome);
                UpdateButtons();
            },
            Qt::QueuedConnection);
    });
}

void ImportWindow::LoadPreview() {
    if (busy_ || path_.isEmpty()) return;
    previewed_ = false;
    model_->Clear();
    // What this user said of headings before, with this file's choices over it.
    data::HeadingChoices remembered = HeadingMemory(context_.private_folder).Recall();
    for (auto& [heading, column] : choices_) remembered[heading] = column;
    choices_ = std::move(remembered);
    const std::string path = path_.toStdString();
    Start("正在读取…", [path, options = Options(false)](Outcome& outcome, data::Register& records) {
        data::ListSource source(path);
        outcome.spreadsheet = source.Spreadsheet();
        outcome.preview = data::PreviewList(records, source.Bytes(), options);
    }, &ImportWindow::ShowPreview);
}

void ImportWindow::ShowPreview(Outcome& outcome) {
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(outcome.preview ? 1 : 0);
    spreadsheet_ = outcome.spreadsheet;
    if (!outcome.preview) {
        HeadingsLabel->setText("无法读取此文件：" + outcome.failure);
        SummaryLabel->setText("未读取任何行");
        return;
    }
    HeadingsLabel->setText(RecognisedText(*outcome.preview, outcome.spreadsheet));
    ShowHeadings(outcome.preview->verdicts);
    if (!outcome.preview->settled) {
        model_->Show(std::move(*outcome.preview));
        SummaryLabel->setText("有标题尚未确定，确定后即显示每一行的检查结果");
        return;
    }
    accepted_rows_ = outcome.preview->accepted;
    refused_rows_ = outcome.preview->rows.size() - accepted_rows_;
    model_->Show(std::move(*outcome.preview));
    // Columns as wide as their first rows' text, within reason.
    PreviewGrid->resizeColumnsToContents();
    for (int column = 0; column < model_->columnCount(); ++column)
        PreviewGrid->setColumnWidth(column, std::clamp(PreviewGrid->columnWidth(column), 48, 420));
    previewed_ = true;
    QString summary = QString("共 %1 行：%2 行将添加，%3 行有误").arg(accepted_rows_ + refused_rows_).arg(accepted_rows_).arg(refused_rows_);
    if (refused_rows_ > 0 && accepted_rows_ > 0) summary += "（不勾选“跳过有误的行”则不导入任何行）";
    SummaryLabel->setText(summary);
}

void ImportWindow::ShowHeadings(const std::vector<data::HeadingVerdict>& verdicts) {
    HeadingGrid->setRowCount(static_cast<int>(verdicts.size()));
    for (int row = 0; row < HeadingGrid->rowCount(); ++row) {
        const data::HeadingVerdict& verdict = verdicts[static_cast<std::size_t>(row)];
        auto* heading = new QTableWidgetItem(FromUtf8(verdict.heading));
        if (!verdict.Settled()) heading->setForeground(QColor(0xB0, 0, 0));
        HeadingGrid->setItem(row, 0, heading);
        auto* box = new QComboBox;
        box->setObjectName(QString("HeadingChoice%1").arg(row));
        FillChoices(box, verdict);
        connect(box, &QComboBox::activated, this, [this, box, name = verdict.heading](int index) {
            const QVariant column = box->itemData(index);
            if (column.isValid()) SettleHeading(name, column.toString().toStdString());
        });
        HeadingGrid->setCellWidget(row, 1, box);
    }
}

void ImportWindow::ImportChosenFile() {
    if (busy_ || !previewed_) return;
    const std::string path = path_.toStdString();
    // The import's thread gets a locked copy of its own: the window's may be replaced meanwhile.
    std::shared_ptr<const protect::SecretBytes> data_key;
    try {
        data_key = std::make_shared<const protect::SecretBytes>(context_.DataKey().View());
    } catch (const std::exception&) {
        context_.services.boxes.Show("导入失败：数据密钥在无法打开的密钥环中，未导入任何数据", kTitle, kErrorBox, this);
        return;
    }
    Start("正在导入…", [path, data_key, options = Options(SkipBox->isChecked())](Outcome& outcome, data::Register& records) {
        data::ListSource source(path);
        outcome.imported = data::ImportList(records, source.Bytes(), data_key->view(), options);
    }, &ImportWindow::ShowImported);
}

void ImportWindow::ShowImported(Outcome& outcome) {
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(1);
    if (!outcome.imported) {
        SummaryLabel->setText("导入失败，未写入任何数据");
        context_.services.boxes.Show("导入失败，未写入任何数据：" + outcome.failure, kTitle, kErrorBox, this);
        return;
    }
    const data::ListImportResult& result = *outcome.imported;
    if (!result.written) {
        const QString text = result.refused.empty()
                                 ? QString("文件中没有可导入的行，未写入任何数据")
                                 : QString("有 %1 行有误，未导入任何数据。\r勾选“跳过有误的行”可只导入无误的 %2 行。")
                                       .arg(result.refused.size())
                                       .arg(result.accepted);
        SummaryLabel->setText("未写入任何数据");
        model_->ShowOutcome(result.refused, false);  // the same file may go in again, its refused rows skipped
        context_.services.boxes.Show(text, kTitle, kErrorBox, this);
        return;
    }
    context_.workspace.RegisterChanged();
    QString text = QString("已导入 %1 条记录").arg(result.accepted);
    if (!result.refused.empty()) text += QString("，跳过有误的 %1 行").arg(result.refused.size());
    SummaryLabel->setText(text + "。“重新检查”按登记簿现在的内容再检查此文件");
    // The grid says what became of each row until another file is chosen or the file is checked again.
    model_->ShowOutcome(result.refused, true);
    previewed_ = false;
    context_.services.boxes.Show(text, kTitle, kWarningBox, this);
}

void ImportWindow::ShowProgress(std::size_t rows_done, std::size_t rows_at_most) {
    if (!busy_) return;
    ProgressBar1->setRange(0, static_cast<int>(std::min<std::size_t>(rows_at_most, std::numeric_limits<int>::max())));
    ProgressBar1->setValue(static_cast<int>(std::min(rows_done, rows_at_most)));
}

void ImportWindow::ExportTemplate() {
    const auto answer = context_.services.save.Ask({"导出模板", {"CSV 文件 (*.csv)"}, 1, "导入模板.csv"});
    if (!answer) return;
    QString file_name = answer->file_name;
    if (QFileInfo(file_name).suffix().isEmpty()) file_name += ".csv";
    // Written as the exports write: whole or not at all, a file it replaces never half written.
    try {
        gridexport::FileOutput output(file_name.toStdString());
        output.Write(data::ListTemplate());
        output.Close();
    } catch (const std::exception& error) {
        context_.services.boxes.Show("模板写入失败：" + QString::fromUtf8(error.what()), kTitle, kErrorBox, this);
        return;
    }
    context_.services.boxes.Show("模板已写入 " + file_name, kTitle, kWarningBox, this);
}

void ImportWindow::UpdateButtons() {
    ChooseButton->setEnabled(!busy_);
    EncodingBox->setEnabled(!busy_ && !spreadsheet_);  // a workbook's text has no encoding to choose
    // With rows refused and none skipped, the import still runs, and says that it wrote nothing.
    ImportButton->setEnabled(!busy_ && previewed_ && accepted_rows_ > 0);
    SkipBox->setEnabled(!busy_);
    RecheckButton->setEnabled(!busy_ && !path_.isEmpty());
    FileEdit->setReadOnly(busy_);
}

void ImportWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!centred_) {
        CentreOnScreen(this);
        centred_ = true;
    }
}

void ImportWindow::closeEvent(QCloseEvent* event) {
    // An import under way is finished first: the window closes when it is done or refused.
    if (busy_) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

}  // namespace sitora::ui
