// Reading a large family-8.3 library: every query operation in-process, the
// whole `snapvale-cli library --json` run, and the sqlite3 shell running the
// same statements on the same file as the floor.
//
//   bench_library [--runs N] [--keep DIR]

#include "BenchUtil.h"
#include "LibraryDescription.h"
#include "ReleaseQuerySet.h"
#include "LogManager.h"
#include "PhotoLibraryGenerator.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <sys/resource.h>

// Generates a family-8.3 photo library into a temporary folder, then times each ReleaseQuerySet
// query in-process as the median over the runs, with its row count. It then writes the statements
// the listing issues into an SQL file and runs the command line tool and the sqlite3 shell on the
// same database, printing both medians, their ratio and the tool's peak memory. The albums list
// filled by the "albums" operation feeds the later operations and the SQL file, so the operations
// must run in their declared order.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 5;
    const QStringList args = app.arguments();
    // Index 0 is the program name, so i > 0 only accepts the flag as a real argument, and it must
    // be followed by a value.
    if (const qsizetype i = args.indexOf("--runs"); i > 0 && i + 1 < args.size())
        runs = args.at(i + 1).toInt();
    // Keep the console quiet: the query sets log each query.
    LogManager::singleton().setTap({});
    std::freopen("/dev/null", "w", stderr);

    QTemporaryDir tmp;
    const QString db = tmp.filePath("Photos.sqlite");
    const LibraryDescription d = LibraryDescription::generated("8.3", 10000, 30000, 10000, 40, 42);
    if (!PhotoLibraryGenerator::write(d, db)) {
        std::printf("could not generate the library\n");
        return 1;
    }
    std::printf("library: %lld assets, %lld albums (family 8.3), %d runs, medians\n",
                static_cast<long long>(d.assets.size()), static_cast<long long>(d.albums.size()), runs);

    using Q = ReleaseQuerySet;
    const PhotoSqlSchema &schema = PhotoSqlSchema::ios83();
    // Stays empty until the "albums" operation assigns it; "album members" and the SQL file
    // dereference it afterwards.
    PhotoList albums;
    // Each callable builds a fresh ReleaseQuerySet, so opening the database is part of every timed
    // call.
    struct Op {
        const char *name;
        std::function<size_t()> run;
    } ops[] = {
        {"camera roll", [&] { return size_t(Q(db, schema).queryCameraRoll()->size()); }},
        {"photo stream", [&] { return size_t(Q(db, schema).queryPhotoStream()->size()); }},
        {"photo library", [&] { return size_t(Q(db, schema).queryPhotoLibrary()->size()); }},
        {"albums", [&] { albums = Q(db, schema).queryAlbums(); return size_t(albums->size()); }},
        {"import album (0)", [&] { return size_t(Q(db, schema).queryImportAlbum(0)->size()); }},
        {"album members (all albums)", [&] {
             size_t n = 0;
             // Runs one query per album from the latest "albums" run and sums their row counts.
             for (const auto &a : *albums)
                 n += size_t(Q(db, schema).queryAlbumPhotos(a->albumZpk)->size());
             return n;
         }},
        {"photo library key", [&] { return size_t(Q(db, schema).queryPhotoLibraryKey() > 0); }},
    };
    for (const Op &op : ops) {
        size_t rows = 0;
        // rows keeps the count from the last timed run only.
        const double ms = bench::medianMs(runs, [&] { rows = op.run(); });
        std::printf("  %-32s %9.2f ms  (%zu rows)\n", op.name, ms, rows);
    }

    // The statements the listing runs, for the shell, with the album keys
    // filled in where the program binds them.
    const PhotoSqlSchema &s = schema;
    // These keys are written into the member and library statements in place of the values the
    // program binds.
    const int roll = LibraryDescription::kCameraRollKey, stream = LibraryDescription::kPhotoStreamKey;
    const QString sqlFile = tmp.filePath("listing.sql");
    {
        QFile f(sqlFile);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        QTextStream out(&f);
        auto stmt = [&](const QString &sql) { out << sql << ";\n"; };
        stmt(PhotoSqlSchema::kCameraRollKey);
        stmt(PhotoSqlQuery::memberStatement(s, roll));
        stmt(PhotoSqlSchema::kPhotoStreamKey);
        stmt(PhotoSqlQuery::memberStatement(s, stream));
        // The key statements are written again because the listing asks for them again before the
        // library statement.
        stmt(PhotoSqlSchema::kPhotoStreamKey);
        stmt(PhotoSqlSchema::kCameraRollKey);
        stmt(PhotoSqlQuery::libraryStatement(s, roll, stream));
        stmt(s.albumsStatement);
        // Every "?" is replaced by the album key as text, so an album with key 1550 gets 1550 in
        // its statement.
        for (const auto &a : *albums)
            stmt(QString(s.albumPhotosStatement).replace("?", QString::number(a->albumZpk)));
    }
    std::vector<double> cli, shell;
    long cliRss = 0;
    for (int i = 0; i < runs; ++i) {
        const auto c = bench::runProcess(SNAPVALE_CLI_PATH, {"library", db, "--ios-version", "8.3", "--json"});
        // The shell reads the written SQL file as its input, so it runs exactly the statements
        // listed above.
        const auto sh = bench::runProcess("sqlite3", {db}, sqlFile);
        // A non-zero exit from either process ends the benchmark with status 1, so no median is
        // built from partial runs.
        if (c.status != 0 || sh.status != 0) {
            std::printf("a run failed (cli %d, sqlite3 %d)\n", c.status, sh.status);
            return 1;
        }
        cli.push_back(c.ms);
        shell.push_back(sh.ms);
        // Memory keeps the largest peak over all runs rather than a median.
        cliRss = std::max(cliRss, c.maxRssKb);
    }
    const double cliMs = bench::median(cli), shellMs = bench::median(shell);
    std::printf("  %-32s %9.2f ms\n", "snapvale-cli library --json", cliMs);
    std::printf("  %-32s %9.2f ms\n", "sqlite3 shell, same statements", shellMs);
    // For example, 300 ms for the tool and 200 ms for the shell print 1.50x, exactly at the
    // target.
    std::printf("  ratio cli / shell: %.2fx (target <= 1.5x)\n", cliMs / shellMs);
    // maxRssKb is in kilobytes, so 204800 kB prints 200.0 MB.
    std::printf("  peak memory of snapvale-cli: %.1f MB (target < 200 MB)\n", double(cliRss) / 1024.0);
    return 0;
}
