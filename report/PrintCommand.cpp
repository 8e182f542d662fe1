#include "report/PrintCommand.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "report/QRListForm.h"

const char* const kReportTitleText = "Оценка опасности электрокоррозии\r"
                                     "арматуры железобетонных опор контактной сети\r"
                                     "по участку ";

void RunPrintCommand(TQRListForm& form, data::TDataSet& table2) {
    data::TField* name = table2.FieldByName(QStringLiteral("line"));
    const QString section = table2.IsEmpty() ? QString() : name->AsString();
    form.QRLabel8->setCaption(QString::fromUtf8(kReportTitleText) + section);
    form.QuickRep1->Preview();
}
