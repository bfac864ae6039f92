// The main list as an operator works it: from the keyboard, sorted by a heading, searched anywhere.
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>

#include "support/register_fixture.h"
#include "support/window_fixture.h"
#include "ui/main/main_window.h"
#include "ui/toolkit/data_grid.h"

namespace sitora::ui {
namespace {

class ListOrderTest : public test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        const auto add = [this](const char* number, const char* name, const char* space_end, const char* remark) {
            auto record = test::SampleRecord(number, std::string(number) + ".com");
            record["web_name"] = name;
            record["web_endtime"] = space_end;
            record["web_remark"] = remark;
            InsertRecord(record);
        };
        add("1000010", "北京", "2027-10-1", "");
        add("100002", "阿里", "2027-9-30", "续费找王经理");
        add("100003", "Zhong", "2027-1-15", "");
        LogIn();
        Click(main(), "BitBtn1");
    }
    TForm1* main() { return windows_->Form1(); }
    std::vector<QString> Column(int column) {
        std::vector<QString> cells;
        auto* model = main()->grid().model();
        for (int row = 0; row < model->rowCount(); ++row) cells.push_back(model->index(row, column).data().toString());
        return cells;
    }
};

TEST_F(ListOrderTest, TabLeavesTheListAndTheMenuKeyOpensItsMenu) {
    DataGrid& grid = main()->grid();
    main()->show();
    QApplication::setActiveWindow(main());
    grid.setFocus();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(&grid, &tab);
    EXPECT_FALSE(grid.hasFocus());
    int menus = 0;
    QObject::connect(&grid, &QWidget::customContextMenuRequested, [&menus] { ++menus; });
    QKeyEvent shift_f10(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
    QApplication::sendEvent(&grid, &shift_f10);
    EXPECT_EQ(menus, 1);
}

TEST_F(ListOrderTest, AHeadingSortsDatesNumbersAndChineseTextAndTheExportFollows) {
    QHeaderView* headings = main()->grid().horizontalHeader();
    emit headings->sectionClicked(5);  // 空间到期日期: as dates, not as text
    EXPECT_EQ(Column(0), (std::vector<QString>{"100003", "100002", "1000010"}));
    emit headings->sectionClicked(5);  // again: reversed
    EXPECT_EQ(Column(0), (std::vector<QString>{"1000010", "100002", "100003"}));
    emit headings->sectionClicked(0);  // 网站编号: as numbers
    EXPECT_EQ(Column(0), (std::vector<QString>{"100002", "100003", "1000010"}));
    emit headings->sectionClicked(1);  // 网站名称: in pinyin, 阿里 (a) before 北京 (b); Chinese before Latin
    EXPECT_EQ(Column(1), (std::vector<QString>{"阿里", "北京", "Zhong"}));
    save_.answers.push_back(SaveAnswer{QString::fromStdString((private_ / "sorted.csv").string()), 2});
    Click(main(), "BitBtn7");
    const std::string exported = test::ReadFile(private_ / "sorted.csv");
    EXPECT_LT(exported.find("100002"), exported.find("1000010"));
    EXPECT_LT(exported.find("1000010"), exported.find("100003"));
    Click(main(), "BitBtn1");  // a refresh brings back the table's order
    EXPECT_EQ(Column(0), (std::vector<QString>{"1000010", "100002", "100003"}));
}

TEST_F(ListOrderTest, ContainsFindsTextAnywhereFindNextWrapsAndNothingFoundIsSaid) {
    Click(main(), "BitBtn9");
    Find<QCheckBox>(main(), "ContainsBox")->setChecked(true);
    Type(main(), "Edit1", "王经理");  // in the remark, which the list does not show
    Click(main(), "BitBtn10");
    EXPECT_EQ(context_->Records().MainList().RecNo(), 1);
    Type(main(), "Edit1", ".COM");
    Click(main(), "BitBtn10");
    EXPECT_EQ(context_->Records().MainList().RecNo(), 0);
    Click(main(), "NextButton");
    Click(main(), "NextButton");
    EXPECT_EQ(context_->Records().MainList().RecNo(), 2);
    Click(main(), "NextButton");  // past the last: from the top again
    EXPECT_EQ(context_->Records().MainList().RecNo(), 0);
    EXPECT_TRUE(boxes_.shown.empty());
    Type(main(), "Edit1", "上海");
    Click(main(), "BitBtn10");
    EXPECT_EQ(boxes_.LastText(), "没有找到“上海”");
    EXPECT_EQ(context_->Records().MainList().RecNo(), 0);
}

}  // namespace
}  // namespace sitora::ui
