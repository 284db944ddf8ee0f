#include "FlatSplitterWnd.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

namespace {

// A bar of the flat splitter: filled with the button colour, nothing else.
class CFlatSplitterHandle : public QSplitterHandle {
public:
    CFlatSplitterHandle(Qt::Orientation orientation, QSplitter* pParent) : QSplitterHandle(orientation, pParent) {}

protected:
    void paintEvent(QPaintEvent* pEvent) override
    {
        QPainter painter(this);
        painter.fillRect(pEvent->rect(), palette().button());
    }
};

}  // namespace

CFlatSplitterWnd::CFlatSplitterWnd(Qt::Orientation orientation, QWidget* pParent) : QSplitter(orientation, pParent)
{
    setHandleWidth(kBarWidth);
    setFrameShape(QFrame::NoFrame);
    setContentsMargins(0, kTopBand, 0, 0);
    // The bar is dragged as a rubber band; the panes follow on release.
    setOpaqueResize(false);
    connect(this, &QSplitter::splitterMoved, this, &CFlatSplitterWnd::OnSplitterMoved);
}

QSplitterHandle* CFlatSplitterWnd::createHandle()
{
    return new CFlatSplitterHandle(orientation(), this);
}

void CFlatSplitterWnd::EnsureColumns(int nCount)
{
    if (static_cast<int>(m_ideals.size()) < nCount) {
        m_ideals.resize(static_cast<std::size_t>(nCount), 0);
        m_minimums.resize(static_cast<std::size_t>(nCount), 0);
    }
}

void CFlatSplitterWnd::SetColumnInfo(int nColumn, int nIdeal, int nMinimum)
{
    if (nColumn < 0)
        return;
    EnsureColumns(nColumn + 1);
    m_ideals[static_cast<std::size_t>(nColumn)] = nIdeal;
    m_minimums[static_cast<std::size_t>(nColumn)] = nMinimum;
}

int CFlatSplitterWnd::GetIdealSize(int nColumn) const
{
    return nColumn >= 0 && nColumn < static_cast<int>(m_ideals.size()) ? m_ideals[static_cast<std::size_t>(nColumn)]
                                                                        : 0;
}

std::vector<int> CFlatSplitterWnd::LayOut(int nTotal, const std::vector<int>& ideals, const std::vector<int>& minimums,
                                          int nGap)
{
    const std::size_t n = ideals.size();
    std::vector<int> sizes(n, 0);
    if (n == 0)
        return sizes;
    int nLeft = nTotal < 0 ? 0 : nTotal;
    // The bar left after the column before (none when there was no room).
    int nBarBefore = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int nMinimum = i < minimums.size() ? minimums[i] : 0;
        // An ideal size below the minimum is too small to see; the last takes the rest.
        int nWanted = i + 1 == n ? nLeft : (ideals[i] < nMinimum ? 0 : ideals[i]);
        if (nLeft == 0) {
            sizes[i] = 0;
            continue;
        }
        if (nLeft < nMinimum && i != 0) {
            // Below its minimum: hidden, its room and the bar before it go to
            // the column before it.
            sizes[i] = 0;
            sizes[i - 1] += nLeft + nBarBefore;
            nLeft = 0;
            continue;
        }
        if (nWanted == 0 && i != 0) {
            sizes[i] = 0;
        } else if (nLeft < nWanted) {
            sizes[i] = nLeft;
            nLeft = 0;
        } else {
            sizes[i] = nWanted;
            nLeft -= nWanted;
        }
        nBarBefore = 0;
        if (i + 1 != n) {
            if (nLeft > nGap) {
                nLeft -= nGap;
                nBarBefore = nGap;
            } else {
                sizes[i] += nLeft;
                nLeft = 0;
            }
        }
    }
    return sizes;
}

void CFlatSplitterWnd::RecalcLayout()
{
    const int nCount = count();
    if (nCount == 0)
        return;
    EnsureColumns(nCount);
    const QRect inside = contentsRect();
    const int nTotal = orientation() == Qt::Horizontal ? inside.width() : inside.height();
    const std::vector<int> ideals(m_ideals.begin(), m_ideals.begin() + nCount);
    const std::vector<int> minimums(m_minimums.begin(), m_minimums.begin() + nCount);
    std::vector<int> sizes = LayOut(nTotal, ideals, minimums, handleWidth());
    m_bLayingOut = true;
    QList<int> list;
    for (int i = 0; i < nCount; ++i) {
        // The first column is never hidden; the others may be.
        setCollapsible(i, i != 0);
        list << sizes[static_cast<std::size_t>(i)];
    }
    setSizes(list);
    m_bLayingOut = false;
    update();
}

void CFlatSplitterWnd::OnSplitterMoved()
{
    if (m_bLayingOut)
        return;
    // A dragged bar sets new ideal sizes; the last column still takes the rest.
    const QList<int> current = sizes();
    EnsureColumns(static_cast<int>(current.size()));
    for (int i = 0; i + 1 < current.size(); ++i)
        m_ideals[static_cast<std::size_t>(i)] = current[i];
    RecalcLayout();
}

void CFlatSplitterWnd::resizeEvent(QResizeEvent* pEvent)
{
    QSplitter::resizeEvent(pEvent);
    RecalcLayout();
}

void CFlatSplitterWnd::paintEvent(QPaintEvent* pEvent)
{
    QSplitter::paintEvent(pEvent);
    QPainter painter(this);
    // The band above the panes, closed at the top by an etched line.
    painter.fillRect(QRect(0, 0, width(), kTopBand), palette().button());
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, 1, width() - 1, 1);
}
