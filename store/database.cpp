/*
 * Opens the SQLite store as Qt's default connection and brings its tables to kSchemaVersion.
 * createConnection() looks at the file, then either builds the schema or runs the migration steps
 * above the stored version; both ways draw on the same step list. The helpers share that default
 * connection without naming it, so it has to be open before they run. openStoreReadOnly() bypasses
 * creation and migration, while setAsideDamagedStore() moves the file away and goes through
 * createConnection() again.
 */
#include "store/database.h"

#include <QDebug>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Relative, so it depends on the working directory; SQLite makes a missing file but not a missing
// folder, and opening fails without db/.
const char* const kDatabaseFile = "db/marivo.db";

struct MigrationStep {
    int target;
    QStringList statements;
};

// Each step adds to the schema before it; a statement that fails (the column exists
// already, say) is skipped and the rest still runs.
const QList<MigrationStep>& migrationSteps()
{
    // Keep the targets rising, because later steps build on earlier ones: step 4 alters the prefs
    // table that step 3 creates. A new step needs kSchemaVersion raised with it, as
    // createConnection() migrates only files below that number.
    static const QList<MigrationStep> steps = {
        { 2,
          { "alter table regatta add column von int", "alter table regatta add column bis int",
            "update regatta set von=1270458000 where id=1",
            "update regatta set bis=1270764000 where id=1",
            "update regatta set von=1302905280 where id=2",
            "update regatta set bis=1303509600 where id=2",
            "alter table ship add column lastget int", "update ship set lastget=0" } },
        { 3,
          { "create table prefs (id INTEGER primary key, loadmaps int)",
            "insert into prefs (id, loadmaps) values (1, 1)" } },
        { 4,
          { "alter table prefs add column autoload int",
            "update prefs set autoload=1 where id=1" } },
        { 5,
          { "alter table prefs add column loadinterval int",
            "update prefs set loadinterval=5 where id=1" } },
        { 6,
          { "alter table prefs add column lookforupdate int",
            "update prefs set lookforupdate=1 where id=1",
            "alter table regatta add column showcompletetracks int",
            "update regatta set showcompletetracks=0" } },
        // a table of its own: programs of version 6 never look at it
        { 7,
          { "create table coursegate (id INTEGER primary key, regatta_id int, seq int, "
            "name varchar(100), lat1 real, lng1 real, lat2 real, lng2 real, radius_nm real)" } },
        // likewise: programs of version 7 never look at it
        { 8,
          { "create table rating (id INTEGER primary key, regatta_id int, ship_id int, "
            "system varchar(3), rating real)" } },
    };
    return steps;
}

void runAll(const QStringList& statements)
{
    for (const QString& sql : statements) {
        QSqlQuery query;
        if (!query.exec(sql))
            qDebug() << "createConnection, statement skipped:" << sql;
    }
}

void writeVersion(const QString& sql)
{
    QSqlQuery query;
    query.prepare(sql);
    query.bindValue(QStringLiteral(":version"), kSchemaVersion);
    query.exec();
}

void createSchema()
{
    // all or nothing: a start killed half-way leaves a file without tables, made anew next time
    QSqlDatabase db = QSqlDatabase::database();
    // SQLite rolls back create table like any other change, so the tables, the rows and the
    // version appear together at the commit.
    db.transaction();
    runAll({ "create table version (id int primary key,version int)" });
    writeVersion(QStringLiteral("INSERT INTO version (id, version) VALUES (0, :version)"));
    // The two inserts name no columns and fit only a table of exactly six, so they have to run
    // before step 6 adds showcompletetracks to regatta.
    runAll({ "create table regatta (id INTEGER primary key,event_id int, task_id int, "
             "name varchar(100), von int, bis int)",
             "insert into regatta values(1, 10, 88, 'Siroccata 2010', 1270458000, 1270764000)",
             "insert into regatta values(2, 21,120, 'Siroccata 2011', 1302905280, 1303509600)",
             "create table ship (id INTEGER primary key,regatta_id int, name varchar(100), "
             "skipper varchar(100), team varchar(100), klasse varchar(100), startnr varchar(100), "
             "farbe varchar(7), lastget int, show boolean, follow boolean)",
             "create table track (id INTEGER PRIMARY KEY, ship_id INTEGER, regatta_id int, "
             "tstamp int, lat numeric(9,6), lng numeric(9,6))" });
    for (const MigrationStep& step : migrationSteps()) {
        // Step 2 is left out because von, bis and lastget are already in the tables above; a new
        // file runs steps 3 to 8.
        if (step.target >= 3)
            runAll(step.statements);
    }
    if (!db.commit())
        qWarning().noquote() << "createConnection, new schema not written:"
                             << db.lastError().text();
}

// Fixes are read per boat and race in time order; this index answers that read without
// touching the table. It changes no table, so files stay usable by older versions.
void createIndexes()
{
    // ship_id and regatta_id come first for the equality test, then tstamp so that no sort is
    // needed; lat and lng are only carried along.
    runAll({ "CREATE INDEX IF NOT EXISTS track_ship_time ON track (ship_id, regatta_id, tstamp, "
             "lat, lng)" });
}

