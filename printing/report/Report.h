#pragma once

// The banded report engine: a report reads the rows of a db::Query, lays its bands out once
// into a list of pages of positioned primitives (millimetres), and one paint routine draws
// any page on any QPaintDevice (the viewer, QPrinter, QPdfWriter).
//
// Coordinates: element rectangles are millimetres relative to their band's top-left corner,
// which sits on the page's left margin. Fonts are point sizes.

#include <QColor>
#include <QDate>
#include <QObject>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;
class QProgressDialog;

namespace velto::db {
class Query;
}

namespace velto::report {

struct Font
{
    QString family = QStringLiteral("Arial");
    qreal pointSize = 10;
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;
};

enum class Align { Left, Center, Right };
enum class VAlign { Top, Center };

class Band;
class Report;

// Common part of every printable element. Owned by its band.
class Element
{
public:
    virtual ~Element();
    QString name;
    QRectF rect;          // mm, relative to the band's top-left
    bool visible = true;
    // An element of the same band, added before this one: this element moves down by as
    // much as that one was moved down and grew, so that what stands below a growing text
    // stays below it. The band grows by the same amount.
    const Element *shiftRelativeTo = nullptr;
};

// Static text.
// - wordWrap breaks the text at words (anywhere in a word wider than the element). In a band
//   of dynamic height the text takes every line it needs and the band grows with it;
//   elsewhere the lines below the element's height are not printed.
// - autoSize makes the width follow the text (left edge fixed); with wordWrap, up to the
//   element's width, where the text wraps.
// - Text that neither wraps nor auto-sizes is cut at the element's left and right edges:
//   neighbouring columns never overprint.
// - verticalAlign Center puts the lines in the middle of the element's height (when they do
//   not grow the band).
class Label : public Element
{
public:
    QString text;
    Font font;
    Align align = Align::Left;
    VAlign verticalAlign = VAlign::Top;
    bool wordWrap = false;
    bool autoSize = false;
};

// A field of the current row. displayFormat: a float picture ("#,##0.000"), a date
// picture ("DD/MM/YYYY"); empty: dates in the library's short date format, numbers plain.
class DBText : public Label
{
public:
    QString field;
    QString displayFormat;
};

// Text that wraps at words and grows its band (stretch); keeps empty lines.
// With `field` set, the text comes from that field of the current row.
class Memo : public Label
{
public:
    QString field;
    bool stretch = true;
};

// A rectangle; may be taller than its band (it is clipped by nothing).
class Shape : public Element
{
public:
    QColor outline = Qt::black;   // invalid colour: no outline
    QColor fill = Qt::white;      // invalid colour: not filled
    qreal penWidthPt = 0.75;
    // Grows by as much as its band grows beyond its height (cells of a row whose text wraps).
    bool stretchWithParent = false;
};

// A horizontal or vertical line along the rectangle's top (or left) edge.
class Line : public Element
{
public:
    Qt::Orientation orientation = Qt::Horizontal;
    qreal weightPt = 0.75;
    QColor color = Qt::black;
};

// Page number, date of printing, ...
class SystemVariable : public Label
{
public:
    enum class Kind { PageNumber, PrintDate, PrintDateTime, PageCount };
    Kind kind = Kind::PageNumber;
    QString displayFormat;
};

// Sum of a numeric field over the rows of a group (restarted at every new group value),
// or over the whole report when resetGroup is null.
class DBCalc : public Label
{
public:
    QString field;
    QString displayFormat;
    const class Group *resetGroup = nullptr;
};

class Band
{
public:
    enum class Type { PageHeader, GroupHeader, Detail, GroupFooter, PageFooter, Summary };
    explicit Band(Type type) : m_type(type) {}
    Band(const Band &) = delete;
    Band &operator=(const Band &) = delete;

    Type type() const { return m_type; }
    qreal height = 0;            // mm
    bool dynamicHeight = false;  // grows with stretching memos (and never shrinks below height)
    bool visible = true;
    QString name;
    // Runs just before the band is laid out for the current row (handlers may set texts).
    std::function<void()> beforePrint;

