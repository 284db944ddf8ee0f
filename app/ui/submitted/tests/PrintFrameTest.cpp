// The receipt's print frame on the real main window: the preview, every way it
// ends, printing through the scripted print dialog to PDF, and that PDF read
// back with independent tools.
#include "FrameTestSupport.h"
#include "Prompter.h"
#include "TempDir.h"
#include "WidgetPicture.h"
#include "submitted/PrintFrame.h"
#include "submitted/ReceiptLayout.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGraphicsView>
#include <QImage>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <cmath>
#include <cstdlib>

namespace {

// The expected rows in PrintedReceiptReadBackByPdfTools repeat these values literally, so a change
// here has to be made there too.
CReceiptData Receipt(bool bProjectOn, const std::string& type = "Submission",
                     const std::string& submitter = "lim.ah.kow")
{
    CReceiptData d;
    d.bProjectOn = bProjectOn;
    d.strProjectRef = "A1234-00001-2026";
    d.strSubmissionNo = "S2026-000042";
    d.strSubmissionDate = "05-Mar-2027 14:02:09";
    d.strSubmittedBy = submitter;
    d.strTypeText = type;
    return d;
}

// All three tools are needed: pdfinfo for the page count, pdftotext for words and positions,
// pdftoppm for the picture of the frame.
bool HavePoppler()
{
    for (const char* tool : {"pdftotext", "pdfinfo", "pdftoppm"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    return true;
}

// A word of `pdftotext -bbox`, in points from the page's top left.
struct Word {
    double xMin, yMin, xMax, yMax;
    QString text;
};

// Depends on the attributes coming in exactly this order. The text is returned as it stands in the
// HTML, with its entities, so callers use Unescape where markup can occur.
std::vector<Word> Words(const std::string& bboxHtml)
{
    std::vector<Word> words;
    static const QRegularExpression re(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    auto it = re.globalMatch(QString::fromStdString(bboxHtml));
    while (it.hasNext()) {
        const auto m = it.next();
        words.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                         m.captured(4).toDouble(), m.captured(5)});
    }
    return words;
}

QString Unescape(QString s)
{
    // The ampersand is replaced last. Done first, "&amp;lt;" would become "&lt;" and then "<",
    // although the text it stands for is "&lt;".
    return s.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
}

// Runs the real main window with a scripted runner in place of the user at print dialogs. Tests
// call Start, then Show, and queue an answer with PrintToPdf before they print.
class PrintFrameTest : public CFrameTest {
protected:
    void SetUp() override
    {
        CFrameTest::SetUp();
        SetDialogRunner(&m_runner);
    }
    void TearDown() override
    {
        CFrameTest::TearDown();
        // Cleared because m_runner dies with the fixture, and only after the base class has closed
        // down, so dialogs until then still meet the runner.
        SetDialogRunner(nullptr);
    }

    CPrintFrame* Show(const CReceiptData& data)
    {
        m_pFrame->ShowReceipt(data);
        CPrintFrame* pPrint = m_pFrame->GetPrintFrame();
        // The clock can be set only after ShowReceipt, because the print frame does not exist
        // before the first receipt. The fixed day is what makes "Date: 05/03/2027" predictable.
        if (pPrint != nullptr)
            pPrint->SetClock([] { return QDate(2027, 3, 5); });
        QCoreApplication::processEvents();
        return pPrint;
    }

    // The next print dialog chooses a PDF file.
    void PrintToPdf(const std::filesystem::path& path)
    {
        // The answer runs later, when the dialog comes up, so the path is captured by value.
        m_runner.Then([path](QDialog& dlg) {
            auto* pDlg = dynamic_cast<QPrintDialog*>(&dlg);
            // Any other dialog is rejected, which makes the printing test fail instead of sending
            // output to a real printer.
            if (pDlg == nullptr)
                return int(QDialog::Rejected);
            pDlg->printer()->setOutputFormat(QPrinter::PdfFormat);
            pDlg->printer()->setOutputFileName(QString::fromStdString(path.string()));
            return int(QDialog::Accepted);
        });
    }

    // Whether the main window is back: visible, enabled, not blocked, active.
    bool MainWindowBack()
    {
        // The window system hands activation back in its own time, so the state is polled for up
        // to 2000 ms instead of being read once.
        return ProcessEventsUntil([this] {
            return m_pFrame->isEnabled() && m_pFrame->isVisible() && QApplication::activeModalWidget() == nullptr &&
                   QApplication::activeWindow() == m_pFrame;
        }, 2000);
    }

    CScriptedDialogRunner m_runner;
    CTempDir m_tmp;
};

TEST_F(PrintFrameTest, PreviewIsMadeOnFirstUseAndEveryEndGivesTheMainWindowBack)
{
    ASSERT_NE(Start(), nullptr);
    // Starting the main window alone must not create the print frame.
    EXPECT_EQ(m_pFrame->GetPrintFrame(), nullptr);
    const struct {
        const char* how;
        std::function<void(CPrintFrame&)> end;
    } ends[] = {
        {"Close", [](CPrintFrame& f) { f.Action(CPrintFrame::ID_PREVIEW_CLOSE)->trigger(); }},
        {"close box", [](CPrintFrame& f) { f.close(); }},
        {"Escape", [](CPrintFrame& f) { QTest::keyClick(f.Preview(), Qt::Key_Escape); }},
        {"Escape on the frame", [](CPrintFrame& f) { QTest::keyClick(&f, Qt::Key_Escape); }},
    };
    CPrintFrame* pFirst = nullptr;
    for (const auto& e : ends) {
        SCOPED_TRACE(e.how);
        CPrintFrame* pPrint = Show(Receipt(true));
        ASSERT_NE(pPrint, nullptr);
        if (pFirst == nullptr)
            pFirst = pPrint;
        // The frame is reused, so a state left behind by one way of ending would show up in the
        // next round.
        EXPECT_EQ(pPrint, pFirst);  // one frame, kept between receipts
        EXPECT_TRUE(pPrint->isVisible());
        EXPECT_TRUE(pPrint->isMaximized());
        EXPECT_TRUE(pPrint->IsPreviewing());
        EXPECT_EQ(pPrint->windowTitle(), "Print Submission Receipt");
        EXPECT_EQ(pPrint->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(QApplication::activeModalWidget(), pPrint);
        EXPECT_TRUE(m_pFrame->IsPeriodicCheckBlocked());
        EXPECT_EQ(pPrint->Preview()->pageCount(), 1);
        e.end(*pPrint);
        EXPECT_FALSE(pPrint->isVisible());
        EXPECT_FALSE(pPrint->IsPreviewing());
        EXPECT_TRUE(MainWindowBack());
    }
    // None of the four endings may raise a message or a dialog.
    EXPECT_TRUE(m_prompter.Messages().empty());
    EXPECT_TRUE(m_runner.Dialogs().empty());
}

// The frame covers the screen's working area and the whole page is in view,
// not a corner of grey.
TEST_F(PrintFrameTest, OpensOverTheWorkingAreaWithTheWholePageInView)
{
    ASSERT_NE(Start(), nullptr);
    CPrintFrame* pPrint = Show(Receipt(true));
    ASSERT_NE(pPrint, nullptr);
    QScreen* pScreen = m_pFrame->screen();
    ASSERT_NE(pScreen, nullptr);
    // The geometry without panels and docks, which is what a maximised window is given.
    const QRect area = pScreen->availableGeometry();
    // The frame, with its border, is the working area.
    EXPECT_TRUE(ProcessEventsUntil([&] { return pPrint->frameGeometry() == area; }, 2000))
        << pPrint->frameGeometry().width() << "x" << pPrint->frameGeometry().height() << " at "
        << pPrint->frameGeometry().x() << "," << pPrint->frameGeometry().y();
    EXPECT_TRUE(pPrint->isMaximized());
    EXPECT_EQ(pPrint->ZoomState(), CPrintFrame::ZOOM_OUT);
    EXPECT_EQ(pPrint->Preview()->zoomMode(), QPrintPreviewWidget::FitInView);
    // Zoom Out has nowhere to go.
    EXPECT_TRUE(pPrint->Action(CPrintFrame::ID_PREVIEW_ZOOMIN)->isEnabled());
    EXPECT_FALSE(pPrint->Action(CPrintFrame::ID_PREVIEW_ZOOMOUT)->isEnabled());
    // The page, as the view shows it, lies inside the view and fills it in one direction.
    auto* pView = pPrint->Preview()->findChild<QGraphicsView*>();
    ASSERT_NE(pView, nullptr);
    QCoreApplication::processEvents();
    // The scene rectangle is the page in scene units; mapping it gives viewport pixels that can be
    // compared with what is shown.
    const QRect page = pView->mapFromScene(pView->sceneRect()).boundingRect();
    const QRect shown = pView->viewport()->rect();
    // The view must itself take up more than half the area each way, or a page that fits a tiny
    // view would pass the checks below.
    EXPECT_GT(shown.width(), area.width() / 2);
    EXPECT_GT(shown.height(), area.height() / 2);
    // One pixel of slack on each side allows for rounding in the mapping.
    EXPECT_TRUE(shown.adjusted(-1, -1, 1, 1).contains(page))
        << page.width() << "x" << page.height() << " in " << shown.width() << "x" << shown.height();
    // The larger ratio counts, because a page kept in proportion fills only one direction. A 600 x
    // 1000 page in a 1900 x 1050 view gives 0.32 and 0.95, and 0.95 passes.
    EXPECT_GT(std::max(double(page.width()) / shown.width(), double(page.height()) / shown.height()), 0.9);
    SaveWidgetPicture(*pPrint, "ReceiptPreviewOpened");
    pPrint->EndPreview();
}

TEST_F(PrintFrameTest, ZoomStepsBetweenWholePageAndActualSize)
{
    ASSERT_NE(Start(), nullptr);
    CPrintFrame* pPrint = Show(Receipt(false));
    ASSERT_NE(pPrint, nullptr);
    QAction* pIn = pPrint->Action(CPrintFrame::ID_PREVIEW_ZOOMIN);
    QAction* pOut = pPrint->Action(CPrintFrame::ID_PREVIEW_ZOOMOUT);
    // Read before the first step, while the whole page is fitted, as the lower bound for the
    // middle step.
    const qreal whole = pPrint->Preview()->zoomFactor();
    pIn->trigger();
    EXPECT_EQ(pPrint->ZoomState(), CPrintFrame::ZOOM_MIDDLE);
    const qreal middle = pPrint->Preview()->zoomFactor();
    EXPECT_TRUE(pOut->isEnabled());
    pIn->trigger();
    EXPECT_EQ(pPrint->ZoomState(), CPrintFrame::ZOOM_IN);
    // The last step is actual size, a factor of exactly 1, and Zoom In has to be disabled there.
    EXPECT_DOUBLE_EQ(pPrint->Preview()->zoomFactor(), 1.0);
    EXPECT_FALSE(pIn->isEnabled());
    EXPECT_TRUE(pOut->isEnabled());
    // The whole page fits the maximised window; the middle lies between.
    EXPECT_LT(whole, 1.0);
    EXPECT_GT(middle, whole);
    EXPECT_LT(middle, 1.0);
    SaveWidgetPicture(*pPrint, "ReceiptPreviewActualSize");
    // Two steps back, through the middle, to the whole page.
    pOut->trigger();
    pOut->trigger();
    EXPECT_EQ(pPrint->ZoomState(), CPrintFrame::ZOOM_OUT);
    EXPECT_EQ(pPrint->Preview()->zoomMode(), QPrintPreviewWidget::FitInView);
    // A new receipt opens with the whole page again.
    pIn->trigger();
    pPrint->EndPreview();
    Show(Receipt(false));
    EXPECT_EQ(pPrint->ZoomState(), CPrintFrame::ZOOM_OUT);
    EXPECT_EQ(pPrint->Preview()->zoomMode(), QPrintPreviewWidget::FitInView);
    pPrint->EndPreview();
}

// The pictures are for looking at; the test itself checks only that the frame holds the data of
// the receipt just shown.
TEST_F(PrintFrameTest, PreviewPictures)
{
    ASSERT_NE(Start(), nullptr);
    const struct {
        const char* name;
        CReceiptData data;
    } cases[] = {
        {"ReceiptPreviewProjectOn", Receipt(true)},
        {"ReceiptPreviewProjectOff", Receipt(false, "Resubmission")},
        {"ReceiptPreviewCorrespondence", Receipt(false, "Correspondance")},
    };
    for (const auto& c : cases) {
        CPrintFrame* pPrint = Show(c.data);
        ASSERT_NE(pPrint, nullptr);
        // The frame is kept between receipts, so this would catch data left from the one before.
        EXPECT_EQ(pPrint->Data().strTypeText, c.data.strTypeText);
        SaveWidgetPicture(*pPrint, c.name);
        pPrint->Action(CPrintFrame::ID_PREVIEW_CLOSE)->trigger();
    }
}

TEST_F(PrintFrameTest, PrintLeavesThePreviewOpenAndFailuresSaySo)
{
    ASSERT_NE(Start(), nullptr);
    CPrintFrame* pPrint = Show(Receipt(true));
    ASSERT_NE(pPrint, nullptr);
    QAction* pPrintAction = pPrint->Action(CPrintFrame::ID_PREVIEW_PRINT);

    // Cancelled: nothing printed, nothing said.
    pPrintAction->trigger();
    EXPECT_EQ(m_runner.Dialogs(), std::vector<std::string>{"PrintDlg"});
    EXPECT_TRUE(m_prompter.Messages().empty());

    // Printed to a file: the preview stays.
    const auto pdf = m_tmp / "receipt.pdf";
    PrintToPdf(pdf);
    pPrintAction->trigger();
    EXPECT_TRUE(std::filesystem::is_regular_file(pdf));
    // A rough lower limit that tells a written page from an empty or broken-off file.
    EXPECT_GT(std::filesystem::file_size(pdf), 500u);
    EXPECT_TRUE(m_prompter.Messages().empty());
    EXPECT_TRUE(pPrint->isVisible());
    EXPECT_TRUE(pPrint->IsPreviewing());
    EXPECT_EQ(QApplication::activeModalWidget(), pPrint);
    EXPECT_EQ(pPrint->Preview()->pageCount(), 1);

    // A file that cannot be written: the message, and the preview stays.
    PrintToPdf(m_tmp / "no such folder" / "receipt.pdf");
    pPrintAction->trigger();
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"Could not start print job."});
    EXPECT_FALSE(std::filesystem::exists(m_tmp / "no such folder"));
    EXPECT_TRUE(pPrint->IsPreviewing());
    // One dialog each for the cancelled, the successful and the failed attempt.
    EXPECT_EQ(m_runner.Dialogs().size(), 3u);

    pPrint->close();
    EXPECT_TRUE(MainWindowBack());
}

// The printed page read back by the PDF tools: text in order, one page, rows
// on their edges and the frame where the rows end.
TEST_F(PrintFrameTest, PrintedReceiptReadBackByPdfTools)
{
    // Without the tools the test is skipped, not failed, so the suite still runs on a machine that
    // lacks them.
    if (!HavePoppler())
        GTEST_SKIP() << "pdftotext, pdfinfo or pdftoppm is not installed";
    ASSERT_NE(Start(), nullptr);
    const struct {
        const char* name;
        CReceiptData data;
        std::vector<std::pair<QString, QString>> rows;
        // The frame's height in units of H. Each receipt row takes 2: five rows give 9 + 10 = 19,
        // four give 9 + 8 = 17.
        int nFrameRows;
    } cases[] = {
        {"ProjectOn",
         Receipt(true),
         {{"Project Reference No. :", "A1234-00001-2026"},
          {"Submission Number :", "S2026-000042"},
          {"Submission Date :", "05-Mar-2027 14:02:09"},
          {"Submission By :", "lim.ah.kow"},
          {"Submission Type :", "Submission"}},
         19},
        {"ProjectOff",
         Receipt(false, "Correspondance"),
         {{"Submission Number :", "S2026-000042"},
          {"Submission Date :", "05-Mar-2027 14:02:09"},
          {"Submission By :", "lim.ah.kow"},
          {"Submission Type :", "Correspondance"}},
         17},
        {"OtherTypeAndMarkup",
         Receipt(false, "", "<b>x</b>"),
         {{"Submission Number :", "S2026-000042"},
          {"Submission Date :", "05-Mar-2027 14:02:09"},
          {"Submission By :", "<b>x</b>"},
          {"Submission Type :", ""}},
         17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPrintFrame* pPrint = Show(c.data);
        ASSERT_NE(pPrint, nullptr);
        const auto pdf = m_tmp / (std::string(c.name) + ".pdf");
        PrintToPdf(pdf);
        ASSERT_TRUE(pPrint->OnFilePrint());
        pPrint->EndPreview();
        const std::string file = pdf.string();

        // One page.
        std::string info;
        ASSERT_EQ(RunCommand({"pdfinfo", file}, &info), 0) << info;
        // The line end in the pattern matters: without it "Pages: 12" would match as well.
        // MultilineOption lets ^ and $ match at each line of the output.
        EXPECT_TRUE(QString::fromStdString(info).contains(QRegularExpression("^Pages:\\s+1$",
                                                                             QRegularExpression::MultilineOption)))
            << info;

        // Title, date, then each label with its value, in order.
        const auto text = m_tmp / (std::string(c.name) + ".txt");
        // With -layout a label and its value at the other edge of the page stay on one line, which
        // the row checks below need.
        ASSERT_EQ(RunCommand({"pdftotext", "-layout", file, text.string()}), 0);
        QStringList lines;
        for (const QString& line : QString::fromStdString(ReadFile(text)).split('\n'))
            if (!line.trimmed().isEmpty())
                lines << line.trimmed();
        // The title and the date come before the rows, so the project receipt has 7 lines and the
        // others 6.
        ASSERT_EQ(lines.size(), 2 + static_cast<int>(c.rows.size())) << lines.join('|').toStdString();
        EXPECT_EQ(lines[0], "SUBMISSION RECEIPT");
        EXPECT_EQ(lines[1], "Date: 05/03/2027");
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const QString& line = lines[2 + static_cast<int>(i)];
            EXPECT_TRUE(line.startsWith(c.rows[i].first)) << line.toStdString();
            // What follows the label must be the value and nothing else; for the empty type it
            // must be empty.
            EXPECT_EQ(line.mid(c.rows[i].first.size()).trimmed(), c.rows[i].second) << line.toStdString();
        }

        // Where the layout puts things on this printer, in points.
        QPrinter& printer = pPrint->Printer();
        // Computed afresh from the same data, date and printer as the printed page, so the
        // positions can be compared directly.
        const CReceiptGeometry g = CReceiptLayout(c.data, QDate(2027, 3, 5)).Compute(printer);
        // Turns device units into points, the unit of the bbox output. At 1200 dpi, for instance,
        // a unit is 72 / 1200 = 0.06 points.
        const double dPt = 72.0 / printer.resolution();

        // Rows 2H apart, labels on one left edge, values on one right edge.
        const auto bbox = m_tmp / (std::string(c.name) + ".html");
        ASSERT_EQ(RunCommand({"pdftotext", "-bbox", file, bbox.string()}), 0);
        const std::vector<Word> words = Words(ReadFile(bbox));
        std::vector<double> rowTops;
        std::vector<double> labelLefts;
        std::vector<double> valueRights;
        for (const auto& row : c.rows) {
            const QString first = row.first.section(' ', 0, 0);
            // The row's first word is its label's first word; the row is the
            // words on its line.
            const Word* pLabel = nullptr;
            // Most labels begin with "Submission", so a match must also lie on a line not yet used
            // and below the last row found. With rows at 100 and 130, matches on those lines are
            // passed over and one at 160 becomes the third row. The title does not match because
            // it is in capitals.
            for (const Word& w : words)
                if (w.text == first && std::none_of(rowTops.begin(), rowTops.end(), [&](double y) {
                        return std::abs(y - w.yMin) < 1.0;
                    }) && (rowTops.empty() || w.yMin > rowTops.back())) {
                    pLabel = &w;
                    break;
                }
            ASSERT_NE(pLabel, nullptr) << first.toStdString();
            rowTops.push_back(pLabel->yMin);
            labelLefts.push_back(pLabel->xMin);
            // Starts from the label itself, so a row without a value ends at the last word of its
            // label.
            const Word* pRightmost = pLabel;
            for (const Word& w : words)
                if (std::abs(w.yMin - pLabel->yMin) < 1.0 && w.xMax > pRightmost->xMax)
                    pRightmost = &w;
            if (!row.second.isEmpty()) {
                // Only the last word of the value is compared, as pdftotext splits at spaces: for
                // "05-Mar-2027 14:02:09" it is "14:02:09". Unescape turns the entities of
                // "<b>x</b>" back, which shows that markup is printed as plain text.
                EXPECT_EQ(Unescape(pRightmost->text), row.second.section(' ', -1));
                valueRights.push_back(pRightmost->xMax);
            } else {
                EXPECT_EQ(pRightmost->text, ":");  // nothing after the label
            }
        }
        // The distance follows from the geometry, H times 2 in points, and allows 0.3 of a point
        // for rounding.
        for (std::size_t i = 1; i < rowTops.size(); ++i)
            EXPECT_NEAR(rowTops[i] - rowTops[i - 1], 2 * g.H * dPt, 0.3) << i;
        for (double x : labelLefts)
            EXPECT_NEAR(x, g.LabelX * dPt, 1.0);
        for (double x : valueRights)
            EXPECT_NEAR(x, g.ValueRight * dPt, 1.0);
        // The labels are held to each other far more tightly than to the layout: a shift of them
        // all within 1 point passes, a ragged edge does not.
        for (double x : labelLefts)
            EXPECT_NEAR(x, labelLefts.front(), 0.05);
        for (double x : valueRights)
            EXPECT_NEAR(x, valueRights.front(), 0.3);

        // The frame, rendered at the printer's resolution: a strip down the
        // middle of the page from its top edge to its bottom edge.
        const int nDpi = printer.resolution();
        const auto strip = m_tmp / (std::string(c.name) + "-strip");
        // The strip is 4 pixels wide and halfway between the frame's sides, where it crosses the
        // top and bottom lines. It reaches 4H below the expected bottom, so a line drawn too low
        // is still seen.
        ASSERT_EQ(RunCommand({"pdftoppm", "-r", std::to_string(nDpi), "-gray", "-png", "-singlefile", "-x",
                              std::to_string((g.L + g.R) / 2), "-y", "0", "-W", "4", "-H",
                              std::to_string(g.FrameBottom + 4 * g.H), file, strip.string()}),
                  0);
        const QImage image(QString::fromStdString(strip.string() + ".png"));
        ASSERT_FALSE(image.isNull());
        int nTop = -1;
        int nBottom = -1;
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(1, y)) < 128) {
                if (nTop < 0)
                    nTop = y;
                nBottom = y + 1;
            }
        EXPECT_NEAR(nTop, g.T, 2);
        EXPECT_NEAR(nBottom, g.T + c.nFrameRows * g.H, 2);
        // The layout's own bottom must match exactly; the rendered lines above are allowed 2
        // pixels for their thickness and smoothing.
        EXPECT_EQ(g.FrameBottom, g.T + c.nFrameRows * g.H);

