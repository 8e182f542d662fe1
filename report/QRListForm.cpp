/*
 * Builds the support assessment report in code: a page header with the date, a title, a column
 * header of bordered headings, a detail band that prints one row per support from a
 * DataSetReportSource, and a page footer with the page number. Bands, cells, headings and data
 * items are declared in tables. Loops create them and store each object in the form member that
 * its entry names. The print hook of every data item makes the row bold when the support's current
 * is over the leakage limit.
 */
#include "report/QRListForm.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "report/DataSetReportSource.h"
#include "tables/LeakageLimit.h"

namespace {

using namespace reporting;
using Form = TQRListForm;

const TQRFont kArial10{QStringLiteral("Arial"), 13};
const TQRFont kTimes12{QStringLiteral("Times New Roman"), 16};
const TQRFont kTimes10{QStringLiteral("Times New Roman"), 13};

// All bands span the printable width of the A4 page (698 px at 96 dpi).
constexpr double kBandWidth = 184.68;

// Through the member pointer, the loop stores each created band in its form field, and the name
// becomes the band's object name.
struct BandDecl {
    TQRBand* Form::*member;
    const char* name;
    TQRBandType type;
    double height;
    const TQRFont* font; // null: the report's font
};

// In printing order.
const BandDecl kBands[] = {
    {&Form::QRBand5, "QRBand5", TQRBandType::rbPageHeader, 8.73, nullptr},
    {&Form::QRBand3, "QRBand3", TQRBandType::rbTitle, 25.66, nullptr},
    {&Form::QRBand2, "QRBand2", TQRBandType::rbColumnHeader, 6.35, &kTimes12},
    {&Form::QRBand1, "QRBand1", TQRBandType::rbDetail, 5.29, &kArial10},
    {&Form::QRBand4, "QRBand4", TQRBandType::rbPageFooter, 5.29, nullptr},
};

// Cells of the header and of every row share their border lines.
struct CellDecl {
    // Left and width apply to both shapes, so the header rectangle of a column and the rectangle
    // in every row line up.
    TQRShape* Form::*header; // 6.61 mm tall
    const char* headerName;
    TQRShape* Form::*detail; // the full 5.29 mm of the row
    const char* detailName;
    double left;
    double width;
};

// Each cell starts where the one before it ends: 0.00 + 27.52 = 27.52, and 27.52 + 26.19 = 53.71.
// The last one ends at 158.49 + 26.19 = 184.68, the band width.
const CellDecl kCells[] = {
    {&Form::QRShape8, "QRShape8", &Form::QRShape1, "QRShape1", 0.00, 27.52},
    {&Form::QRShape9, "QRShape9", &Form::QRShape2, "QRShape2", 27.52, 26.19},
    {&Form::QRShape10, "QRShape10", &Form::QRShape3, "QRShape3", 53.71, 26.19},
    {&Form::QRShape11, "QRShape11", &Form::QRShape4, "QRShape4", 79.90, 26.19},
    {&Form::QRShape12, "QRShape12", &Form::QRShape5, "QRShape5", 106.10, 26.19},
    {&Form::QRShape13, "QRShape13", &Form::QRShape6, "QRShape6", 132.29, 26.19},
    {&Form::QRShape14, "QRShape14", &Form::QRShape7, "QRShape7", 158.49, 26.19},
};

// Column headings: 0.53 mm below the band's top, 5.29 mm tall, centred, wrapped.
struct HeadingDecl {
    TQRLabel* Form::*member;
    const char* name;
    double left;
    double width;
    const char* caption; // UTF-8
};

// Each heading sits inside its cell. For example, the first starts at 0.53 with width 26.46, which
// leaves 27.52 − 26.46 = 1.06 mm of the cell, shared between its two sides.
const HeadingDecl kHeadings[] = {
    {&Form::QRLabel1, "QRLabel1", 0.53, 26.46, "№ опоры"},
    {&Form::QRLabel2, "QRLabel2", 28.05, 25.14, "Тип опоры"},
    {&Form::QRLabel3, "QRLabel3", 54.24, 25.14, "Пикетаж"},
    {&Form::QRLabel4, "QRLabel4", 80.43, 25.14, "U измереное"},
    {&Form::QRLabel5, "QRLabel5", 106.63, 25.14, "U расчетное"},
    {&Form::QRLabel6, "QRLabel6", 132.82, 25.14, "R опоры"},
    {&Form::QRLabel7, "QRLabel7", 159.01, 25.14, "I опоры"},
};

// Data items of a row: 0.53 mm below the band's top, 4.50 mm tall, wrapped,
// each printing its field's display text.
struct FieldItemDecl {
    TQRDBText* Form::*member;
    const char* name;
    const char* field;
    double left;
    double width;
    Qt::Alignment alignment;
};

// The first cell holds two items: the number from 0.53 to 20.64 and Index from 21.17 to 26.99,
// both within 0 to 27.52. The other items use the left and width of their heading.
const FieldItemDecl kFieldItems[] = {
    {&Form::QRDBText1, "QRDBText1", "Nomeropory", 0.53, 20.11, Qt::AlignRight},
    {&Form::QRDBText2, "QRDBText2", "Index", 21.17, 5.82, Qt::AlignLeft},
    {&Form::QRDBText3, "QRDBText3", "Tipopory", 28.05, 25.14, Qt::AlignHCenter},
    {&Form::QRDBText4, "QRDBText4", "Kilometr", 54.24, 25.14, Qt::AlignRight},
    {&Form::QRDBText5, "QRDBText5", "U_izmer", 80.43, 25.14, Qt::AlignRight},
    {&Form::QRDBText6, "QRDBText6", "U_ras", 106.63, 25.14, Qt::AlignRight},
    {&Form::QRDBText7, "QRDBText7", "R_opory", 132.82, 25.14, Qt::AlignRight},
    {&Form::QRDBText8, "QRDBText8", "I_opory", 159.01, 25.14, Qt::AlignRight},
};

// The title as designed; the print command replaces it before every preview.
const char* const kDesignTitle =
    "Оценка опасности электрокоррозии арматуры железобетонных опор контактной сети по участку";

} // namespace

