#pragma once
// "Print Submission Receipt": the window that previews a receipt and prints it.
// The main frame makes it on first use and keeps it hidden between receipts;
// while a preview runs it is maximised and application-modal, and whichever
// way it ends (Close, the close box, Escape, a start that fails) it hides and
// gives the main window back enabled and active.

#include "ReceiptData.h"
#include "widgets/PrintJob.h"

#include <QDate>
#include <QMainWindow>
#include <QPointer>
#include <QPrinter>
#include <functional>

class QAction;
class QPrintPreviewWidget;

class CPrintFrame : public QMainWindow {
    Q_OBJECT
public:
    // The toolbar's commands.
    enum : int {
        ID_PREVIEW_CLOSE = 58112,
        ID_PREVIEW_PRINT = 58116,
        ID_PREVIEW_ZOOMIN = 58117,
        ID_PREVIEW_ZOOMOUT = 58118,
    };
    // The preview's zoom states: the whole page, between, actual size.
    enum : int { ZOOM_OUT = 0, ZOOM_MIDDLE = 1, ZOOM_IN = 2 };

    static constexpr const char* kTitle = "Print Submission Receipt";
    // What a preview that cannot start and a print job that cannot start say.
    static constexpr const char* kCommandFailed = "Command failed.";
    static constexpr const char* kPrintFailed = PRINT_FAILED_TEXT;

    // `pOwner` is the main window: the parent, and the window given back at the end.
    explicit CPrintFrame(QWidget* pOwner);
    ~CPrintFrame() override;

    // Shows the receipt in the preview, the whole page in view. Returns false when the
    // preview could not start (after its message; the frame is hidden again).
    bool StartPreview(const CReceiptData& data);
    // Ends the preview: hides the frame and gives the owner back.
    void EndPreview();
    bool IsPreviewing() const { return m_bPreviewing; }

    // Print (58116): the print dialog through the dialog runner, then one page
    // on the printer it chose; the preview stays open.
    bool OnFilePrint();
    void OnZoomIn();
    void OnZoomOut();
    int ZoomState() const { return m_nZoom; }

    const CReceiptData& Data() const { return m_data; }
    QPrinter& Printer() { return m_printer; }
    QPrintPreviewWidget* Preview() const { return m_pPreview; }
    QAction* Action(int nId) const;
    // Today's date for the receipt (tests fix it).
    void SetClock(std::function<QDate()> clock) { m_clock = std::move(clock); }
    // Whether a preview that was made may be shown; by default, a valid
    // printer and the one page made (tests fail it).
    void SetStartCheck(std::function<bool()> check) { m_startCheck = std::move(check); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Paint(QPrinter* pPrinter);
    void ShowMaximised();
    void ApplyZoom();
    void ShowPageTop();
    void UpdateActions();

    QPointer<QWidget> m_pOwner;
    QPrinter m_printer{QPrinter::HighResolution};
    QPrintPreviewWidget* m_pPreview = nullptr;
    CReceiptData m_data;
    std::function<QDate()> m_clock;
    std::function<bool()> m_startCheck;
    bool m_bPreviewing = false;
    int m_nZoom = ZOOM_OUT;
};
