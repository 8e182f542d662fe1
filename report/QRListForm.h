#pragma once
// The report form: the assessment report of the current section's supports,
// run over the main window's support table. The form itself is never shown;
// the main window's print command sets the title label and asks the report
// for its preview.

#include "platform/reporting/QuickRep.h"

#include <QWidget>

#include <memory>

namespace data {
class TDataSet;
class TField;
} // namespace data

class DataSetReportSource;

class TQRListForm : public QWidget {
    Q_OBJECT
public:
    // Binds the report to the given support table (the main window's Table1).
    explicit TQRListForm(data::TDataSet* table1, QWidget* parent = nullptr);
    ~TQRListForm() override;

    // The support table the report runs over.
    data::TDataSet* DataSet() const;

    reporting::TQuickRep* QuickRep1 = nullptr;
    reporting::TQRBand* QRBand2 = nullptr; // column header
    reporting::TQRBand* QRBand1 = nullptr; // detail
    reporting::TQRDBText* QRDBText2 = nullptr;
    reporting::TQRDBText* QRDBText3 = nullptr;
    reporting::TQRDBText* QRDBText4 = nullptr;
    reporting::TQRDBText* QRDBText5 = nullptr;
    reporting::TQRShape* QRShape1 = nullptr;
    reporting::TQRShape* QRShape2 = nullptr;
    reporting::TQRShape* QRShape3 = nullptr;
    reporting::TQRShape* QRShape4 = nullptr;
    reporting::TQRShape* QRShape5 = nullptr;
    reporting::TQRShape* QRShape6 = nullptr;
    reporting::TQRShape* QRShape7 = nullptr;
    reporting::TQRDBText* QRDBText1 = nullptr;
    reporting::TQRDBText* QRDBText6 = nullptr;
    reporting::TQRDBText* QRDBText7 = nullptr;
    reporting::TQRShape* QRShape8 = nullptr;
    reporting::TQRShape* QRShape9 = nullptr;
    reporting::TQRShape* QRShape10 = nullptr;
    reporting::TQRShape* QRShape11 = nullptr;
    reporting::TQRShape* QRShape12 = nullptr;
    reporting::TQRShape* QRShape13 = nullptr;
    reporting::TQRShape* QRShape14 = nullptr;
    reporting::TQRLabel* QRLabel1 = nullptr;
    reporting::TQRLabel* QRLabel2 = nullptr;
    reporting::TQRLabel* QRLabel3 = nullptr;
    reporting::TQRLabel* QRLabel4 = nullptr;
    reporting::TQRLabel* QRLabel5 = nullptr;
    reporting::TQRLabel* QRLabel6 = nullptr;
    reporting::TQRLabel* QRLabel7 = nullptr;
    reporting::TQRBand* QRBand3 = nullptr; // title
    reporting::TQRLabel* QRLabel8 = nullptr;
    reporting::TQRDBText* QRDBText8 = nullptr;
    reporting::TQRBand* QRBand4 = nullptr; // page footer
    reporting::TQRSysData* QRSysData1 = nullptr;
    reporting::TQRBand* QRBand5 = nullptr; // page header
    reporting::TQRSysData* QRSysData2 = nullptr;

    // Print event of every data item: bold for a support over the leakage limit,
    // regular type otherwise.
    void QRDBText1Print(reporting::TQRCustomLabel* sender, QString& value);

private:
    void createComponents();

    std::unique_ptr<DataSetReportSource> m_source;
};
