/*
 * Paints a push-button look-alike and opens one contacts dialog from it, on a left click released
 * inside or on the space bar. The constructor makes the dialog object; the first OpenContacts
 * gives it its place, initialises it and loads the book, and later calls show it again as it
 * stands. Methods that reach the dialog enter a CContactsScope first, while the two Fire methods
 * hold a CHostScope around their signal. The dialog sits in a QPointer, which turns null if the
 * dialog is destroyed elsewhere, hence the null checks. Mouse handlers change the pressed and
 * hover flags and ask for a repaint, and paintEvent turns those flags into the look.
 */
#include "VarnelContactsCtrl.h"

#include "ContactsModule.h"
#include "DialogRunner.h"
#include "PropPageMemberInfo.h"
#include "UikitModule.h"
#include "XLVSdk.h"

#include <QDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWindow>

using contacts::CContactsScope;
using contacts::CHostScope;

namespace {

// Moves the centred caption to the right, away from the icon, which covers x 3 to 18.
constexpr int kCaptionOffset = 10;
constexpr int kIconLeft = 3;
constexpr int kIconSize = 16;

}  // namespace

CVarnelContactsCtrl::CVarnelContactsCtrl(QWidget* parent) : QWidget(parent)
{
    contacts::InitModule();
    const CContactsScope scope;
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_pDialog = new contacts::CPropPageMemberInfo(this);
}

CVarnelContactsCtrl::~CVarnelContactsCtrl()
{
    const CContactsScope scope;
    // In child mode the dialog has been handed to the parent widget, so destroying the control
    // would not take it along. If it is already gone, the QPointer yields null and the delete does
    // nothing.
    delete m_pDialog.data();
}

QSize CVarnelContactsCtrl::sizeHint() const
{
    // Measured in the parent's font because paintEvent draws the caption in it. The width is the
    // text plus 51 (20 + 3 + 16 + 12), and the height is at least 26.
    const QFontMetrics fm(parentWidget() != nullptr ? parentWidget()->font() : font());
    return {fm.horizontalAdvance(QStringLiteral("Address Book")) + 2 * kCaptionOffset + kIconLeft + kIconSize + 12,
            std::max(fm.height(), kIconSize) + 10};
}

void CVarnelContactsCtrl::SetExpandOnSelection(bool bExpand)
{
    m_bExpandOnSelection = bExpand;
    // Set even when the new value equals the old one.
    m_bModified = true;
}

void CVarnelContactsCtrl::SetPLQCHILD(bool bChild)
{
    m_bPLQCHILD = bChild;
    m_bModified = true;
}

CXmlDocument* CVarnelContactsCtrl::GetSelectedContactDoc()
{
    const CContactsScope scope;
    return m_pDialog != nullptr ? m_pDialog->GetSelectedContactDoc() : nullptr;
}

void CVarnelContactsCtrl::CloseContacts()
{
    const CContactsScope scope;
    // The dialog object exists from construction on; m_bDialogCreated tells whether it was ever
    // opened and set up.
    if (m_pDialog != nullptr && m_bDialogCreated && m_pDialog->isVisible())
        m_pDialog->close();
}

void CVarnelContactsCtrl::CollapseContacts()
{
    const CContactsScope scope;
    if (m_pDialog != nullptr && m_bDialogCreated)
        m_pDialog->Collapse(true);
}

long CVarnelContactsCtrl::OpenContacts()
{
    const CContactsScope scope;
    if (m_pDialog == nullptr)
        return 0;
    // setParent hides a widget, so the choice of parent has to come before show() below.
    if (!m_bDialogCreated) {
        m_bDialogCreated = true;
        // Decided once: a window of its own, or a child of the host's window.
        if (m_bPLQCHILD && parentWidget() != nullptr)
            m_pDialog->setParent(parentWidget(), Qt::Widget);
        m_pDialog->EnsureInitialised();
        // Loaded on the first opening alone, so a dialog that was merely hidden comes back with
        // the rows it had.
        m_pDialog->LoadContactsFile(contacts::ContactsFilePath());
    }
    if (m_pDialog->isWindow()) {
        // Owned by the window that opens it: it stays over that window and
        // takes input while that window runs modally. Only the window is
        // owned, so the dialog keeps its own enabled state.
        m_pDialog->winId();
        // The winId() call above forces a native window, without which windowHandle() could be
        // null. The owner is set at each opening, and left alone if the control's window has no
        // native handle yet.
        if (QWindow* owner = window()->windowHandle())
            m_pDialog->windowHandle()->setTransientParent(owner);
    }
    m_pDialog->show();
    m_pDialog->raise();
    m_pDialog->activateWindow();
    m_pDialog->setFocus(Qt::OtherFocusReason);
    // Applies at every opening, not just the first; with the property on, the layout is left as it
    // was.
    if (!m_bExpandOnSelection)
        m_pDialog->Collapse(true);
    return 0;
}

