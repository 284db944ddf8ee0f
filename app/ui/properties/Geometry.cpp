/*
 * Moves and sizes the child controls of a host widget when the host changes size. Code texts are
 * parsed into flags and factors, and each record joins such codes to a control's number and its
 * design rectangle. InitGeometry has to run while the host has its design size, as it measures
 * host and controls then. From there a resize passes through eventFilter, OnSize and LayoutAll to
 * LayoutGeometryControl, which starts from the design rectangle each time, so rounding of sizes
 * does not add up. Controls are looked up by object name at each layout, so one may be replaced by
 * another of the same name.
 */
#include "Geometry.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QWidget>

#include <algorithm>
#include <charconv>

namespace {

constexpr char kMarkerPrefix[] = "$Geometry:";
// Leaves out the terminating zero that sizeof counts, which makes 10.
constexpr std::size_t kMarkerPrefixLength = sizeof(kMarkerPrefix) - 1;
constexpr std::size_t kMaxCodeLength = 255;

// The number after "[" read as a C decimal float; 1.0 without a bracket.
float ReadFactor(const std::string& token, std::size_t at)
{
    // The index is where a bracket would stand. "CX[0.5]" is read from index 2 and gives 0.5, as
    // the number ends at "]"; "CX" gives 1.0.
    if (at >= token.size() || token[at] != '[')
        return 1.0f;
    std::size_t begin = at + 1;
    // from_chars does not skip blanks itself.
    while (begin < token.size() && (token[begin] == ' ' || token[begin] == '\t'))
        ++begin;
    float value = 0.0f;
    const char* first = token.data() + begin;
    const char* last = token.data() + token.size();
    if (first < last && *first == '+')
        ++first;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    // A bracket without a readable number gives 0, not 1: the code's flag is still set, but it
    // adds none of the host's growth.
    return result.ec == std::errc() ? value : 0.0f;
}

// The text of a button or group box.
QString WidgetText(const QWidget* pWidget)
{
    if (const auto* pButton = qobject_cast<const QAbstractButton*>(pWidget))
        return pButton->text();
    if (const auto* pGroup = qobject_cast<const QGroupBox*>(pWidget))
        return pGroup->title();
    return QString();
}

// A child whose host has not been shown yet also counts as hidden in Qt, so the second attribute
// is needed to tell a control that was hidden on purpose.
bool ExplicitlyHidden(const QWidget* pWidget)
{
    return pWidget->testAttribute(Qt::WA_WState_ExplicitShowHide) && pWidget->testAttribute(Qt::WA_WState_Hidden);
}

} // namespace

