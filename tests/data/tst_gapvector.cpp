// The gap sequence behind a dataset's view, against std::vector: random runs
// of every operation with fixed seeds, the edges (empty, front and back,
// growth, after assign and clear), and erased elements let go at once.

#include "platform/data/GapVector.h"

#include <QtTest>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

using data::GapVector;

namespace {

// The first index where the two differ (through the const and the non-const
// operator[]), or a description of the size mismatch; empty when equal.
QString difference(GapVector<std::string>& gap, const std::vector<std::string>& ref) {
    if (gap.size() != ref.size())
        return QStringLiteral("size %1, expected %2").arg(gap.size()).arg(ref.size());
    if (gap.empty() != ref.empty())
        return QStringLiteral("empty() wrong");
    if (gap.capacity() < gap.size())
        return QStringLiteral("capacity %1 below size %2").arg(gap.capacity()).arg(gap.size());
    const GapVector<std::string>& constGap = gap;
    for (std::size_t i = 0; i < ref.size(); ++i) {
        if (gap[i] != ref[i] || constGap[i] != ref[i])
            return QStringLiteral("at %1: '%2', expected '%3'")
                .arg(i)
                .arg(QString::fromStdString(gap[i]), QString::fromStdString(ref[i]));
    }
    return {};
}

std::vector<std::string> numbered(int from, int count) {
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i)
        items.push_back("a" + std::to_string(from + i));
    return items;
}

} // namespace

class TestGapVector : public QObject {
    Q_OBJECT

private slots:
    void randomOperations_data();
    void randomOperations();
    void edges();
    void erasedElementsAreLetGo();
};

void TestGapVector::randomOperations_data() {
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<bool>("nearLast"); // positions near the previous change, as a cursor moves
    QTest::addColumn<int>("insertPercent");

    QTest::newRow("near the last change, growing") << quint64(1) << true << 60;
    QTest::newRow("near the last change, balanced") << quint64(2) << true << 50;
    QTest::newRow("anywhere, growing") << quint64(3) << false << 60;
    QTest::newRow("anywhere, balanced") << quint64(4) << false << 50;
    QTest::newRow("anywhere, shrinking") << quint64(5) << false << 40;
}

void TestGapVector::randomOperations() {
    QFETCH(quint64, seed);
    QFETCH(bool, nearLast);
    QFETCH(int, insertPercent);

    std::mt19937_64 random(seed);
    const auto below = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    GapVector<std::string> gap;
    std::vector<std::string> ref;
    std::size_t last = 0;
    int next = 0;
    // A position in [0, size + extra): near the previous one or anywhere.
    const auto position = [&](std::size_t extra) {
        const std::size_t limit = ref.size() + extra;
        if (!nearLast)
            return below(limit);
        const long moved = long(std::min(last, limit - 1)) + long(below(7)) - 3;
        return std::size_t(std::clamp(moved, 0L, long(limit) - 1));
    };

    for (int step = 0; step < 20000; ++step) {
        const std::size_t roll = below(10000);
        QString what;
        if (roll < std::size_t(insertPercent) * 90) { // of the 9000 that insert or erase
            last = position(1);
            std::string item = "i" + std::to_string(next++);
            ref.insert(ref.begin() + std::ptrdiff_t(last), item);
            gap.insert(last, std::move(item));
            what = QStringLiteral("insert at %1").arg(last);
        } else if (roll < 9000) {
            if (ref.empty())
                continue;
            last = position(0);
            ref.erase(ref.begin() + std::ptrdiff_t(last));
            gap.erase(last);
            what = QStringLiteral("erase at %1").arg(last);
        } else if (roll < 9990) {
            if (ref.empty())
                continue;
            const std::size_t at = below(ref.size());
            ref[at] = gap[at] = "w" + std::to_string(next++);
            what = QStringLiteral("write at %1").arg(at);
        } else if (roll < 9995) {
            const int count = int(below(50));
            ref = numbered(next, count);
            gap.assign(numbered(next, count));
            next += count;
            last = below(ref.size() + 1);
            what = QStringLiteral("assign %1").arg(count);
        } else {
            ref.clear();
            gap.clear();
            last = 0;
            what = QStringLiteral("clear");
        }
        const QString diff = difference(gap, ref);
        QVERIFY2(diff.isEmpty(),
                 qPrintable(QStringLiteral("step %1 (%2): %3").arg(step).arg(what, diff)));
    }
}

