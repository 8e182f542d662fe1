/*
 * Gives the report layout tests an in-memory cursor and a fixed listing layout built over it.
 * ListSource holds a row vector and a position. The report moves that position with First and Next
 * and reads the current row through FieldText, while nextCalls and onNext let a test count or
 * watch the moves. ListingReport builds all its bands and items in the constructor and binds the
 * report and each detail field to the same source. A test can change items through the exposed
 * pointers before calling Prepare or Run.
 */
#pragma once
// A list-backed data source and a small framed table report over it, shaped
// like a real listing: page header with the date, title, column headings,
// detail rows, page footer with the page number.

#include "platform/reporting/QuickRep.h"

#include <QMap>
#include <QStringList>

#include <functional>
#include <vector>

namespace fixture {

class ListSource : public reporting::ReportDataSource {
public:
    using Row = QMap<QString, QString>;
    std::vector<Row> rows;
    int pos = 0;
    // Starts true, so a source the report has not yet opened reads as exhausted.
    bool eof = true;
    int nextCalls = 0;
    std::function<void(int pos)> onNext; // after every move by Next

    void First() override {
        pos = 0;
        eof = rows.empty();
    }
    // At the last row Next sets eof but leaves pos where it is, so after a full run the cursor
    // still stands on the last record; nextCalls counts every call, including that final one.
    void Next() override {
        ++nextCalls;
        if (pos + 1 < int(rows.size()))
            ++pos;
        else
            eof = true;
        if (onNext)
            onNext(pos);
    }
    bool Eof() const override { return eof; }
    // An empty source gives empty text for any field, and a field name the row lacks gives an
    // empty string through QMap::value.
    QString FieldText(const QString& name) const override {
        return rows.empty() ? QString() : rows[pos].value(name);
    }
    int RecordCount() const override { return int(rows.size()); }

    // Rows with "No" = 1..n, "Name" = "row <n>" and "Value".
    static ListSource numbered(int n) {
        ListSource s;
        for (int i = 1; i <= n; ++i)
            s.rows.push_back({{"No", QString::number(i)},
                              {"Name", QStringLiteral("row %1").arg(i)},
                              {"Value", QString::number(i * 10)}});
        return s;
    }
};

// Geometry of a framed listing on A4 with 12.7 mm margins: the first page holds
// 42 rows, every further page 47.
struct ListingReport {
    reporting::TQuickRep report;
    reporting::TQRBand* header;
    reporting::TQRBand* title;
    reporting::TQRBand* columns;
    reporting::TQRBand* detail;
    reporting::TQRBand* footer;
    reporting::TQRSysData* date;
    reporting::TQRLabel* caption;
    reporting::TQRSysData* pageNo;
    std::vector<reporting::TQRDBText*> fields;

    explicit ListingReport(reporting::ReportDataSource* data) {
        using namespace reporting;
        report.setDataSet(data);
        report.setOptions(FirstPageHeader | LastPageFooter);
        report.setPrintIfEmpty(true);
        // Every band gets this width; the layout tests expect each placed band to have exactly it.
        const double width = 184.68;
        const auto band = [&](TQRBandType type, double height, const char* name) {
            auto* b = new TQRBand(&report, type);
            b->setObjectName(QString::fromLatin1(name));
            b->setHeight(height);
            b->setWidth(width);
            return b;
        };
        // These heights set the page capacity: 297 − 2 × 12.7 = 271.6 mm, less header, column
        // headings and footer (8.73 + 6.35 + 5.29), leaves 251.23 mm, or 47 rows of 5.29; the
        // title's 25.66 mm on the first page leaves 225.57 mm, or 42 rows.
        header = band(TQRBandType::rbPageHeader, 8.73, "Header");
        title = band(TQRBandType::rbTitle, 25.66, "Title");
        columns = band(TQRBandType::rbColumnHeader, 6.35, "Columns");
        detail = band(TQRBandType::rbDetail, 5.29, "Detail");
        footer = band(TQRBandType::rbPageFooter, 5.29, "Footer");

        date = new TQRSysData(header);
        date->setObjectName("Date");
        date->setData(TQRSysDataType::qrsDate);
        date->setText(QStringLiteral("Printed "));
        date->setFont({"Times New Roman", 13});
        date->setAlignment(Qt::AlignRight);
        date->setAutoSize(true);
        // Right-aligned and auto-sized, so the layout keeps the right edge at 150 + 33.36 = 183.36
        // and fits the width to the text.
        date->setBounds(150, 2.12, 33.36, 4.5);

        caption = new TQRLabel(title);
        caption->setObjectName("Caption");
        caption->setFont({"Times New Roman", 16, fsBold | fsUnderline});
        caption->setAlignment(Qt::AlignHCenter);
        caption->setAlignToBand(true);
        caption->setAutoSize(true);
        caption->setBounds(10, 3.175, 100, 18.26);
        // The \r splits the caption into lines; with AlignToBand the sized label is centred on the
        // band rather than on its own box.
        caption->setCaption(QStringLiteral("Listing\rof rows"));

        const QStringList fieldNames{"No", "Name", "Value"};
        const QStringList headings{"Number", "Name", "Value"};
        for (int c = 0; c < 3; ++c) {
            const double left = c * 30.0;
            auto* cell = new TQRShape(columns);
            cell->setObjectName(QStringLiteral("HeadCell%1").arg(c + 1));
            cell->setBounds(left, 0, 30, 6.61);
            auto* heading = new TQRLabel(columns);
            heading->setObjectName(QStringLiteral("Heading%1").arg(c + 1));
            heading->setCaption(headings[c]);
            heading->setFont({"Times New Roman", 16});
            heading->setAlignment(Qt::AlignHCenter);
            heading->setWordWrap(true);
            heading->setBounds(left + 0.53, 0.53, 28.9, 5.29);
        }
        // Columns are 30 apart; each detail row draws a frame cell per column and, inside it, a
        // text inset by 0.53 on both axes.
        for (int c = 0; c < 3; ++c) {
            const double left = c * 30.0;
            auto* cell = new TQRShape(detail);
            cell->setObjectName(QStringLiteral("Cell%1").arg(c + 1));
            cell->setBounds(left, 0, 30, 5.29);
        }
        for (int c = 0; c < 3; ++c) {
            const double left = c * 30.0;
            auto* f = new TQRDBText(detail);
            f->setObjectName(QStringLiteral("Field%1").arg(c + 1));
            // Each field reads the same source the report moves, so its text comes from the row
            // the cursor is on when the band is laid out.
            f->setDataSet(data);
            f->setDataField(fieldNames[c]);
            f->setAlignment(c == 1 ? Qt::AlignLeft : Qt::AlignRight);
            f->setWordWrap(true);
            f->setBounds(left + 0.53, 0.53, 28.9, 4.5);
            fields.push_back(f);
        }
        pageNo = new TQRSysData(footer);
        pageNo->setObjectName("PageNo");
        pageNo->setData(TQRSysDataType::qrsPageNumber);
        pageNo->setFont({"Times New Roman", 13});
        pageNo->setAutoSize(true);
        pageNo->setBounds(86.78, 0.26, 10, 4.5);
    }
};

} // namespace fixture
