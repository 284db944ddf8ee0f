// The yardstick of the start-up benchmark: the least a Qt Widgets program does
// to show a window like ours (a splitter and two trees), closed as soon as it
// was shown, as varnel is under VARNEL_QUIT_WHEN_SHOWN.
#include <QApplication>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QSplitter splitter;
    auto* pLeft = new QTreeWidget(&splitter);
    auto* pRight = new QTreeWidget(&splitter);
    pLeft->setHeaderHidden(true);
    pRight->setHeaderHidden(true);
    new QTreeWidgetItem(pLeft, QStringList{QStringLiteral("Work Area")});
    new QTreeWidgetItem(pRight, QStringList{QStringLiteral("Submitted Area")});
    splitter.resize(800, 600);
    splitter.show();
    splitter.repaint();
    QTimer::singleShot(0, &splitter, &QWidget::close);
    return QApplication::exec();
}
