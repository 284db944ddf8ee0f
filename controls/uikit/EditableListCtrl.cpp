#include "EditableListCtrl.h"

#include "UikitModule.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <QTimer>

// Makes the in-place editors and stores what they hold.
class CInPlaceDelegate final : public QStyledItemDelegate {
public:
    explicit CInPlaceDelegate(CEditableListCtrl* list) : QStyledItemDelegate(list), m_pList(list) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        QWidget* editor = nullptr;
        if (m_pList->m_bComboNext) {
            auto* combo = new CInPlaceCombo(m_pList, index.row(), index.column(), m_pList->m_choices,
                                            m_pList->m_choiceData, parent);
            auto* self = const_cast<CInPlaceDelegate*>(this);
            connect(combo, &CInPlaceCombo::EditingDone, self, [self, combo] {
                emit self->commitData(combo);
                emit self->closeEditor(combo, QAbstractItemDelegate::NoHint);
            });
            editor = combo;
        } else {
            editor = new CInPlaceEdit(m_pList, index.row(), index.column(), index.data().toString(), parent);
        }
        m_pList->m_pEditor = editor;
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QString text = index.data().toString();
        if (auto* combo = qobject_cast<CInPlaceCombo*>(editor)) {
            // The choice that begins with the cell's text, when there is one.
            combo->setCurrentIndex(-1);
            if (!text.isEmpty()) {
                for (int i = 0; i < combo->count(); ++i) {
                    if (combo->itemText(i).startsWith(text, Qt::CaseInsensitive)) {
                        combo->setCurrentIndex(i);
                        break;
                    }
                }
            }
            return;
        }
        if (auto* edit = qobject_cast<CInPlaceEdit*>(editor)) {
            // Set once; later refreshes of the view keep what is typed.
            if (edit->property("uikitLoaded").toBool())
                return;
            edit->setProperty("uikitLoaded", true);
            edit->setText(text);
            edit->setCursorPosition(0);
            edit->deselect();
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<CInPlaceCombo*>(editor)) {
            // Only a choice the user made; closing the drop-down or Esc keeps the cell.
            const int chosen = combo->GetChosen();
            if (combo->IsEscaped() || chosen < 0)
                return;
            // The cell takes the chosen entry's data, or none: the data of the
            // entry it held before belongs to that entry's text.
            model->setData(index, combo->itemText(chosen));
            model->setData(index, combo->itemData(chosen), Qt::UserRole);
            return;
        }
        if (auto* edit = qobject_cast<CInPlaceEdit*>(editor))
            model->setData(index, edit->text());
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        QRect r = option.rect;
        const int clientRight = m_pList->viewport()->width();
        if (r.x() + r.width() > clientRight)
            r.setWidth(std::max(0, clientRight - r.x()));
        // Keep a widened edit as wide as it grew.
        if (qobject_cast<CInPlaceEdit*>(editor) != nullptr && editor->width() > r.width())
            r.setWidth(std::min(editor->width(), clientRight - r.x()));
        editor->setGeometry(r);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Tab belongs to the dialog: the focus moves on and the editing ends
        // with the focus, instead of moving to the next cell.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
                return false;
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    CEditableListCtrl* m_pList;
};

CInPlaceEdit::CInPlaceEdit(CEditableListCtrl* pList, int nRow, int nColumn, const QString& initial, QWidget* parent)
    : QLineEdit(parent), m_pList(pList), m_nRow(nRow), m_nColumn(nColumn), m_strInitText(initial)
{
    SetDlgCtrlID(this, 4660);
    setFont(pList->font());
    setFrame(true);
    const int format = pList->GetColumnFormat(nColumn);
    setAlignment((format & 3) == LVCFMT_RIGHT    ? Qt::AlignRight
                 : (format & 3) == LVCFMT_CENTER ? Qt::AlignHCenter
                                                 : Qt::AlignLeft);
    connect(this, &QLineEdit::textEdited, this, &CInPlaceEdit::OnTextChanged);
}

