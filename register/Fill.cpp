#include "register/Fill.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/FloatMath.h"
#include "platform/widgets/MessageDlg.h"
#include "register/SuspendedViews.h"

namespace reg {

bool FillButtonEnabled(const QString& countText) {
    if (countText.isEmpty())
        return false;
    return rtl::StrToInt(countText) > 0;
}

double SupportChainage(float start, std::int64_t i, std::int32_t spacing) {
    // |i| and |spacing| stay below 2^32, so the product fits in 64 bits and
    // is held exactly by the extended format's 64-bit significand.
    const std::int64_t offsetMetres = i * static_cast<std::int64_t>(spacing);
    const rtl::Extended km = rtl::Add(rtl::Div(static_cast<rtl::Extended>(offsetMetres), 1000.0L),
                                      static_cast<rtl::Extended>(start));
    return rtl::ToDouble(km);
}

std::int64_t SupportNumber(Numbering mode, std::int64_t& first, std::int64_t i) {
    switch (mode) {
    case Numbering::Even:
        if (first % 2 != 0)
            ++first;
        return first + 2 * i;
    case Numbering::Odd:
        if (first % 2 == 0)
            ++first;
        return first + 2 * i;
    case Numbering::Continuous:
        break;
    }
    return first + i;
}

bool FillSection(data::TDataSet& supports, const FillFields& fields, const FillInputs& inputs,
                 const data::TField& sectionNumber) {
    SuspendedViews suspended(supports);
    const int count = rtl::StrToInt(inputs.count);
    const float start = rtl::Val(inputs.start);
    const int spacing = rtl::StrToInt(inputs.spacing);
    std::int64_t first = rtl::StrToInt(inputs.firstNumber);
    if (count < 0)
        return true;
    // The section must be stored, and stay so until the supports are: the
    // check holds the support table's lock, which a deletion of the section
    // by another copy of the program waits for.
    if (sectionNumber.IsNull() || !supports.MasterRecordStored()) {
        // The supports would go under a number no section has.
        suspended.resume();
        widgets::MessageDlg(QStringLiteral("Сначала выберите или сохраните участок."),
                            widgets::TMsgDlgType::mtInformation, widgets::mbOK);
        // A section another program deleted leaves the list.
        if (!sectionNumber.IsNull() && sectionNumber.DataSet())
            sectionNumber.DataSet()->Refresh();
        return false;
    }
    const auto mode = static_cast<Numbering>(inputs.numbering);
    for (std::int64_t i = 0; i <= count; ++i) {
        supports.Append();
        // A number out of range leaves the new support untouched, to be
        // dropped by the next move.
        const std::int64_t number = SupportNumber(mode, first, i);
        fields.nomeropory->checkRange(static_cast<double>(number));
        fields.nomeropory->setAsInteger(static_cast<int>(number));
        fields.kilometr->setAsFloat(SupportChainage(start, i, spacing));
        fields.line->setAsInteger(sectionNumber.AsInteger());
        fields.rOpory->setAsFloat(DefaultSupportResistance);
        try {
            supports.Post();
        } catch (...) {
            // A support the table refused ends the fill the same way: it is
            // dropped, so that no later move stores it.
            supports.Cancel();
            throw;
        }
    }
    return true;
}

} // namespace reg
