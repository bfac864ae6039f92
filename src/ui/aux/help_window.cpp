#include "ui/aux/help_window.h"

#include <QLabel>
#include <QPushButton>

#include "ui/toolkit/messages.h"
#include "ui/toolkit/widgets.h"

namespace sitora::ui {

TForm7::TForm7(AppContext&) {
    setObjectName("Form7");
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetUpWindow(this, "在线帮助", 275, 159 + 196);
    QLabel* text = MakeLabel(this, "Label1",
                             "软件作者：" + kAuthorName + "\n作者邮箱：" + kMakerEmail + "\n软件网站：" + kMakerWebAddress,
                             QRect(12, 12, 255, 86));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QLabel* keys = MakeLabel(this, "KeysLabel",
                             "快捷键（主界面）：\n"
                             "F5　刷新列表　　Ctrl+N　添加网站\n"
                             "Ctrl+F　查询　　F3　查找下一个\n"
                             "Enter　修改记录　Delete　删除记录\n"
                             "Ctrl+I　导入数据\n"
                             "Shift+F10 或菜单键　表格的菜单\n"
                             "Tab / Shift+Tab　到下一个/上一个控件\n"
                             "方向键　在表格中移动；单击标题排序",
                             QRect(12, 100, 255, 190));
    keys->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* exit = MakeButton(this, "BitBtn1", "退 出", QRect(94, 112 + 196, 86, 30));
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
}

void TForm7::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) CentreOnScreen(this);
}

}  // namespace sitora::ui