// The form owns the report source, and the source holds table1 through a guarded pointer. The
// source must exist before createComponents, which hands it to the report and to every data item.
TQRListForm::TQRListForm(data::TDataSet* table1, QWidget* parent)
    : QWidget(parent), m_source(std::make_unique<DataSetReportSource>(table1)) {
    setObjectName(QStringLiteral("QRListForm"));
    createComponents();
}

TQRListForm::~TQRListForm() = default;

data::TDataSet* TQRListForm::DataSet() const {
    return m_source->DataSet();
}

void TQRListForm::createComponents() {
    QuickRep1 = new TQuickRep(this);
    QuickRep1->setObjectName(QStringLiteral("QuickRep1"));
    QuickRep1->setDataSet(m_source.get());
    QuickRep1->Page() = TQRPage{}; // A4 portrait, 12.7 mm margins all round
    QuickRep1->setOptions(FirstPageHeader | LastPageFooter);
    QuickRep1->setPrintIfEmpty(true);
    QuickRep1->setFont(kArial10);
    QuickRep1->setReportTitle(QString());

    // Bands are created in the order of kBands. Each one gets the full width and a white fill, and
    // keeps the report's font unless its entry names another.
    for (const BandDecl& d : kBands) {
        auto* band = new TQRBand(QuickRep1, d.type);
        band->setObjectName(QLatin1String(d.name));
        band->setHeight(d.height);
        band->setWidth(kBandWidth);
        band->setColor(Qt::white);
        if (d.font)
            band->setFont(*d.font);
        this->*d.member = band;
    }

    // Rectangles first: the texts on them paint over their white fill.
    for (const CellDecl& c : kCells) {
        auto* head = new TQRShape(QRBand2);
        head->setObjectName(QLatin1String(c.headerName));
        head->setBounds(c.left, 0, c.width, 6.61);
        this->*c.header = head;
        auto* cell = new TQRShape(QRBand1);
        cell->setObjectName(QLatin1String(c.detailName));
        cell->setBounds(c.left, 0, c.width, 5.29);
        this->*c.detail = cell;
    }
    for (const HeadingDecl& h : kHeadings) {
        auto* label = new TQRLabel(QRBand2);
        label->setObjectName(QLatin1String(h.name));
        // The heading ends 0.53 + 5.29 = 5.82 mm below the band's top, inside the 6.61 mm header
        // rectangle.
        label->setBounds(h.left, 0.53, h.width, 5.29);
        label->setCaption(QString::fromUtf8(h.caption));
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        this->*h.member = label;
    }
    for (const FieldItemDecl& f : kFieldItems) {
        auto* item = new TQRDBText(QRBand1);
        item->setObjectName(QLatin1String(f.name));
        // The item ends 0.53 + 4.50 = 5.03 mm below the band's top, within the 5.29 mm row.
        item->setBounds(f.left, 0.53, f.width, 4.50);
        item->setDataSet(m_source.get());
        item->setDataField(QLatin1String(f.field));
        item->setAlignment(f.alignment);
        item->setWordWrap(true);
        // All eight items share this one hook. It reads the row's I_opory rather than the item's
        // own field, so every item of an over-limit row turns bold together.
        item->OnPrint = [this](TQRCustomLabel* sender, QString& value) {
            QRDBText1Print(sender, value);
        };
        this->*f.member = item;
    }

    QRLabel8 = new TQRLabel(QRBand3);
    QRLabel8->setObjectName(QStringLiteral("QRLabel8"));
    QRLabel8->setFont({QStringLiteral("Times New Roman"), 16, fsBold | fsUnderline});
    QRLabel8->setAlignment(Qt::AlignHCenter);
    QRLabel8->setAlignToBand(true);
    QRLabel8->setAutoSize(true);
    // The title spans the full band width, starting 3.175 mm below the top of the title band.
    QRLabel8->setBounds(0, 3.175, kBandWidth, 18.26);
    QRLabel8->setCaption(QString::fromUtf8(kDesignTitle));

    // Date at the top right: its right edge stays at 183.36 mm as its text grows.
    QRSysData2 = new TQRSysData(QRBand5);
    QRSysData2->setObjectName(QStringLiteral("QRSysData2"));
    QRSysData2->setData(TQRSysDataType::qrsDate);
    QRSysData2->setText(QStringLiteral("Отчет от "));
    QRSysData2->setFont(kTimes10);
    QRSysData2->setAlignment(Qt::AlignRight);
    QRSysData2->setAutoSize(true);
    // The left edge is 183.36 − 40.0 = 143.36 mm, so the right edge starts at 183.36. With right
    // alignment and autosize, a longer text grows to the left.
    QRSysData2->setBounds(183.36 - 40.0, 2.12, 40.0, 4.50);

    // Page number at the bottom: its left edge stays at 86.78 mm.
    QRSysData1 = new TQRSysData(QRBand4);
    QRSysData1->setObjectName(QStringLiteral("QRSysData1"));
    QRSysData1->setData(TQRSysDataType::qrsPageNumber);
    QRSysData1->setFont(kTimes10);
    QRSysData1->setAlignment(Qt::AlignLeft);
    QRSysData1->setAutoSize(true);
    // With left alignment and autosize, a longer page number grows to the right from 86.78 mm.
    QRSysData1->setBounds(86.78, 0.26, 10.0, 4.50);
}

void TQRListForm::QRDBText1Print(TQRCustomLabel* sender, QString& value) {
    // The hook changes only the font style; the printed value stays as the item produced it.
    Q_UNUSED(value);
    // Without a dataset the current is taken as 0, which is not over the limit, so the row prints
    // in the regular style. The field is looked up through the source's name cache.
    const double current = DataSet() ? m_source->Field(QStringLiteral("I_opory"))->AsFloat() : 0.0;
    // The style is set on every row, bold or plain, so a bold over-limit row does not leave the
    // rows after it bold.
    sender->setFontStyle(IsOverLeakageLimit(current) ? TFontStyles(fsBold) : TFontStyles());
}