void TestGapVector::edges() {
    GapVector<std::string> gap;
    std::vector<std::string> ref;
    QVERIFY(gap.empty());
    QCOMPARE(gap.size(), std::size_t(0));
    QCOMPARE(gap.capacity(), std::size_t(0));

    // Front and back of a sequence that grows from nothing, past several
    // reallocations, then shrinks from both ends to nothing.
    for (int i = 0; i < 300; ++i) {
        const bool front = i % 3 == 0;
        std::string item = "e" + std::to_string(i);
        ref.insert(front ? ref.begin() : ref.end(), item);
        gap.insert(front ? 0 : gap.size(), std::move(item));
        QVERIFY2(difference(gap, ref).isEmpty(), qPrintable(difference(gap, ref)));
    }
    for (int i = 0; !ref.empty(); ++i) {
        const bool front = i % 2 == 0;
        ref.erase(front ? ref.begin() : ref.end() - 1);
        gap.erase(front ? 0 : gap.size() - 1);
        QVERIFY2(difference(gap, ref).isEmpty(), qPrintable(difference(gap, ref)));
    }
    QVERIFY(gap.empty());

    // After assign the storage is full: the first change at either end or in
    // the middle must make room or open a gap of its own.
    for (const char* where : {"insert front", "insert back", "insert middle", "erase front",
                              "erase back", "erase middle"}) {
        const std::string w = where;
        ref = numbered(0, 5);
        gap.assign(numbered(0, 5));
        QVERIFY(difference(gap, ref).isEmpty());
        const std::size_t at = w.ends_with("front") ? 0 : w.ends_with("middle") ? 2 : 4;
        if (w.starts_with("insert")) {
            const std::size_t insertAt = w.ends_with("back") ? 5 : at;
            ref.insert(ref.begin() + std::ptrdiff_t(insertAt), "new");
            gap.insert(insertAt, std::string("new"));
        } else {
            ref.erase(ref.begin() + std::ptrdiff_t(at));
            gap.erase(at);
        }
        QVERIFY2(difference(gap, ref).isEmpty(),
                 qPrintable(QString::fromStdString(w) + ": " + difference(gap, ref)));
    }

    // An empty assign, and clear: the storage is given back, and the
    // sequence is usable again.
    gap.assign({});
    QVERIFY(gap.empty());
    gap.insert(0, std::string("x"));
    QCOMPARE(gap.size(), std::size_t(1));
    QCOMPARE(gap[0], std::string("x"));
    gap.clear();
    QVERIFY(gap.empty());
    QCOMPARE(gap.capacity(), std::size_t(0));
    gap.insert(0, std::string("y"));
    gap.insert(0, std::string("z"));
    QCOMPARE(gap[0], std::string("z"));
    QCOMPARE(gap[1], std::string("y"));
}

// The dataset's records hold their values until the element goes: an erased
// element, and every element at clear, is let go at once, not when its slot
// is next written.
void TestGapVector::erasedElementsAreLetGo() {
    std::vector<std::shared_ptr<int>> items;
    GapVector<std::shared_ptr<int>> gap;
    for (int i = 0; i < 40; ++i) {
        items.push_back(std::make_shared<int>(i));
        gap.insert(gap.size(), std::shared_ptr<int>(items.back()));
    }
    for (const auto& item : items)
        QCOMPARE(item.use_count(), 2L); // growth moved them, kept no copies

    gap.erase(10);
    QCOMPARE(items[10].use_count(), 1L);
    gap.erase(0);
    QCOMPARE(items[0].use_count(), 1L);
    gap.erase(gap.size() - 1);
    QCOMPARE(items[39].use_count(), 1L);
    QCOMPARE(*gap[9], 11);

    gap.clear();
    for (const auto& item : items)
        QCOMPARE(item.use_count(), 1L);
}

QTEST_GUILESS_MAIN(TestGapVector)
#include "tst_gapvector.moc"
