#pragma once
// CDropListCombo: the road-name field of the address pages, a drop-down list
// combo whose list is a window of its own, CComboDropList, showing the items of
// a list source (CListSearch) without copying them. The combo holds exactly one
// item, the current selection, whose data is its index in the source.
//
// The list is normally a pop-up (which holds the mouse while open); in child
// mode it is a permanent list inside the page, directly below the combo. It
// scrolls with its own scroll bar, follows the mouse, searches as the user
// types, scrolls by itself while the mouse is dragged outside it, slides open,
// and a pop-up list can be resized from its right corners.

#include "ListSearch.h"

#include <QComboBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <string>

class CDropListCombo;
class QScrollBar;

class CComboDropList : public QWidget {
    Q_OBJECT
public:
    CComboDropList();
    ~CComboDropList() override;

    // Makes the window for the combo; a child-mode list opens at once.
    virtual bool Create(CDropListCombo* pCombo);
    bool IsCreated() const { return m_pCombo != nullptr; }

    // Set before the list is made.
    void SetChildMode(bool on) { m_bChildMode = on; }
    bool IsChildMode() const { return m_bChildMode; }
    void SetVisibleRows(int rows) { m_nVisibleRows = rows; }
    int GetVisibleRows() const { return m_nVisibleRows; }
    // The time after which typed text is forgotten (4000 ms).
    void SetSearchTimeout(int ms) { m_nSearchTimeout = ms; }

    // Opens the list below the combo (above, or on the roomier side, when the
    // screen ends); a child-mode list that is showing stays as it is.
    void Drop();
    // Closes the list; a child-mode list only loses its highlight.
    void Close();
    bool IsDropped() const;

    // Keys and characters the combo passes on. A key from the keyboard moves
    // the selection with the highlight; the list's own scrolling does not.
    void OnKeyDown(int key, bool bFromKeyboard);
    void OnChar(char32_t ch);

    int GetCurrentIndex() const { return m_nCurrent; }
    int GetTopIndex() const;
    int GetItemHeight() const { return m_nItemHeight; }
    int GetBorder() const { return m_nBorder; }
    bool OpensDownward() const { return m_bDownward; }
    bool IsResizable() const { return m_bResizable; }
    std::string GetTypedText() const { return m_typed; }
    // The period of the running auto-scroll timer, -1 when none.
    int GetAutoScrollInterval() const { return m_autoScroll.isActive() ? m_autoScroll.interval() : -1; }
    QScrollBar* GetScrollBar() const { return m_pScrollBar; }
    // The row under a point of the list, counted from the first row.
    int RowAt(const QPoint& point) const;
    // The rectangle of a visible row in the list's coordinates.
    QRect RowRect(int nIndex) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CListSearch* Source() const;
    int Count() const;
    QRect ClientRect() const;
    QRect ComboScreenRect() const;
    void PlaceWindow(QRect rect);
    void MakeCurrentVisible();
    void AutoScroll();
    void OnAutoScrollTimer();
    void OnSearchTimer();
    int GripAt(const QPoint& point) const;  // 0 none, 1 bottom-right, 2 top-right
    void ResetState();

    CDropListCombo* m_pCombo = nullptr;
    bool m_bChildMode = false;
    bool m_bResizable = true;
    int m_nVisibleRows = 10;
    int m_nItemHeight = 0;
    int m_nCurrent = -1;
    QPoint m_ptPress{-1, -1};
    QPoint m_ptDrag{-1, -1};
    bool m_bSizing = false;
    bool m_bGripBottom = true;
    bool m_bDownward = true;
    bool m_bAnimating = false;
    bool m_bClosing = false;
    int m_nBorder = 1;
    std::string m_typed;
    int m_nSearchTimeout = 4000;
    QTimer m_autoScroll;  // the auto-scroll's timer
    QTimer m_search;      // the end of type-ahead
    QScrollBar* m_pScrollBar = nullptr;
};

class CDropListCombo : public QComboBox {
    Q_OBJECT
public:
    explicit CDropListCombo(QWidget* parent = nullptr);
    ~CDropListCombo() override;

    // The source the list shows (not owned); nullptr until the page sets it.
    void SetListSource(CListSearch* pSource) { m_pSource = pSource; }
    CListSearch* GetListSource() const { return m_pSource; }
    // The list opens whenever the combo gets the focus.
    void SetDropOnFocus(bool on) { m_bDropOnFocus = on; }
    CComboDropList& GetDropList() { return *m_pList; }

    // Passed on to the source. Without one: -1 for the operations that answer
    // an index, 0 for the counts.
    virtual int AddString(const char* text);
    virtual int DeleteString(int nIndex);
    virtual int InsertString(int nIndex, const char* text);
    virtual int GetCount() const;
    virtual int FindString(int nStart, const char* text) const;
    virtual int FindStringExact(int nStart, const char* text) const;
    // The source index of the selection, -1 when there is none.
    virtual int GetCurSel() const;
    // Shows the source's item as the selection; -1 (and no selection) for an
    // index outside the source; else the previous selection.
    virtual int SetCurSel(int nIndex);
    // FindString, then SetCurSel with what it found; the index found or -1.
    virtual int SelectString(int nStart, const char* text);
    // Loading a stored name: selects the item of exactly that name, without
    // regard to case (FindStringExactNoCase); a name the source lacks leaves
    // no selection, neither the previous one nor an item that merely begins
    // with it. The index selected or -1.
    int SelectStringExact(int nStart, const char* text);

    // The native drop-down never opens: these open and close the list.
    void showPopup() override;
    void hidePopup() override;

    // The key handling of the combo (also for keys that reach the open list).
    void HandleKey(QKeyEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void EnsureList();

    QPointer<CComboDropList> m_pList;
    CListSearch* m_pSource = nullptr;
    bool m_bDropOnFocus = false;
};