        // The whole page as a picture.
        if (const char* folder = std::getenv("VARNEL_SCREENSHOTS"); folder != nullptr && *folder != '\0') {
            // Reached only when the environment variable names a folder. The tool's result is not
            // checked, so a picture that cannot be made does not fail the test.
            QDir().mkpath(QString::fromUtf8(folder));
            RunCommand({"pdftoppm", "-r", "72", "-png", "-singlefile", file,
                        (std::filesystem::path(folder) / (std::string("ReceiptPdf") + c.name)).string()});
        }
    }
    EXPECT_TRUE(m_prompter.Messages().empty());
}

}  // namespace

namespace {

TEST_F(PrintFrameTest, PreviewThatCannotStartSaysSoAndGivesTheMainWindowBack)
{
    ASSERT_NE(Start(), nullptr);
    CPrintFrame* pPrint = Show(Receipt(true));
    ASSERT_NE(pPrint, nullptr);
    // An ordinary receipt has to be shown and ended first, because the frame that takes the start
    // check is made only on first use.
    pPrint->EndPreview();
    pPrint->SetStartCheck([] { return false; });
    // A refused start must leave the frame hidden and the main window enabled again, or the user
    // would be stuck behind a modal window that is not there.
    m_pFrame->ShowReceipt(Receipt(false));
    EXPECT_EQ(m_prompter.Texts(), std::vector<std::string>{"Command failed."});
    EXPECT_FALSE(pPrint->isVisible());
    EXPECT_FALSE(pPrint->IsPreviewing());
    EXPECT_TRUE(MainWindowBack());
    // The next receipt starts as usual.
    pPrint->SetStartCheck([] { return true; });
    m_pFrame->ShowReceipt(Receipt(false));
    EXPECT_TRUE(pPrint->isVisible());
    pPrint->EndPreview();
    EXPECT_TRUE(MainWindowBack());
}

}  // namespace