// Adds to the codes passed in and does not clear them first. "MX+CY[0.5]" sets X with factor 1 and
// its proportional flag, then plain CY with factor 0.5. The result is false when "C" is not
// followed by "X" or "Y"; what earlier tokens set stays, but the final rules on "x" and "y" are
// not applied.
bool ParseGeometryCodes(const std::string& text, GeometryCodes& codes)
{
    const std::string code = text.substr(0, kMaxCodeLength);
    std::size_t start = 0;
    // After the last token start is one past the size, which ends the loop. An empty text makes
    // one pass with an empty token.
    while (start <= code.size()) {
        std::size_t end = code.find('+', start);
        if (end == std::string::npos)
            end = code.size();
        const std::string token = code.substr(start, end - start);
        start = end + 1;
        if (token.empty())
            continue;
        std::size_t i = 0;
        if (token[0] == 'M') {
            codes.nFlags |= GEOMETRY_M;
            i = 1;
        }
        if (i < token.size()) {
            switch (token[i]) {
            case 'C':
                if (i + 1 < token.size() && token[i + 1] == 'X') {
                    codes.nFlags |= GEOMETRY_CX;
                    codes.fCX = ReadFactor(token, i + 2);
                } else if (i + 1 < token.size() && token[i + 1] == 'Y') {
                    codes.nFlags |= GEOMETRY_CY;
                    codes.fCY = ReadFactor(token, i + 2);
                } else {
                    // The early return skips the clearing below, and M must not be left behind in
                    // the flags.
                    codes.nFlags &= static_cast<std::uint16_t>(~GEOMETRY_M);
                    return false;
                }
                break;
            case 'X':
                codes.nFlags |= GEOMETRY_X;
                codes.fX = ReadFactor(token, i + 1);
                break;
            case 'Y':
                codes.nFlags |= GEOMETRY_Y;
                codes.fY = ReadFactor(token, i + 1);
                break;
            case 'x': codes.nFlags |= GEOMETRY_HALF_X; break;
            case 'y': codes.nFlags |= GEOMETRY_HALF_Y; break;
            // Other letters are ignored and parsing goes on with the next token.
            default: break;
            }
        }
        // M reaches back to earlier tokens but not forward: "CX+MY" makes both proportional, while
        // "MY+CX" leaves CX plain because M is cleared after its token. A lone "M" at the end
        // converts the plain codes before it.
        if ((codes.nFlags & GEOMETRY_M) != 0) {
            // Every flag set so far becomes proportional as well.
            if (codes.nFlags & GEOMETRY_CX)
                codes.nFlags |= GEOMETRY_PROP_CX;
            if (codes.nFlags & GEOMETRY_CY)
                codes.nFlags |= GEOMETRY_PROP_CY;
            if (codes.nFlags & GEOMETRY_X)
                codes.nFlags |= GEOMETRY_PROP_X;
            if (codes.nFlags & GEOMETRY_Y)
                codes.nFlags |= GEOMETRY_PROP_Y;
            codes.nFlags &= static_cast<std::uint16_t>(~GEOMETRY_M);
        }
    }
    // "x" and "y" give way to proportional codes and take the place of the
    // plain ones of their direction.
    std::uint16_t& f = codes.nFlags;
    if (f & (GEOMETRY_PROP_X | GEOMETRY_PROP_CX))
        f &= static_cast<std::uint16_t>(~GEOMETRY_HALF_X);
    if (f & (GEOMETRY_PROP_Y | GEOMETRY_PROP_CY))
        f &= static_cast<std::uint16_t>(~GEOMETRY_HALF_Y);
    if (f & GEOMETRY_HALF_X)
        f &= static_cast<std::uint16_t>(~(GEOMETRY_X | GEOMETRY_CX));
    if (f & GEOMETRY_HALF_Y)
        f &= static_cast<std::uint16_t>(~(GEOMETRY_Y | GEOMETRY_CY));
    return true;
}

// Drops the success value: "CX+CZ+Y" returns just CX, because parsing stops at the bad token.
GeometryCodes ParseGeometryCodes(const std::string& text)
{
    GeometryCodes codes;
    ParseGeometryCodes(text, codes);
    return codes;
}

QRect LayoutGeometryControl(const GeometryRecord& record, const QPoint& current, const QSize& client,
                            const QSize& design)
{
    const int cx = client.width();
    const int cy = client.height();
    const int dcx = design.width();
    const int dcy = design.height();
    // Growth since the design, negative when the host is smaller.
    const int dx = cx - dcx;
    const int dy = cy - dcy;
    const QRect& r = record.rcDesign;
    const GeometryCodes& c = record.codes;

    int nLeft = r.left();
    int nWidth = r.width();
    int nTop = r.top();
    int nHeight = r.height();
    // The proportional steps set a base, to which the plain steps further down add their share,
    // because both flags are set. With a design width of 200, a host of 300 and a control 50 wide,
    // "MCX[0]" gives 75 and "MCX" gives 75 + 100 = 175. Integer division drops fractions, and a
    // zero design size skips the step.
    if ((c.nFlags & GEOMETRY_PROP_X) && dcx != 0)
        nLeft = r.left() * cx / dcx;
    if ((c.nFlags & GEOMETRY_PROP_CX) && dcx != 0)
        nWidth = r.width() * cx / dcx;
    if ((c.nFlags & GEOMETRY_PROP_Y) && dcy != 0)
        nTop = r.top() * cy / dcy;
    if ((c.nFlags & GEOMETRY_PROP_CY) && dcy != 0)
        nHeight = r.height() * cy / dcy;
    if (c.nFlags & GEOMETRY_HALF_X)
        nLeft += dx / 2;
    if (c.nFlags & GEOMETRY_HALF_Y)
        nTop += dy / 2;

    // The cast cuts towards zero: a growth of 5 with factor 0.5 adds 2.
    if (c.nFlags & GEOMETRY_CX)
        nWidth += static_cast<int>(static_cast<float>(dx) * c.fCX);
    if (c.nFlags & GEOMETRY_CY)
        nHeight += static_cast<int>(static_cast<float>(dy) * c.fCY);
    // Without an X code the control keeps the left edge it has now, not its design one; the same
    // goes for Y and the top. With growth 60, "X[0.5]" moves a left edge of 10 to 40. There is no
    // lower limit, so in a host 20 narrower than designed "X" moves the control 20 to the left.
    const int nNewLeft = (c.nFlags & GEOMETRY_X) ? nLeft + static_cast<int>(static_cast<float>(dx) * c.fX) : current.x();
    const int nNewTop = (c.nFlags & GEOMETRY_Y) ? nTop + static_cast<int>(static_cast<float>(dy) * c.fY) : current.y();
    // Never smaller than designed.
    nWidth = std::max(nWidth, r.width());
    nHeight = std::max(nHeight, r.height());
    return QRect(nNewLeft, nNewTop, nWidth, nHeight);
}

