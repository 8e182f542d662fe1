/*
 * Titles the assessment report with the current section's name and opens its preview.
 */
#include "report/PrintCommand.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "report/QRListForm.h"

const char* const kReportTitleText = "Оценка опасности электрокоррозии\r"
                                     "арматуры железобетонных опор контактной сети\r"
                                     "по участку ";

void RunPrintCommand(TQRListForm& form, const data::TField& sectionName) {
    const data::TDataSet* table2 = sectionName.DataSet();
    // A field without a dataset, or a section table with no record, gives an empty name, so the
    // title ends with the fixed text alone.
    const QString section = !table2 || table2->IsEmpty() ? QString() : sectionName.AsString();
    form.QRLabel8->setCaption(QString::fromUtf8(kReportTitleText) + section);
    form.QuickRep1->Preview();
}
