#pragma once
// A small banded report engine: a report over a data source, laid out in bands
// (page header, title, column header, detail, page footer) that carry printable
// items (labels, data fields, system data, rectangles). Geometry is in
// millimetres from the band's top-left corner; font heights are pixel heights at
// 96 dots per inch.
//
// A run lays the report out into pages (ReportLayout.h) without touching any
// device; the pages are then painted (ReportPainter.h) into the preview window,
// a printer, a PDF file or an image.

#include "platform/reporting/ReportDataSource.h"

#include <QColor>
#include <QFlags>
#include <QFont>
#include <QObject>
#include <QPageLayout>
#include <QPen>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPrinter;
class QWidget;

namespace reporting {

class TQuickRep;
class TQRBand;
struct LayoutPage;

enum TFontStyle { fsBold = 0x1, fsItalic = 0x2, fsUnderline = 0x4, fsStrikeOut = 0x8 };
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)

// A report font. Height is the character height in pixels at 96 dots per inch
// (10 pt = 13 px, 12 pt = 16 px).
struct TQRFont {
    QString Name = QStringLiteral("Arial");
    int Height = 13;
    TFontStyles Style = {};
    QColor Color = Qt::black;

    QFont toQFont() const;
    bool operator==(const TQRFont&) const = default;
};

enum class TQRBandType { rbPageHeader, rbTitle, rbColumnHeader, rbDetail, rbPageFooter };
enum class TQRSysDataType { qrsDate, qrsPageNumber };
enum class TQRShapeType { qrsRectangle };

enum TQuickRepOption { FirstPageHeader = 0x1, LastPageFooter = 0x2 };
Q_DECLARE_FLAGS(TQuickRepOptions, TQuickRepOption)

// What an item may know about the run while it is printed.
struct RunContext {
    int PageNumber = 1;
    QString DateText;    // the run's date in the short date format
    bool NoData = false; // the single detail band of an empty report
};

// Base of everything placed on a band.
class TQRPrintable : public QObject {
    Q_OBJECT
public:
    explicit TQRPrintable(TQRBand* band);

    TQRBand* Band() const;
    double Left() const { return m_rect.left(); }
    double Top() const { return m_rect.top(); }
    double Width() const { return m_rect.width(); }
    double Height() const { return m_rect.height(); }
    void setBounds(double left, double top, double width, double height);
    QRectF Bounds() const { return m_rect; }

private:
    QRectF m_rect;
};

// Text items: label, data field, system data.
class TQRCustomLabel : public TQRPrintable {
    Q_OBJECT
public:
    // Called right before a non-empty text is drawn; may change the text and the
    // sender's font. Empty texts are not drawn and do not call it.
    using PrintEvent = std::function<void(TQRCustomLabel* sender, QString& value)>;

    explicit TQRCustomLabel(TQRBand* band);

    // The item's own font, or the band's while ParentFont is on.
    TQRFont Font() const;
    void setFont(const TQRFont& font);    // turns ParentFont off
    void setFontStyle(TFontStyles style); // turns ParentFont off
    bool ParentFont() const { return m_parentFont; }
    void setParentFont(bool on) { m_parentFont = on; }

    // Horizontal alignment: Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter.
    Qt::Alignment Alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment a) { m_alignment = a & Qt::AlignHorizontal_Mask; }
    // Width follows the text; the edge named by the alignment stays put.
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool on) { m_autoSize = on; }
    // Horizontal position taken from the band by the alignment.
    bool AlignToBand() const { return m_alignToBand; }
    void setAlignToBand(bool on) { m_alignToBand = on; }
    bool WordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on) { m_wordWrap = on; }
    // A transparent item paints no background; otherwise it is filled with Color.
    bool Transparent() const { return m_transparent; }
    void setTransparent(bool on) { m_transparent = on; }
    QColor Color() const { return m_color; }
    void setColor(const QColor& c) { m_color = c; }

    PrintEvent OnPrint;

    // The text this item prints in the current state of the run.
    virtual QString PrintText(const RunContext& context) const = 0;

private:
    TQRFont m_font;
    bool m_parentFont = true;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_autoSize = false;
    bool m_alignToBand = false;
    bool m_wordWrap = false;
    bool m_transparent = false;
    QColor m_color = Qt::white;
};

class TQRLabel : public TQRCustomLabel {
    Q_OBJECT
public:
    using TQRCustomLabel::TQRCustomLabel;
    // A carriage return splits the caption into lines; line feeds are dropped.
    QString Caption() const { return m_caption; }
    void setCaption(const QString& caption) { m_caption = caption; }
    QString PrintText(const RunContext&) const override { return m_caption; }

private:
    QString m_caption;
};

class TQRDBText : public TQRCustomLabel {
    Q_OBJECT
public:
    using TQRCustomLabel::TQRCustomLabel;
    ReportDataSource* DataSet() const { return m_dataSet; }
    void setDataSet(ReportDataSource* ds) { m_dataSet = ds; }
    QString DataField() const { return m_dataField; }
    void setDataField(const QString& name) { m_dataField = name; }
    QString PrintText(const RunContext& context) const override;

private:
    ReportDataSource* m_dataSet = nullptr;
    QString m_dataField;
};