// The host becomes the parent and so deletes this object. A null host is allowed; the methods then
// find no controls and do no layout.
CGeometry::CGeometry(QWidget* pHost, GeometryHost kind) : QObject(pHost), m_pHost(pHost), m_kind(kind)
{
    if (pHost != nullptr)
        pHost->installEventFilter(this);
}

CGeometry::~CGeometry() = default;

bool CGeometry::IsGeometryMarker(const QWidget* pWidget)
{
    if (pWidget == nullptr || !ExplicitlyHidden(pWidget))
        return false;
    // Button type 0 (a plain push button) is no marker; check boxes, radio
    // buttons, group boxes and default push buttons are.
    if (const auto* pPush = qobject_cast<const QPushButton*>(pWidget)) {
        // The default flag is what lets a push button count as a marker.
        if (!pPush->isDefault())
            return false;
    } else if (qobject_cast<const QCheckBox*>(pWidget) == nullptr && qobject_cast<const QRadioButton*>(pWidget) == nullptr &&
               qobject_cast<const QGroupBox*>(pWidget) == nullptr) {
        return false;
    }
    // The length is tested first because the comparison reads all 10 bytes of the prefix.
    const QByteArray text = WidgetText(pWidget).toUtf8();
    return text.size() >= static_cast<int>(kMarkerPrefixLength) &&
           std::equal(kMarkerPrefix, kMarkerPrefix + kMarkerPrefixLength, text.constData());
}

void CGeometry::InitGeometry()
{
    if (m_pHost == nullptr)
        return;
    m_rcDesign = m_rcCurrent = m_pHost->rect();
    // Comes before the measuring below, so that the records made from markers are measured too.
    // Records set earlier are measured again; one whose control is not found keeps its rectangle.
    ScanMarkers();
    for (GeometryRecord& record : m_records)
        if (QWidget* pControl = FindControl(record.nId))
            record.rcDesign = pControl->geometry();
    // Only a window of its own is kept from becoming smaller than designed;
    // controls inside a pane keep their design size and clip.
    if (m_pHost->isWindow() && m_kind != GeometryHost::FormView) {
        // A design width or height of zero leaves the window's present minimum in that direction.
        const QSize minimum(m_rcDesign.width() != 0 ? m_rcDesign.width() : m_pHost->minimumWidth(),
                            m_rcDesign.height() != 0 ? m_rcDesign.height() : m_pHost->minimumHeight());
        m_pHost->setMinimumSize(minimum);
    }
}

void CGeometry::ScanMarkers()
{
    std::vector<QWidget*> children;
    for (QObject* pObject : m_pHost->children())
        if (auto* pWidget = qobject_cast<QWidget*>(pObject); pWidget != nullptr && !pWidget->isWindow())
            children.push_back(pWidget);
    for (QWidget* pMarker : children) {
        if (!IsGeometryMarker(pMarker))
            continue;
        // The limit counts the prefix as well, so 245 bytes are left for the codes.
        // IsGeometryMarker has already ensured that the prefix can be cut off.
        const std::string text = WidgetText(pMarker).toStdString().substr(0, kMaxCodeLength);
        const GeometryCodes codes = ParseGeometryCodes(text.substr(kMarkerPrefixLength));
        const QRect rcMarker = pMarker->geometry();
        for (QWidget* pChild : children) {
            if (pChild == pMarker || IsGeometryMarker(pChild))
                continue;
            bool bOk = false;
            const int nId = pChild->objectName().toInt(&bOk);
            if (!bOk)
                continue;
            // The intersection equals the control's rectangle only when the marker covers it
            // wholly; a control that sticks out gets no codes from it. Where two markers cover the
            // same control, the later child wins, since SetGeometry replaces the codes.
            if (rcMarker.intersected(pChild->geometry()) == pChild->geometry())
                SetGeometry(nId, codes, m_pHost);
        }
    }
}

