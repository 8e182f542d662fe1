#include "register/Calculation.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/rtl/FloatMath.h"
#include "platform/widgets/MessageDlg.h"
#include "register/SuspendedViews.h"

#include <QString>
#include <QVariant>

namespace reg {

using rtl::Extended;

double RoundToDecimals(std::uint8_t n, double x) {
    std::int32_t m = 1;
    for (std::uint8_t i = 0; i < n; ++i)
        m *= 10;
    const Extended p = rtl::Mul(static_cast<Extended>(m), static_cast<Extended>(x));
    const std::int64_t k = rtl::Round(p);
    return rtl::ToDouble(rtl::Div(static_cast<Extended>(k), static_cast<Extended>(m)));
}

namespace {

// The constant 1000 of the current formula is a single-precision value.
constexpr float kThousand = 1000.0f;

bool isMeasured(const SupportFields& f) {
    return !f.uIzmer->Text().isEmpty();
}

// Moves to the record whose key is `key`, if the view holds it; otherwise
// stays on the first record. The view is walked by position: the controls
// are suspended, so nothing repaints meanwhile.
void moveToKey(data::TDataSet& table, data::TField* keyField, const QVariant& key) {
    table.First();
    if (!key.isValid())
        return;
    const int count = table.RecordCount();
    for (int pos = 1; pos <= count; ++pos) {
        table.setRecNo(pos);
        if (keyField->Value() == key)
            return;
    }
    table.First();
}

// Writes U_ras and I_opory of the current support, stores it and steps on.
void writeSupport(data::TDataSet& table, const SupportFields& f, float startKm, float startU,
                  float gradient) {
    table.Edit();
    try {
        const Extended diff = rtl::Sub(static_cast<Extended>(f.kilometr->AsFloat()), startKm);
        const Extended t = rtl::Add(rtl::Mul(diff, gradient), startU);
        f.uRas->setAsFloat(RoundToDecimals(1, rtl::ToDouble(t)));

        const double uRas = f.uRas->AsFloat();
        Extended q =
            rtl::Div(static_cast<Extended>(uRas), static_cast<Extended>(f.rOpory->AsFloat()));
        q = rtl::Mul(q, kThousand);
        q = rtl::Mul(q, kThousand);
        const std::int64_t microAmps = rtl::Round(q);
        f.iOpory->setAsFloat(rtl::ToDouble(rtl::Div(static_cast<Extended>(microAmps), kThousand)));
    } catch (const rtl::EMathError&) {
        // A support whose values can't be formed keeps what it has stored: a
        // half-written change (new voltage, old current) must not be stored by
        // whatever moves the cursor next.
        table.Cancel();
        throw;
    }
    try {
        table.Post();
    } catch (...) {
        // A support the table refused keeps what it has stored: its new
        // values are dropped, never stored by a later move.
        table.Cancel();
        throw;
    }
    table.Next();
}

// The walk over the view as it stands (no filter expression in force).
void walk(data::TDataSet& table, const SupportFields& f) {
    const int savedPosition = table.RecNo();

    table.First();
    if (!isMeasured(f)) {
        widgets::MessageDlg(QStringLiteral("Нет замера на первой опоре!"),
                            widgets::TMsgDlgType::mtInformation, widgets::mbOK, 0);
        return;
    }
    table.Last();
    if (!isMeasured(f)) {
        widgets::MessageDlg(QStringLiteral("Нет замера на последней опоре!"),
                            widgets::TMsgDlgType::mtInformation, widgets::mbOK, 0);
        return;
    }

    table.First();
    for (;;) {
        const float startKm = rtl::ToSingle(f.kilometr->AsFloat());
        const float startU = rtl::ToSingle(f.uIzmer->AsFloat());
        const int startPosition = table.RecNo();

        do {
            table.Next();
        } while (!isMeasured(f));

        const float endKm = rtl::ToSingle(f.kilometr->AsFloat());
        const float endU = rtl::ToSingle(f.uIzmer->AsFloat());
        const int endPosition = table.RecNo();

        const float gradient =
            rtl::ToSingle(rtl::Div(rtl::Sub(endU, startU), rtl::Sub(endKm, startKm)));

        table.setRecNo(startPosition);
        for (int pos = startPosition; pos <= endPosition; ++pos)
            writeSupport(table, f, startKm, startU, gradient);

        if (endPosition == table.RecordCount())
            break;
        table.Prior();
    }

    table.setRecNo(savedPosition);
}

} // namespace

void CalculateSection(data::TDataSet& table, const SupportFields& f) {
    SuspendedViews suspended(table);

    const bool filterInForce = table.Filtered() && !table.Filter().isEmpty();
    if (!filterInForce) {
        walk(table, f);
        return;
    }

    // Interpolating over the filtered view would pair the wrong supports and
    // skip the hidden ones: lift the filter for the walk, then restore it with
    // the support that was current before current again where it still shows.
    table.CheckBrowseMode();
    const QVariant savedKey = table.IsEmpty() ? QVariant() : f.key->Value();
    table.setFiltered(false);
    try {
        walk(table, f);
    } catch (...) {
        // A support whose store was refused is still pending: drop it, or
        // applying the filter again would try to store it, fail the same way
        // and leave the filter lifted.
        table.Cancel();
        const QVariant keyAtError = table.IsEmpty() ? QVariant() : f.key->Value();
        table.setFiltered(true);
        moveToKey(table, f.key, keyAtError);
        throw;
    }
    const QVariant keyAfter = table.IsEmpty() ? QVariant() : f.key->Value();
    table.setFiltered(true);
    moveToKey(table, f.key, savedKey.isValid() ? savedKey : keyAfter);
}

} // namespace reg
