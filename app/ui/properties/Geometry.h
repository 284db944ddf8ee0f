#pragma once
// Layout of a window's child controls when the window is resized. Each laid-out
// control carries a short code ("CX+CY", "X+Y", "MX[0]") that says how its
// position and size follow the change of the window's client size. Codes come
// from hidden marker buttons whose text begins with "$Geometry:" (every child
// lying wholly inside a marker gets its code) and from SetGeometry calls of the
// window's own code. Layout is always computed from the design state (the
// client size and control rectangles at initialisation), never from the
// previous layout, and never makes a control smaller than designed.
//
// A control's id is its objectName (a number); controls that share an id share
// one record, and only the first of them in child order is laid out.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <cstdint>
#include <string>
#include <vector>

class QWidget;

// Flag bits of a code.
enum : std::uint16_t {
    GEOMETRY_CX = 0x0001,
    GEOMETRY_CY = 0x0002,
    GEOMETRY_X = 0x0004,
    GEOMETRY_Y = 0x0008,
    GEOMETRY_HALF_X = 0x0010, // "x"
    GEOMETRY_HALF_Y = 0x0020, // "y"
    GEOMETRY_PROP_CX = 0x0100,
    GEOMETRY_PROP_CY = 0x0200,
    GEOMETRY_PROP_X = 0x0400,
    GEOMETRY_PROP_Y = 0x0800,
    GEOMETRY_M = 0x8000, // transient while a token is parsed
};

// The parsed code of one control. A factor the code does not give is 1.0.
struct GeometryCodes {
    std::uint16_t nFlags = 0;
    float fX = 1.0f;
    float fY = 1.0f;
    float fCX = 1.0f;
    float fCY = 1.0f;
};

// Parses a code (the text after "$Geometry:", or a literal such as "CX+CY";
// at most 255 characters are read) into `codes`, which the caller has reset.
// False for a "C" followed by anything but "X" or "Y": the parse stops there
// and keeps what earlier tokens set. Other letters are ignored.
bool ParseGeometryCodes(const std::string& text, GeometryCodes& codes);
// The same, giving the codes (as the marker scan uses it).
GeometryCodes ParseGeometryCodes(const std::string& text);

// One laid-out control: its id, its design rectangle in the parent's client
// coordinates and its codes.
struct GeometryRecord {
    int nId = 0;
    QRect rcDesign;
    GeometryCodes codes;
};

// Where a control goes for a new client size: the pure layout rule.
// `current` is the control's present top-left (kept where the code does not
// move it); `design` the design client size.
QRect LayoutGeometryControl(const GeometryRecord& record, const QPoint& current, const QSize& client,
                            const QSize& design);

// The kinds of window the layout serves; each resizes by its own rule.
enum class GeometryHost { Sheet, Page, FormView, Dialog };

// The layout of one host window: it watches the host's resize and show events.
// The host calls InitGeometry once its children stand at their design places
// (its "dialog initialisation"), and SetGeometry for controls of its own code.
class CGeometry : public QObject {
    Q_OBJECT
public:
    CGeometry(QWidget* pHost, GeometryHost kind);
    ~CGeometry() override;

    // Records the design client size and scans the markers (below), then takes
    // every record's design rectangle from its control as it stands now. A
    // top-level sheet, page or dialog may not be made smaller than its design.
    void InitGeometry();
    // Replaces the codes of an existing record (its design rectangle stays), or
    // appends a record; with a parent, the control's present rectangle in that
    // parent is its design rectangle. True.
    bool SetGeometry(int nId, const GeometryCodes& codes, QWidget* pParent);
    void RemoveGeometry(int nId);

    // A hidden (explicitly) check box, radio button or group box, or a hidden
    // default push button, whose text begins with "$Geometry:". A plain push
    // button is no marker.
    static bool IsGeometryMarker(const QWidget* pWidget);

    // Lays the controls out for the host's client size (as a resize does).
    void OnSize(const QSize& size);

    const std::vector<GeometryRecord>& Records() const { return m_records; }
    const GeometryRecord* FindRecord(int nId) const;
    QSize DesignSize() const { return m_rcDesign.size(); }
    QSize CurrentSize() const { return m_rcCurrent.size(); }
    GeometryHost Kind() const { return m_kind; }

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    QWidget* FindControl(int nId) const;
    void LayoutAll(const QSize& size);
    void ScanMarkers();

    QPointer<QWidget> m_pHost;
    GeometryHost m_kind;
    QRect m_rcDesign;
    QRect m_rcCurrent;
    std::vector<GeometryRecord> m_records;
};
