#pragma once
// What every dialog, sheet and page of the library shares: the layout in dialog
// units of the window's font, the data exchange between members and controls
// (UpdateData / DoDataExchange), and OnInitDialog, run once when the window is
// first shown. The Parts' "the window exists" is IsWindowCreated(): true from
// the start of OnInitDialog on.

#include <QRect>
#include <QString>

class QWidget;

// One run of a data exchange: the direction, the window whose controls take
// part, and the control last prepared, which gets the focus when a check fails.
class CDataExchange {
public:
    CDataExchange(QWidget* pDlgWnd, bool bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    // The control with the id among the window's direct children (nullptr when
    // none), remembered for Fail.
    QWidget* PrepareCtrl(int nID);
    // Ends the exchange as failed: the last prepared control gets the focus and
    // UpdateData answers false.
    [[noreturn]] void Fail();

    bool m_bSaveAndValidate;
    QWidget* m_pDlgWnd;
    QWidget* m_pLastControl = nullptr;
};

// The exception that Fail throws and UpdateData catches.
struct CDataExchangeFailure {};

// Text of an edit (line or multi-line), a label or a combo's shown text.
void DDX_Text(CDataExchange* pDX, int nID, QString& value);
// When saving: refuses a value longer than nChars characters with the
// framework's message, keeping the focus in the field.
void DDV_MaxChars(CDataExchange* pDX, const QString& value, int nChars);
// A check box or radio button: 0 unchecked, 1 checked.
void DDX_Check(CDataExchange* pDX, int nID, int& value);
// A combo's text. Loading selects the first item that begins with the value
// (without regard to case); an empty value clears the selection.
void DDX_CBString(CDataExchange* pDX, int nID, QString& value);

class CDialogCore {
public:
    explicit CDialogCore(QWidget* pWnd);
    virtual ~CDialogCore();
    CDialogCore(const CDialogCore&) = delete;
    CDialogCore& operator=(const CDialogCore&) = delete;

    // Runs once, when the window is first shown (a page: when first
    // activated). The base moves the members into the controls.
    virtual bool OnInitDialog();
    // Moves members and controls in the direction of the record.
    virtual void DoDataExchange(CDataExchange* pDX);
    // DoDataExchange in one direction; false when a check failed.
    bool UpdateData(bool bSaveAndValidate = true);

    bool IsWindowCreated() const { return m_bWindowCreated; }
    // Runs OnInitDialog now unless it ran: first that of the nearest enclosing
    // dialog, sheet or page in the same window, so that an owner is set up
    // before what it holds.
    void EnsureInitialised();

    // Dialog units of the window's font to pixels (a dialog template's layout).
    QRect MapDialogRect(int x, int y, int cx, int cy) const;
    QRect MapDialogRect(const QRect& rect) const { return MapDialogRect(rect.x(), rect.y(), rect.width(), rect.height()); }

    // The direct child with that control id.
    QWidget* GetDlgItem(int nID) const;
    QWidget* GetWindow() const { return m_pWnd; }

protected:
    // Called after OnInitDialog by EnsureInitialised (the sheet activates its
    // first page here).
    virtual void AfterInitDialog() {}

private:
    QWidget* m_pWnd;
    bool m_bWindowCreated = false;
};
