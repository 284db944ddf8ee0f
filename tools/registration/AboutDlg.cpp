/*
 * Builds the About box in the constructor: a picture, a version text and an OK button are placed
 * from dialog-unit rectangles, and pressing OK ends the dialog as accepted.
 */
#include "AboutDlg.h"

#include "UikitModule.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), CDialogCore(this)
{
    SetDlgCtrlID(this, 100);
    setWindowTitle(QStringLiteral("About Brevant"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    auto* icon = new QLabel(this);
    const QIcon picture = LoadIconResource(128);
    const QRect iconRect = MapDialogRect(11, 17, 20, 20);
    // Without a picture the label stays empty but keeps its place.
    if (!picture.isNull())
        icon->setPixmap(picture.pixmap(iconRect.size()));
    icon->setGeometry(iconRect);
    auto* version = new QLabel(QStringLiteral("Brevant Version 1.0"), this);
    version->setGeometry(MapDialogRect(40, 22, 119, 8));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetDlgCtrlID(ok, 1);
    ok->setGeometry(MapDialogRect(178, 7, 50, 14));
    // Enter presses this button too.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(MapDialogRect(0, 0, 235, 55).size());
}

CAboutDlg::~CAboutDlg() = default;
