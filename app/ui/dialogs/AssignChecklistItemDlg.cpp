/*
 * Shows a checklist model as a four-column grid and passes the user's choices back to it; the
 * texts, shading and ticks are read from the model again after a change. RunAssignChecklistItemDlg
 * sets the folder and the strict flag, calls OnInitDialog to start the model and fill the grid,
 * and only then runs the dialog. A drop-down or button cell ends in a refresh of its own row,
 * while another checklist rebuilds the whole grid. On OK the model decides whether the dialog may
 * close, and the caller then takes the checklist from it.
 */
#include "AssignChecklistItemDlg.h"

#include "AssignFilesDlg.h"
#include "ChecklistAssignModel.h"
#include "ChecklistGridCells.h"
#include "ColorStatic.h"
#include "DialogRunner.h"
#include "Dialogs.h"
#include "Prompter.h"
#include "WaitDlg.h"
#include "workarea/ProjectFolder.h"

#include <algorithm>

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {

// The dialog's template, in dialog units.
constexpr QRect kDialog(0, 0, 461, 233);
constexpr QRect kFolderLabel(7, 9, 40, 8);
constexpr QRect kFolderText(52, 9, 402, 8);
constexpr QRect kChecklistLabel(7, 24, 40, 8);
constexpr QRect kChecklist(52, 22, 220, 100);
constexpr QRect kGrid(7, 40, 447, 152);
constexpr QRect kWarning(7, 197, 330, 29);
constexpr QRect kReset(342, 212, 34, 14);
constexpr QRect kOK(381, 212, 34, 14);
constexpr QRect kCancel(420, 212, 34, 14);

constexpr char kWarningText[] =
    "Warning:\nThe field shaded in yellow indicates a mandatory requirement to attach one or more file(s) listed in "
    "the \"File Name\" column next to it";

QRect Units(const QWidget& dialog, const QRect& r)
{
    // Scaled by the dialog's own font, so the whole layout grows with the font size.
    return DialogUnitsToPixels(dialog.font(), r.x(), r.y(), r.width(), r.height());
}

QColor FromColorRef(COLORREF color)
{
    // The lowest byte of a COLORREF is red: 0x00FF8000 becomes red 0, green 128, blue 255.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QTableWidgetItem* NewCell(const QString& text, int nClass = GRID_CELL_PLAIN)
{
    auto* pItem = new QTableWidgetItem(text);
    // Leaves out ItemIsEditable, so a cell is read-only unless the caller adds that flag, as
    // FillGrid does for drop-down cells.
    pItem->setFlags(Qt::ItemIsEnabled);
    pItem->setData(GridCellClassRole, nClass);
    return pItem;
}

} // namespace

// Builds the widgets and their connections only; the grid has no rows until OnInitDialog. m_model
// refers to the object owned by m_pModel, so m_pModel must stay declared before it in the class:
// members are initialised in the order of their declaration.
CAssignChecklistItemDlg::CAssignChecklistItemDlg(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      m_pModel(std::make_unique<CChecklistAssignModel>()),
      m_model(*m_pModel)
{
    setObjectName(QStringLiteral("274"));
    setWindowTitle(QStringLiteral("Assign Checklist Item"));

    auto* pFolderLabel = new QLabel(QStringLiteral("Folder"), this);
    pFolderLabel->setGeometry(Units(*this, kFolderLabel));
    m_pFolderText = new QLabel(this);
    m_pFolderText->setObjectName(QStringLiteral("1285"));
    // Plain text keeps a folder name with characters such as < or & from being read as markup.
    m_pFolderText->setTextFormat(Qt::PlainText);
    m_pFolderText->setGeometry(Units(*this, kFolderText));

    auto* pChecklistLabel = new QLabel(QStringLiteral("Check List"), this);
    pChecklistLabel->setGeometry(Units(*this, kChecklistLabel));
    m_pChecklist = new QComboBox(this);
    m_pChecklist->setObjectName(QStringLiteral("1210"));
    QRect combo = Units(*this, kChecklist);
    // Only the position and width of the template's rectangle are used; the height of 100 units
    // gives way to the combo box's own size hint.
    combo.setHeight(m_pChecklist->sizeHint().height());
    m_pChecklist->setGeometry(combo);

    m_pGrid = new CChecklistGrid(m_model, this);
    m_pGrid->setObjectName(QStringLiteral("1282"));
    m_pGrid->setGeometry(Units(*this, kGrid));
    m_pGrid->setSelectionMode(QAbstractItemView::NoSelection);
    // These triggers take effect only on cells that carry ItemIsEditable, which are the drop-down
    // ones.
    m_pGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    m_pGrid->setWordWrap(false);
    m_pGrid->setTextElideMode(Qt::ElideRight);
    m_pGrid->verticalHeader()->hide();
    m_pGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_pGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_pGrid->horizontalHeader()->setSectionsClickable(false);
    m_pGrid->horizontalHeader()->setHighlightSections(false);
    m_pGrid->setColumnCount(4);
    m_pGrid->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("Item"), QStringLiteral("File Name "), QStringLiteral("Assigned Files")});
    m_pGrid->horizontalHeader()->setStretchLastSection(true);
    // A click on a drop-down cell opens it.
    connect(m_pGrid, &QTableWidget::cellClicked, this, [this](int nRow, int nColumn) {
        // The stored class tells a drop-down from the other cells, and a click while an editor is
        // already open does not start a second one.
        QTableWidgetItem* pItem = m_pGrid->item(nRow, nColumn);
        if (pItem != nullptr && pItem->data(GridCellClassRole).toInt() == GRID_CELL_COMBO &&
            m_pGrid->ComboCells()->OpenEditor() == nullptr)
            m_pGrid->editItem(pItem);
    });
    connect(m_pGrid->ButtonCells(), &CMyGridCellButton::AssignFiles, this, &CAssignChecklistItemDlg::OnAssignFiles);
    connect(m_pGrid->ComboCells(), &CMyGridCellCombo::Chosen, this, &CAssignChecklistItemDlg::RefreshComboRow);

    m_pWarning = new CColorStatic(this);
    m_pWarning->setObjectName(QStringLiteral("1308"));
    m_pWarning->setText(QString::fromLatin1(kWarningText));
    m_pWarning->setWordWrap(true);
    m_pWarning->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pWarning->setGeometry(Units(*this, kWarning));

    auto* pReset = new QPushButton(QStringLiteral("Reset"), this);
    pReset->setObjectName(QStringLiteral("1000"));
    // Otherwise this button would become the default one when it has the focus, and Enter would
    // press it instead of OK.
    pReset->setAutoDefault(false);
    pReset->setGeometry(Units(*this, kReset));
    auto* pOK = new QPushButton(QStringLiteral("OK"), this);
    pOK->setObjectName(QStringLiteral("1"));
    pOK->setDefault(true);
    pOK->setGeometry(Units(*this, kOK));
    auto* pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    pCancel->setObjectName(QStringLiteral("2"));
    pCancel->setAutoDefault(false);
    pCancel->setGeometry(Units(*this, kCancel));
    setFixedSize(Units(*this, kDialog).size());

    connect(pReset, &QPushButton::clicked, this, &CAssignChecklistItemDlg::OnReset);
    connect(pOK, &QPushButton::clicked, this, &CAssignChecklistItemDlg::OnOK);
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);
    // activated is sent for a choice by the user, not for setCurrentIndex, so filling the combo
    // box or putting its index back does not call the slot again.
    connect(m_pChecklist, &QComboBox::activated, this, &CAssignChecklistItemDlg::OnCloseupChecklist);
    MakeTickImages();
}