class TQRSysData : public TQRCustomLabel {
    Q_OBJECT
public:
    using TQRCustomLabel::TQRCustomLabel;
    TQRSysDataType Data() const { return m_data; }
    void setData(TQRSysDataType d) { m_data = d; }
    // Printed in front of the value.
    QString Text() const { return m_text; }
    void setText(const QString& prefix) { m_text = prefix; }
    QString PrintText(const RunContext& context) const override;

private:
    TQRSysDataType m_data = TQRSysDataType::qrsDate;
    QString m_text;
};

class TQRShape : public TQRPrintable {
    Q_OBJECT
public:
    explicit TQRShape(TQRBand* band);
    TQRShapeType Shape() const { return m_shape; }
    void setShape(TQRShapeType s) { m_shape = s; }
    // Pen width is in pixels at 96 dots per inch.
    QPen Pen() const { return m_pen; }
    void setPen(const QPen& pen) { m_pen = pen; }
    QColor BrushColor() const { return m_brush; }
    void setBrushColor(const QColor& c) { m_brush = c; }

private:
    TQRShapeType m_shape = TQRShapeType::qrsRectangle;
    QPen m_pen;
    QColor m_brush = Qt::white;
};

class TQRBand : public QObject {
    Q_OBJECT
public:
    TQRBand(TQuickRep* report, TQRBandType type);

    TQuickRep* Report() const;
    TQRBandType BandType() const { return m_type; }
    void setBandType(TQRBandType t) { m_type = t; }
    double Height() const { return m_height; }
    void setHeight(double mm) { m_height = mm; }
    // Width in millimetres; 0 means the page's width between the margins.
    double Width() const;
    void setWidth(double mm) { m_width = mm; }
    QColor Color() const { return m_color; }
    void setColor(const QColor& c) { m_color = c; }
    TQRFont Font() const;
    void setFont(const TQRFont& f) {
        m_font = f;
        m_parentFont = false;
    }

    // The band's items in creation order (which is also painting order).
    std::vector<TQRPrintable*> Items() const;

private:
    TQRBandType m_type;
    double m_height = 10;
    double m_width = 0;
    QColor m_color = Qt::white;
    TQRFont m_font;
    bool m_parentFont = true;
};

struct TQRPage {
    double PaperWidth = 210; // A4 portrait, millimetres
    double PaperHeight = 297;
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    double TopMargin = 12.7;
    double BottomMargin = 12.7;
    double LeftMargin = 12.7;
    double RightMargin = 12.7;

    // Paper size as printed, the orientation applied.
    double Width() const;
    double Length() const;
};

class TQuickRep : public QObject {
    Q_OBJECT
public:
    // Called after every detail row (with the number of rows done) and after every
    // finished page; returning false stops the run.
    using RowHook = std::function<bool(int rowsDone)>;
    using PageSink = std::function<bool(LayoutPage&& page)>;

    explicit TQuickRep(QObject* parent = nullptr);
    ~TQuickRep() override;

    ReportDataSource* DataSet() const { return m_dataSet; }
    void setDataSet(ReportDataSource* ds) { m_dataSet = ds; }
    TQRPage& Page() { return m_page; }
    const TQRPage& Page() const { return m_page; }
    TQuickRepOptions Options() const { return m_options; }
    void setOptions(TQuickRepOptions o) { m_options = o; }
    bool PrintIfEmpty() const { return m_printIfEmpty; }
    void setPrintIfEmpty(bool on) { m_printIfEmpty = on; }
    TQRFont Font() const { return m_font; }
    void setFont(const TQRFont& f) { m_font = f; }
    // Shown in the preview's caption when not empty.
    QString ReportTitle() const { return m_title; }
    void setReportTitle(const QString& t) { m_title = t; }

    // The band of that kind, or nullptr; with several, the first created.
    TQRBand* Band(TQRBandType type) const;
    std::vector<TQRBand*> Bands() const;

    // One run over the data set. The run handles no events itself: a caller that
    // must keep the program usable meanwhile does so from `afterRow`.
    // Returns false when a hook or the sink stopped it.
    bool Run(const PageSink& sink, const RowHook& afterRow = {});
    // A whole run, its pages kept.
    std::vector<LayoutPage> Prepare();
    // A run painted into a paged device (a printer or a PDF writer), one device page
    // per report page. With a QPrinter its page range and copy count are honoured.
    // Returns false when the device could not be opened or the run was stopped.
    bool PrintTo(QPagedPaintDevice& device, const RowHook& afterRow = {});

    // Opens the preview window and returns when it is closed. Only one preview is
    // open at a time: while one is open this returns at once and changes nothing.
    void Preview();
    static bool PreviewOpen();

    // The printer settings of this report; they keep what the print dialog confirmed.
    QPrinter& Printer();
    // Shows the system's print dialog over `parent` for this report's printer; true
    // when confirmed, the settings then kept for every later run.
    bool PrinterSetup(QWidget* parent);
    // Prints to the report's printer with a progress window that can cancel it.
    // Without a usable printer nothing is printed and nothing is shown.
    void Print(QWidget* progressParent);

private:
    ReportDataSource* m_dataSet = nullptr;
    TQRPage m_page;
    TQuickRepOptions m_options = {};
    bool m_printIfEmpty = false;
    TQRFont m_font;
    QString m_title;
    std::unique_ptr<QPrinter> m_printer;
};

// The date as the system-data item prints it: in the regional short date format.
QString ShortDateText(const QDate& date);

} // namespace reporting

Q_DECLARE_OPERATORS_FOR_FLAGS(reporting::TFontStyles)
Q_DECLARE_OPERATORS_FOR_FLAGS(reporting::TQuickRepOptions)