// Keeps one record per number. A second call changes the codes but not the design rectangle, while
// a new record is measured at once, so after InitGeometry the host must still have its design
// size. A parent that is passed must be an ancestor of the control, as mapTo requires.
bool CGeometry::SetGeometry(int nId, const GeometryCodes& codes, QWidget* pParent)
{
    for (GeometryRecord& record : m_records)
        if (record.nId == nId) {
            record.codes = codes;
            return true;
        }
    GeometryRecord record;
    record.nId = nId;
    record.codes = codes;
    if (pParent != nullptr)
        if (QWidget* pControl = FindControl(nId))
            record.rcDesign = QRect(pControl->mapTo(pParent, QPoint(0, 0)), pControl->size());
    m_records.push_back(record);
    return true;
}

void CGeometry::RemoveGeometry(int nId)
{
    m_records.erase(std::remove_if(m_records.begin(), m_records.end(),
                                   [nId](const GeometryRecord& r) { return r.nId == nId; }),
                    m_records.end());
}

// The pointer goes into the vector and is good only until records are added or removed.
const GeometryRecord* CGeometry::FindRecord(int nId) const
{
    for (const GeometryRecord& record : m_records)
        if (record.nId == nId)
            return &record;
    return nullptr;
}

// Looks at direct children and takes the first match. Markers are passed over, so one that shares
// a control's number is not moved in its place.
QWidget* CGeometry::FindControl(int nId) const
{
    if (m_pHost == nullptr)
        return nullptr;
    const QString name = QString::number(nId);
    for (QObject* pObject : m_pHost->children())
        if (auto* pWidget = qobject_cast<QWidget*>(pObject);
            pWidget != nullptr && !pWidget->isWindow() && pWidget->objectName() == name && !IsGeometryMarker(pWidget))
            return pWidget;
    return nullptr;
}

void CGeometry::LayoutAll(const QSize& size)
{
    for (const GeometryRecord& record : m_records)
        if (QWidget* pControl = FindControl(record.nId))
            pControl->setGeometry(LayoutGeometryControl(record, pControl->pos(), size, m_rcDesign.size()));
}

void CGeometry::OnSize(const QSize& size)
{
    if (m_pHost == nullptr || m_pHost->window()->isMinimized())
        return;
    const int cx = size.width();
    const int cy = size.height();
    const int dcx = m_rcDesign.width();
    const int dcy = m_rcDesign.height();
    auto layoutUnlessSmall = [&] {
        // Layout is skipped when both the new and the last size are within the design. Going from
        // 260 to 180 wide with a design of 200 still lays out once, to undo the growth; a further
        // step to 170 does not.
        const bool bSmall = cx <= dcx && m_rcCurrent.width() <= dcx && cy <= dcy && m_rcCurrent.height() <= dcy;
        if (!bSmall)
            LayoutAll(size);
        // Clamped to the design, so after shrinking the last size counts as small in the next
        // test.
        m_rcCurrent = QRect(0, 0, std::max(cx, dcx), std::max(cy, dcy));
    };
    switch (m_kind) {
    case GeometryHost::Sheet:
    case GeometryHost::FormView:
        if (dcx == 0 || cx == 0 || cy == 0)
            return;
        layoutUnlessSmall();
        break;
    case GeometryHost::Page:
        // Unlike the two kinds above, a page is laid out even with a zero design width.
        if (cx != 0 && cy != 0)
            layoutUnlessSmall();
        break;
    // A dialog is laid out at every size, also below its design, and the size is kept unclamped.
    case GeometryHost::Dialog:
        LayoutAll(size);
        m_rcCurrent = QRect(QPoint(0, 0), size);
        break;
    }
}

bool CGeometry::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched == m_pHost) {
        if (pEvent->type() == QEvent::Resize)
            OnSize(static_cast<QResizeEvent*>(pEvent)->size());
        else if (pEvent->type() == QEvent::Show && m_kind == GeometryHost::Page)
            // A page lays itself out when it is shown.
            OnSize(m_pHost->size());
    }
    // The base class returns false, so the host still receives the event itself.
    return QObject::eventFilter(pWatched, pEvent);
}