void CVarnelContactsCtrl::AboutBox()
{
    const CContactsScope scope;
    QDialog about(this);
    SetDlgCtrlID(&about, 1);
    about.setWindowTitle(QStringLiteral("About VarnelContacts Control"));
    auto* layout = new QGridLayout(&about);
    auto* icon = new QLabel(&about);
    icon->setPixmap(LoadIconResource(1).pixmap(32, 32));
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(new QLabel(QStringLiteral("VarnelContacts Control, Version 1.0"), &about), 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("The address book of project members for the Varnel suite."), &about),
                      1, 1);
    auto* ok = new QPushButton(QStringLiteral("OK"), &about);
    SetDlgCtrlID(ok, 1);
    ok->setDefault(true);
    layout->addWidget(ok, 0, 2);
    connect(ok, &QAbstractButton::clicked, &about, &QDialog::accept);
    RunDialog(about);
}

void CVarnelContactsCtrl::FireContactSelected()
{
    // Directly connected slots run inside the emit, so they run within this scope; a handler that
    // calls back into the control enters a CContactsScope nested in it.
    const CHostScope host;
    emit OnContactSelected();
}

void CVarnelContactsCtrl::FireContactsClosed()
{
    const CHostScope host;
    emit OnContactsClosed();
}

void CVarnelContactsCtrl::paintEvent(QPaintEvent*)
{
    // Drawn into a picture first and copied at once, so the button never flickers.
    QPixmap canvas(size() * devicePixelRatioF());
    canvas.setDevicePixelRatio(devicePixelRatioF());
    // WA_OpaquePaintEvent stops Qt from clearing the background, so every pixel has to be painted
    // here.
    canvas.fill(palette().color(backgroundRole()));
    {
        // The inner block ends this painter before the picture is copied to the widget.
        QPainter p(&canvas);
        QStyleOptionButton face;
        face.initFrom(this);
        face.state |= (m_bPressed != 0 && m_bHover != 0) ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawControl(QStyle::CE_PushButtonBevel, &face, &p, this);

        QRect client = rect();
        if (m_bPressed != 0 && m_bHover != 0)
            client.translate(1, 1);
        if (parentWidget() != nullptr)
            p.setFont(parentWidget()->font());
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.drawText(client.translated(kCaptionOffset, 0), Qt::AlignCenter | Qt::TextSingleLine,
                   QStringLiteral("Address Book"));
        const QIcon icon = LoadIconResource(215);
        if (!icon.isNull())
            icon.paint(&p, QRect(client.left() + kIconLeft, client.top() + (client.height() - kIconSize) / 2, kIconSize,
                                 kIconSize));
    }
    QPainter target(this);
    target.drawPixmap(0, 0, canvas);
}

void CVarnelContactsCtrl::mouseMoveEvent(QMouseEvent* event)
{
    // m_bPressed stays set while the pointer is dragged outside, so coming back in sinks the
    // button again.
    m_bHover = rect().contains(event->position().toPoint()) ? 1 : 0;
    update();
    QWidget::mouseMoveEvent(event);
}

void CVarnelContactsCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_bPressed = 1;
        m_bHover = 1;
        update();
    }
    QWidget::mousePressEvent(event);
}

void CVarnelContactsCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Worked out before m_bPressed is cleared; a release counts as a click only if the press began
    // on this control.
    const bool click = m_bPressed != 0 && rect().contains(event->position().toPoint());
    m_bPressed = 0;
    update();
    QWidget::mouseReleaseEvent(event);
    if (click)
        OpenContacts();
}

void CVarnelContactsCtrl::keyReleaseEvent(QKeyEvent* event)
{
    // A button is pressed with the space bar as well.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        // Auto-repeat releases are filtered out above, so holding the key down opens the dialog
        // once, on the real release.
        OpenContacts();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void CVarnelContactsCtrl::leaveEvent(QEvent* event)
{
    m_bHover = 0;
    update();
    QWidget::leaveEvent(event);
}