// sqlite_master can be queried in any SQLite file, even an empty one, so a failure here speaks of
// the file and not of its schema.
bool isReadableDatabase(QString* error)
{
    QSqlQuery query;
    if (query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return true;
    *error = query.lastError().text();
    qWarning().noquote() << "createConnection," << kDatabaseFile << "cannot be read:" << *error;
    return false;
}

bool hasTables()
{
    QSqlQuery query;
    return query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table'"))
        && query.next() && query.value(0).toInt() > 0;
}

// Tells a missing row from a stored 0, which storedSchemaVersion() reports alike.
bool hasVersionRow()
{
    QSqlQuery query;
    return query.exec(QStringLiteral("SELECT version FROM version WHERE id=0")) && query.next();
}

// Returns the number of steps run.
int migrate(int from)
{
    int steps = 0;
    for (const MigrationStep& step : migrationSteps()) {
        // With from at 5 the steps 6, 7 and 8 run and the result is 3; with 0 all seven run.
        if (step.target <= from)
            continue;
        ++steps;
        runAll(step.statements);
        writeVersion(QStringLiteral("UPDATE version SET version=:version"));
    }
    // a file without its version row would otherwise migrate again at every start
    if (!hasVersionRow()) {
        // Covers both a file without the version table and one whose table lacks row 0; the update
        // above changes nothing in either.
        runAll({ "create table if not exists version (id int primary key,version int)" });
        writeVersion(QStringLiteral("INSERT INTO version (id, version) VALUES (0, :version)"));
    }
    return steps;
}

} // namespace

StoreOpening createConnection()
{
    // A later call reuses the registered connection, since adding the same name again would
    // replace it under its users; false keeps database() from opening it before the file name is
    // set.
    QSqlDatabase db = QSqlDatabase::contains(QSqlDatabase::defaultConnection)
        ? QSqlDatabase::database(QSqlDatabase::defaultConnection, false)
        : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QString::fromLatin1(kDatabaseFile));

    StoreOpening opening;
    // Asked before open(), which creates a missing file.
    const bool existed = QFileInfo::exists(QString::fromLatin1(kDatabaseFile));
    if (!db.open()) {
        opening.problem = StoreOpening::Problem::CannotOpen;
        opening.error = db.lastError().text();
        qWarning().noquote() << "createConnection," << kDatabaseFile
                             << "cannot be opened:" << opening.error;
        return opening;
    }
    // SQLite reads the file only at the first statement; garbage must not be "migrated"
    if (existed && !isReadableDatabase(&opening.error)) {
        db.close();
        opening.problem = StoreOpening::Problem::NotADatabase;
        return opening;
    }

    // an empty file (a first start that was killed) is a new database, not version 0
    if (!existed || !hasTables()) {
        createSchema();
        opening.created = true;
    } else {
        // A file with tables but no version row counts as 0 and runs every step; one at or above
        // kSchemaVersion is left as it is.
        const int version = storedSchemaVersion();
        if (version < kSchemaVersion) {
            opening.migratedFrom = version;
            opening.migrationSteps = migrate(version);
        }
    }
    createIndexes();
    return opening;
}

DefaultConnectionGuard::~DefaultConnectionGuard()
{
    if (QSqlDatabase::contains(QSqlDatabase::defaultConnection))
        QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
}

bool openStoreReadOnly(QString* problem)
{
    const QString file = QString::fromLatin1(kDatabaseFile);
    if (!QFileInfo(file).isFile()) {
        *problem = QStringLiteral("no store %1 in %2").arg(file, QDir::currentPath());
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    QSqlQuery probe(db);
    // Reading regatta proves more than open() does: garbage and a database without that table both
    // fail here.
    if (!db.open() || !probe.exec(QStringLiteral("SELECT count(*) FROM regatta"))) {
        *problem = QStringLiteral("the store %1 cannot be read").arg(file);
        return false;
    }
    return true;
}

QString setAsideDamagedStore(StoreOpening* reopened)
{
    const QString file = QString::fromLatin1(kDatabaseFile);
    const QString aside = file + QStringLiteral(".damaged-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    {
        // Closed before the rename, as an open connection would go on using the moved file. The
        // false avoids reopening it just to close it.
        QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
        db.close();
    }
    const bool moved = QFile::rename(file, aside);
    if (!moved)
        qWarning().noquote() << "setAsideDamagedStore," << file << "cannot be renamed to" << aside;
    const StoreOpening opening = createConnection();
    if (reopened)
        *reopened = opening;
    return moved ? aside : QString();
}

int storedSchemaVersion()
{
    QSqlQuery query;
    if (query.exec(QStringLiteral("SELECT version FROM version WHERE id=0")) && query.next())
        return query.value(0).toInt();
    return 0;
}

bool storedFlag(const QVariant& value)
{
    // Columns declared boolean have numeric affinity in SQLite: the text true stays text, while 1
    // and 0 come back as integers, so both kinds arrive here. A null value turns into an empty
    // string and counts as false.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble() != 0.0;
    default:
        break;
    }
    const QString text = value.toString();
    return !(text.isEmpty() || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0
             || text == QLatin1String("0"));
}

sqlite3* sqliteHandle()
{
    const QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection),
                                                   false);
    if (!db.isOpen())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The variant holds the pointer itself, hence the pointer to a pointer. The connection still
    // belongs to the Qt driver: callers must not close it or keep it past db.close().
    return *static_cast<sqlite3* const*>(handle.constData());
}
