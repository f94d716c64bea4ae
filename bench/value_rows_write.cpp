// Writing history rows into the real Firebird database, one way against another: rows per
// statement and rows per transaction, and what preparing a statement of 20 rows costs.
// Not run by ctest. Needs VERIDANE_TEST_INI (the test login).
//
//   bench_value_rows_write [--rows 100000]

#include "platform/firebird/transaction.h"
#include "program_folder_fixture.h"
#include "service/value_rows.h"
#include "value_rows_floor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <optional>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int total = 100000;
    const QStringList args = app.arguments();
    // toInt gives 0 for text that is not a number, so the lower bound turns that, like zero and
    // negatives, into a run with one row.
    if (args.size() > 2 && args.at(1) == QLatin1String("--rows"))
        total = std::max(1, args.at(2).toInt());
    testing_support::ProgramFolderFixture folder;
    fb::Database &db = folder.database();
    int key = 0;
    // Times one way of writing. Each run gets a device of its own, because makeValueRows starts at
    // the same time in every run and only the key tells the rows apart. The device and the rows
    // are made before the clock starts.
    const auto run = [&](const char *name,
                         const std::function<void(const std::vector<ValueRow> &)> &write) {
        folder.addDevice(++key, QStringLiteral("Becken %1").arg(key), 0, QString(), 0);
        const std::vector<ValueRow> rows = makeValueRows(total, key);
        QElapsedTimer t;
        t.start();
        write(rows);
        const double s = t.nsecsElapsed() / 1e9;
        std::printf("%-50s %8.0f rows/s\n", name, total / s);
        // Flushed so that each result shows when its run ends, even if the output goes to a pipe.
        std::fflush(stdout);
    };
    // Turns a writer of one portion into a writer of all rows, the form run expects. With 100 rows
    // a portion and 100 portions a transaction, 100000 rows take 1000 calls and 10 commits.
    const auto portions =
        [&](int portion, int perTransaction,
            const std::function<void(fb::Transaction &, const std::vector<ValueRow> &)> &write) {
            // The parameters are copied into the returned closure because they end with this call;
            // db outlives the closure and is taken by reference.
            return [=, &db](const std::vector<ValueRow> &rows) {
                for (size_t first = 0; first < rows.size();) {
                    fb::Transaction tr = db.begin();
                    for (int p = 0; p < perTransaction && first < rows.size(); ++p) {
                        const size_t n = std::min<size_t>(size_t(portion), rows.size() - first);
                        write(tr, std::vector<ValueRow>(rows.begin() + qsizetype(first),
                                                        rows.begin() + qsizetype(first + n)));
                        first += n;
                    }
                    tr.commit();
                }
            };
        };
    const auto each = [](fb::Transaction &tr, const std::vector<ValueRow> &rows) {
        writeValueRowsEach(tr, rows, [](size_t, const QString &) {});
    };
    run("writeValueRowsEach, 100 a call, 10000 a commit", portions(100, 100, each));
    run("writeValueRowsEach, 100 a call, 100 a commit", portions(100, 1, each));
    for (const auto &[block, commit] : std::vector<std::pair<int, int>>{{1, 10000},
                                                                        {20, 100},
                                                                        {20, 1000},
                                                                        {20, 10000},
                                                                        {50, 100},
                                                                        {50, 1000},
                                                                        {50, 2000},
                                                                        {50, 10000},
                                                                        {80, 1000}}) {
        // Lives outside the closure so that the statement prepared in the first transaction serves
        // the later ones, and each variant pays for preparing once.
        std::optional<fb::Statement> st;
        // The commit count is passed as the portion, with one portion a transaction, so the
        // closure gets a whole transaction's rows and cuts the blocks itself. The name's temporary
        // string lives until the full expression ends, so the pointer stays valid while run prints
        // it. block has its own initializer because C++17 does not let a lambda capture a
        // structured binding by name.
        run(qPrintable(
                QStringLiteral("block of %1 prepared once, commit per %2").arg(block).arg(commit)),
            portions(commit, 1,
                     [&, block = block](fb::Transaction &tr, const std::vector<ValueRow> &rows) {
                         if (!st)
                             st.emplace(tr.prepare(block == 1 ? valueRowStatement()
                                                              : valueRowsStatement(block)));
                         for (size_t i = 0; i + size_t(block) <= rows.size(); i += size_t(block))
                             writeValueRows(*st, tr, rows.data() + i, block);
                     }));
    }
    {
        // Each prepared statement is dropped at once. The time also includes begin and commit,
        // spread over the twenty prepares.
        QElapsedTimer t;
        t.start();
        fb::Transaction tr = db.begin();
        for (int i = 0; i < 20; ++i)
            tr.prepare(valueRowsStatement(20));
        tr.commit();
        // Nanoseconds for all twenty become milliseconds for one: 30000000 ns in total prints as
        // 1.50 ms.
        std::printf("prepare of a block of 20: %.2f ms\n", t.nsecsElapsed() / 20 / 1e6);
    }
    return 0;
}