    template <class T>
    T *add(const QRectF &rectMm)
    {
        auto element = std::make_unique<T>();
        element->rect = rectMm;
        T *raw = element.get();
        m_elements.push_back(std::move(element));
        return raw;
    }
    const std::vector<std::unique_ptr<Element>> &elements() const { return m_elements; }

private:
    Type m_type;
    std::vector<std::unique_ptr<Element>> m_elements;
};

// A group breaks when the break field's value changes between rows.
class Group
{
public:
    explicit Group(QString breakField) : breakField(std::move(breakField)) {}
    QString breakField;
    bool reprintHeaderOnSubsequentPage = true;
    Band header{Band::Type::GroupHeader};
    Band footer{Band::Type::GroupFooter};
};

struct PageSetup
{
    QString paperName = QStringLiteral("A4");
    qreal paperWidth = 210.0;     // mm
    qreal paperHeight = 297.0;    // mm
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    qreal marginLeft = 6.35, marginTop = 6.35, marginRight = 6.35, marginBottom = 6.35;
    int columns = 1;
    qreal columnWidth = 0;        // mm; 0 = the printable width
    QString documentName = QStringLiteral("Report");
};

class Report : public QObject
{
    Q_OBJECT
public:
    explicit Report(QObject *parent = nullptr);
    ~Report() override;

    QString name;
    PageSetup page;

    // The data source; the report does not own it and does not open it. Without a pipeline
    // the detail band prints once.
    void setDataPipeline(db::Query *query);
    db::Query *dataPipeline() const;

    Band pageHeader{Band::Type::PageHeader};
    Band detail{Band::Type::Detail};
    Band pageFooter{Band::Type::PageFooter};
    Band summary{Band::Type::Summary};
    // Outermost first.
    Group &addGroup(const QString &breakField);
    const std::vector<std::unique_ptr<Group>> &groups() const;

    // Runs when a run starts, before the first band.
    std::function<void()> beforePrint;

    // --- devices -------------------------------------------------------------------------
    QString DeviceType = QStringLiteral("Screen");  // "Screen", "Printer", "PDFFile"
    QString TextFileName;                          // the file of the "PDFFile" device
    bool ShowPrintDialog = true;
    bool AllowPrintToFile = false;
    QString DefaultFileDeviceType = QStringLiteral("PDF");
    // PDF document information: the title (page.documentName when empty). It is also the
    // printer's document name, and the name offered when the print dialog prints to a file.
    QString title;
    // Writes PDF/A-1b instead of plain PDF 1.4 (archiving).
    bool pdfA = false;
    // PDF document information: the author (dc:creator of the XMP metadata; Qt's writer has no
    // document-information entry for it). The creation date is always written.
    QString author;

    // --- feedback for long runs -----------------------------------------------------------
    // Layout or printing that still runs after this many milliseconds shows a progress
    // dialog with the page count and a cancel button; a cancel is frame::Abort. None shows
    // during an unattended call (frame::Application::Unattended).
    int progressDelayMs = 1000;
    // Called each time the progress dialog is updated (a test can press its cancel button).
    std::function<void(QProgressDialog *dialog)> progressUpdated;

    // Sends the report to DeviceType: "Printer" shows the print dialog first (when
    // ShowPrintDialog), "PDFFile" writes TextFileName, "Screen" lays out for the viewer.
    // Throws on failure; a cancel by the user is frame::Abort (silent). Never writes a partial
    // file under TextFileName.
    void Print();
    // The viewer's print-to-devices operation: lays the report out for the screen.
    void PrintToDevices();

    // --- layout and paint ----------------------------------------------------------------
    // Lays the whole report out (running the before-print handlers) and keeps the pages.
    void layout();
    bool isLaidOut() const;
    int pageCount() const;
    QSizeF pageSizeMm() const;
    // Draws page `index` (0-based) with the painter's current transform mapping one
    // millimetre to `pixelsPerMm` device units.
    void paintPage(int index, QPainter &painter, qreal pixelsPerMm) const;
    // The page number while laying out (1-based), for handlers.
    int currentPage() const;
    // While laying out: the band being laid out is a group header reprinted at the top of
    // a page on which its group continues.
    bool reprinting() const;
    // The text of every primitive of page `index` in drawing order (diagnostics, tests).
    QStringList pageTexts(int index) const;

signals:
    void layoutProgress(int pagesSoFar);
    void laidOut();

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace velto::report