void CInPlaceEdit::OnTextChanged(const QString& text)
{
    const int wanted = QFontMetrics(font()).horizontalAdvance(text) + 5;
    if (wanted <= width())
        return;
    const int clientRight = m_pList->viewport()->width();
    resize(std::min(wanted, std::max(width(), clientRight - x())), height());
}

CInPlaceCombo::CInPlaceCombo(CEditableListCtrl* pList, int nRow, int nColumn, const QStringList& choices,
                             const QVariantList& data, QWidget* parent)
    : QComboBox(parent), m_pList(pList), m_nRow(nRow), m_nColumn(nColumn)
{
    SetDlgCtrlID(this, 4661);
    setFont(pList->font());
    setEditable(false);
    for (int i = 0; i < choices.size(); ++i)
        addItem(choices[i], i < data.size() ? data[i] : QVariant());
    view()->installEventFilter(this);
    connect(this, qOverload<int>(&QComboBox::activated), this, &CInPlaceCombo::OnActivated);
    // The drop-down opens as soon as the combo stands over the cell.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            showPopup();
    });
}

void CInPlaceCombo::hidePopup()
{
    QComboBox::hidePopup();
    // A choice, when there is one, arrives right after this; the editing ends
    // then. Without one it ends once the close-up is over.
    QTimer::singleShot(0, this, &CInPlaceCombo::Finish);
}

void CInPlaceCombo::OnActivated(int nIndex)
{
    if (m_bDone || m_bESC || nIndex < 0)
        return;
    m_nChosen = nIndex;
    Finish();
}

void CInPlaceCombo::Finish()
{
    if (m_bDone)
        return;
    m_bDone = true;
    emit EditingDone();
}

bool CInPlaceCombo::eventFilter(QObject* watched, QEvent* event)
{
    // Esc in the open drop-down leaves the cell as it was. The drop-down
    // closes on the key's shortcut check, before the key itself arrives.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        m_bESC = true;
    return QComboBox::eventFilter(watched, event);
}

CEditableListCtrl::CEditableListCtrl(QWidget* parent) : CListCtrl(parent)
{
    setItemDelegate(new CInPlaceDelegate(this));
    connect(this, &QTreeWidget::itemClicked, this, &CEditableListCtrl::OnItemClicked);
}

int CEditableListCtrl::InsertItem(int nItem, const QString& text)
{
    return CListCtrl::InsertItem(nItem, text);
}

void CEditableListCtrl::PrepareItem(QTreeWidgetItem* item) const
{
    CListCtrl::PrepareItem(item);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
}

void CEditableListCtrl::OnItemClicked(QTreeWidgetItem* item, int column)
{
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    const int row = indexOfTopLevelItem(item);
    if (m_pColumnKind != nullptr && m_pColumnKind(column) == 1)
        ShowInPlaceCombo(row, column);
    else
        EditSubLabel(row, column);
}

QWidget* CEditableListCtrl::OpenEditor(int nRow, int nColumn, bool bCombo)
{
    QTreeWidgetItem* item = Item(nRow);
    if (item == nullptr || nColumn < 0 || nColumn >= columnCount())
        return nullptr;
    scrollToItem(item);
    m_bComboNext = bCombo;
    m_pEditor = nullptr;
    editItem(item, nColumn);
    m_bComboNext = false;
    QWidget* editor = m_pEditor;
    if (editor != nullptr)
        editor->setFocus(Qt::OtherFocusReason);
    // The view selects an edit's text; the caret goes to the start instead.
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->deselect();
        edit->setCursorPosition(0);
    }
    return editor;
}

QLineEdit* CEditableListCtrl::EditSubLabel(int nRow, int nColumn)
{
    return qobject_cast<QLineEdit*>(OpenEditor(nRow, nColumn, false));
}

QComboBox* CEditableListCtrl::ShowInPlaceCombo(int nRow, int nColumn)
{
    return qobject_cast<QComboBox*>(OpenEditor(nRow, nColumn, true));
}

void CEditableListCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        const int row = GetSelectionMark();
        if (row >= 0)
            DeleteItem(row);
        return;
    }
    CListCtrl::keyPressEvent(event);
}
