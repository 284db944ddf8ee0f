#pragma once
// The outer splitter of the main window, drawn flat: 4-pixel bars in the
// button colour, no pane borders, an 8-pixel band at the top closed by an
// etched line (between the toolbars and the panes), a rubber band while a bar
// is dragged. Each column keeps an ideal and a minimum size; the layout gives
// every column its ideal size, the last the rest, and a column that would
// come below its minimum (the first excepted) is hidden, its room going to the
// column on its left.

#include <QSplitter>
#include <vector>

class CFlatSplitterWnd : public QSplitter {
    Q_OBJECT
public:
    static constexpr int kBarWidth = 4;
    static constexpr int kTopBand = 8;

    explicit CFlatSplitterWnd(Qt::Orientation orientation, QWidget* pParent = nullptr);

    // A column's (or row's) ideal and minimum size; applied by RecalcLayout.
    void SetColumnInfo(int nColumn, int nIdeal, int nMinimum);
    int GetIdealSize(int nColumn) const;
    // Lays the panes out again from the ideal sizes.
    void RecalcLayout();

    // The layout rule: the sizes of the columns in `nTotal` pixels, with a bar
    // of `nGap` pixels between two columns while there is room for it.
    static std::vector<int> LayOut(int nTotal, const std::vector<int>& ideals, const std::vector<int>& minimums,
                                   int nGap);

protected:
    QSplitterHandle* createHandle() override;
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    void EnsureColumns(int nCount);
    void OnSplitterMoved();

    std::vector<int> m_ideals;
    std::vector<int> m_minimums;
    bool m_bLayingOut = false;
};