// Left to itself, the grid would be deleted as a child by the QWidget base destructor, which runs
// after the members, m_pModel among them, are gone.
CAssignChecklistItemDlg::~CAssignChecklistItemDlg()
{
    // The grid's cells reach the model (a drop-down still open commits as it
    // closes): the grid goes before the model does.
    delete m_pGrid;
}

QIcon CAssignChecklistItemDlg::TickImage(int nImage) const
{
    // Any index other than 1 gives the blank picture.
    return m_ticks[nImage == 1 ? 1 : 0];
}

void CAssignChecklistItemDlg::MakeTickImages()
{
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    m_ticks[0] = QIcon(blank);
    QPixmap tick(16, 16);
    tick.fill(Qt::transparent);
    {
        // The painter lives only in this block, so painting on the pixmap has ended before the
        // icon is made from it.
        QPainter painter(&tick);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.moveTo(2.5, 8.5);
        path.lineTo(6.5, 12.5);
        path.lineTo(13.5, 3.5);
        painter.setPen(QPen(QColor(220, 0, 0), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    }
    m_ticks[1] = QIcon(tick);
}

bool CAssignChecklistItemDlg::OnInitDialog()
{
    // The model needs both values before Start. When Start refuses, nothing has been filled yet
    // and the caller must not run the dialog.
    m_model.m_pFolder = m_pFolder;
    m_model.m_bStrict = m_bStrict;
    if (!m_model.Start())
        return false;
    m_pFolderText->setText(QString::fromStdString(m_model.GetFolderText()));
    m_pChecklist->clear();
    for (const auto& choice : m_model.GetChoices())
        m_pChecklist->addItem(QString::fromStdString(choice.strText), choice.nChecklistId);
    m_pChecklist->setCurrentIndex(m_model.GetChoiceIndex());

    const int w = m_pGrid->width();
    // A grid 600 pixels wide gets columns of 20, 270 and 150; the stretched last column takes the
    // rest, about 160.
    m_pGrid->setColumnWidth(0, w / 30);
    m_pGrid->setColumnWidth(1, 9 * w / 20);
    m_pGrid->setColumnWidth(2, 5 * w / 20);
    FillGrid();
    m_pWarning->SetTextColor(QColor(255, 0, 0));
    return true;
}

int CAssignChecklistItemDlg::LinesHeight(int nLines) const
{
    // Three lines at a spacing of 16 give 54 pixels, and no lines give 6. Callers therefore take
    // the larger of this and the default row height.
    return nLines * m_pGrid->fontMetrics().lineSpacing() + 6;
}

void CAssignChecklistItemDlg::FillGrid()
{
    // Spans belong to the heading rows of the checklist shown before, so they go together with its
    // rows.
    m_pGrid->clearSpans();
    m_pGrid->setRowCount(0);
    const int nLines = m_model.GetItemLines();
    // The line count is one value for the whole model, so all rows start equally high;
    // RefreshButtonRow may then make its own row higher.
    const int nRowHeight = std::max(m_pGrid->verticalHeader()->defaultSectionSize(), LinesHeight(nLines));
    const QColor label = FromColorRef(m_model.GetLabelColor());
    for (int nRow = 0; nRow < m_model.GetRowCount(); ++nRow) {
        m_pGrid->insertRow(nRow);
        m_pGrid->setRowHeight(nRow, nRowHeight);
        QTableWidgetItem* pTick = NewCell(QString());
        pTick->setBackground(m_pGrid->palette().button());
        m_pGrid->setItem(nRow, 0, pTick);
        const QString description = QString::fromStdString(m_model.GetDescription(nRow));
        if (m_model.IsHeading(nRow)) {
            // The heading covers columns 1 to 3 and gets no item in column 3. RefreshComboRow and
            // RefreshButtonRow return early on such a row because they find no cell there.
            m_pGrid->setSpan(nRow, 1, 1, 3);
            QTableWidgetItem* pHeading = NewCell(description);
            pHeading->setBackground(label);
            pHeading->setForeground(Qt::white);
            m_pGrid->setItem(nRow, 1, pHeading);
            if (nLines > 1)
                CMyGridCellMEdit::Create(*m_pGrid, nRow, 1, description, label, Qt::white);
            continue;
        }
        QTableWidgetItem* pDescription = NewCell(description);
        pDescription->setBackground(Qt::white);
        pDescription->setForeground(Qt::black);
        m_pGrid->setItem(nRow, 1, pDescription);
        if (nLines > 1)
            CMyGridCellMEdit::Create(*m_pGrid, nRow, 1, description, Qt::white, Qt::black);
        m_pGrid->setItem(nRow, 2, NewCell(QString::fromStdString(m_model.GetFileNames(nRow))));
        const bool bMultiple = m_model.IsMultiple(nRow);
        QTableWidgetItem* pAssigned = NewCell(QString(), bMultiple ? GRID_CELL_BUTTON : GRID_CELL_COMBO);
        pAssigned->setData(GridItemRowRole, nRow);
        // Without the editable flag editItem would open no drop-down. A button cell stays
        // read-only, as its files are chosen in a separate dialog.
        if (!bMultiple)
            pAssigned->setFlags(Qt::ItemIsEnabled | Qt::ItemIsEditable);
        m_pGrid->setItem(nRow, 3, pAssigned);
        // The cell must already be in the grid here, since both methods look it up by row to set
        // its text, shading and tick.
        if (bMultiple)
            RefreshButtonRow(nRow);
        else
            RefreshComboRow(nRow);
    }
    m_pGrid->viewport()->update();
}

void CAssignChecklistItemDlg::RefreshTick(int nRow)
{
    if (QTableWidgetItem* pTick = m_pGrid->item(nRow, 0))
        pTick->setIcon(TickImage(m_model.HasTick(nRow) ? 1 : 0));
}

// Reads the text, the yellow shading and the tick from the model, so the model has to hold the new
// choice before this is called.
void CAssignChecklistItemDlg::RefreshComboRow(int nRow)
{
    QTableWidgetItem* pCell = m_pGrid->item(nRow, 3);
    if (pCell == nullptr)
        return;
    pCell->setText(QString::fromStdString(m_model.GetAssignedText(nRow)));
    pCell->setBackground(m_model.IsShaded(nRow) ? QColor(255, 255, 0) : QColor(Qt::white));
    RefreshTick(nRow);
}

void CAssignChecklistItemDlg::RefreshButtonRow(int nRow)
{
    QTableWidgetItem* pCell = m_pGrid->item(nRow, 3);
    if (pCell == nullptr)
        return;
    const QString text = QString::fromStdString(m_model.GetAssignedText(nRow));
    pCell->setText(text);
    // The model separates file names by line breaks: "a\nb" has one break and counts as 2 lines,
    // while an empty text counts as 0.
    const int nTextLines = text.isEmpty() ? 0 : static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
    // The height is worked out afresh as the largest of the three, so the row also shrinks again
    // when files are taken away.
    m_pGrid->setRowHeight(nRow, std::max({m_pGrid->verticalHeader()->defaultSectionSize(),
                                          LinesHeight(m_model.GetItemLines()), LinesHeight(nTextLines)}));
    pCell->setBackground(m_model.IsShaded(nRow) ? QColor(255, 255, 0) : QColor(Qt::white));
    RefreshTick(nRow);
    m_pGrid->viewport()->update();
}

void CAssignChecklistItemDlg::OnAssignFiles(int nRow)
{
    // Rejects rows outside the model, headings and single-file items, since only an item that
    // takes several files has lists to edit.
    if (nRow < 0 || nRow >= m_model.GetRowCount() || m_model.IsHeading(nRow) || !m_model.IsMultiple(nRow))
        return;
    // The folder and both lists are put in before the inner dialog's OnInitDialog. Its assigned
    // list goes back to the model only after OK, so Cancel changes nothing.
    CAssignFilesDlg dlg(this);
    dlg.m_pAncestor = m_pFolder;
    m_model.GetAssignFilesLists(nRow, dlg.m_available, dlg.m_assigned);
    dlg.OnInitDialog();
    if (RunDialog(dlg) != QDialog::Accepted)
        return;
    m_model.SetAssignedFiles(nRow, dlg.m_assigned);
    RefreshButtonRow(nRow);
}

void CAssignChecklistItemDlg::OnCloseupChecklist(int nIndex)
{
    // activated is also sent when the current entry is picked again; returning here keeps the grid
    // and its assignments as they are.
    if (nIndex == m_model.GetChoiceIndex())
        return;
    // The model can refuse the change. The combo box then goes back to the model's index, so the
    // two stay in step.
    if (m_model.ChooseChecklist(nIndex))
        FillGrid();
    else
        m_pChecklist->setCurrentIndex(m_model.GetChoiceIndex());
}

void CAssignChecklistItemDlg::OnReset()
{
    // The rows stay in place after a reset, so only the assigned cells and ticks are drawn again,
    // without a call to FillGrid.
    m_model.Reset();
    for (int nRow = 0; nRow < m_model.GetRowCount(); ++nRow) {
        if (m_model.IsHeading(nRow))
            continue;
        if (m_model.IsMultiple(nRow))
            RefreshButtonRow(nRow);
        else
            RefreshComboRow(nRow);
    }
}

void CAssignChecklistItemDlg::OnOK()
{
    // A choice still open in a drop-down counts.
    m_pGrid->ComboCells()->EndEdit();
    // When the model refuses, the dialog simply stays open with the assignments made so far.
    if (m_model.CanClose())
        accept();
}

// ---- the core's entry -----------------------------------------------------------

int CQtWorkspaceDialogs::RunAssignChecklistItemDlg(CProjectFolder* pFolder, int nMode, CChecklist* pChecklist)
{
    if (pFolder == nullptr || pChecklist == nullptr)
        return IDCANCEL;
    CAssignChecklistItemDlg dlg;
    dlg.m_pFolder = pFolder;
    // The submission's preparation (mode 1) lets OK close only a complete checklist.
    dlg.m_bStrict = nMode == 1;
    // Must come after the folder and the strict flag are set, because OnInitDialog passes both to
    // the model.
    if (!dlg.OnInitDialog())
        return IDCANCEL;
    if (RunDialog(dlg) != QDialog::Accepted)
        return IDCANCEL;
    // The caller's checklist is touched only here, after OK; the returns above leave it unchanged.
    dlg.Model().TakeChecklist(*pChecklist);
    return IDOK;
}
