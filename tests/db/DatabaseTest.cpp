#include "DbTestSupport.h"
#include "db/Internals.h"
#include "db/ValueForms.h"
#include "tzsndmsg/db/SqlDialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace tzsndmsg::db::test {
namespace {

TEST(ConnectionUrl, ParsesBothFormsAndRefusesOthers)
{
    auto sqlite = ConnectionUrl::parse("sqlite:///tmp/office%20one.db");
    ASSERT_TRUE(sqlite);
    EXPECT_EQ(sqlite->backend, Backend::Sqlite);
    EXPECT_EQ(sqlite->path, "/tmp/office one.db");

    auto pg = ConnectionUrl::parse("postgresql://anna:s%40cret@db.local:6543/office?schema=t_1");
    ASSERT_TRUE(pg);
    EXPECT_EQ(pg->backend, Backend::Postgres);
    EXPECT_EQ(QStringList({pg->user, pg->password, pg->host, pg->database, pg->schema}),
              QStringList({"anna", "s@cret", "db.local", "office", "t_1"}));
    EXPECT_EQ(pg->port, 6543);
    EXPECT_EQ(ConnectionUrl::parse("postgresql://u@h/db")->port, 5432);
    EXPECT_EQ(pg->libpqParameters(), QString());

    // libpq's TLS settings pass through, quoted; a file name with a quote stays one value.
    auto tls = ConnectionUrl::parse(
        "postgresql://u@h/db?sslmode=verify-full&sslrootcert=/etc/o'ffice/ca.crt"
        "&sslcert=/k/desk.crt&sslkey=/k/desk.key&sslcrl=/k/crl.pem");
    ASSERT_TRUE(tls);
    EXPECT_EQ(tls->libpqParameters(),
              QStringLiteral("sslmode='verify-full' sslrootcert='/etc/o\\'ffice/ca.crt' "
                             "sslcert='/k/desk.crt' sslkey='/k/desk.key' sslcrl='/k/crl.pem'"));
    EXPECT_EQ(tls->effectiveSslMode(), "verify-full");

    // A server and its standby: libpq tries each and keeps the one that takes writes.
    auto pair = ConnectionUrl::parse(
        "postgresql://clinic@alpha:5433,[::1],beta.local/office?target_session_attrs=read-write");
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->hosts, QStringList({"alpha", "::1", "beta.local"}));
    EXPECT_EQ(pair->ports, QList<int>({5433, 5432, 5432}));
    EXPECT_EQ(QStringList({pair->host, pair->user, pair->database}),
              QStringList({"alpha", "clinic", "office"}));
    EXPECT_EQ(pair->hostList(), "alpha,::1,beta.local");
    EXPECT_EQ(pair->libpqParameters(), "port='5433,5432,5432' target_session_attrs='read-write'");
}

TEST(DatabaseOpen, UnreachableDamagedOrForeignDatabasesGiveAnErrorAndNoConnection)
{
    QTemporaryDir dir;
    QFile file(dir.path() + "/notes.db");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(8192, 'x'));
    file.close();
    const QStringList before = QSqlDatabase::connectionNames();
    const struct {
        QString url;
        const char* reason;
    } cases[] = {
        {"sqlite:///no/such/folder/x.db", ""},
        {"postgresql://postgres@127.0.0.1:1/postgres", ""},
        {"sqlite://" + file.fileName(), "not a database"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_EQ(Database::open(c.url, &error), nullptr) << c.url.toStdString();
        EXPECT_FALSE(error.isEmpty()) << c.url.toStdString();
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
    }
    EXPECT_EQ(QSqlDatabase::connectionNames(), before);
}

class DatabaseTest : public DbTest {};

TEST_P(DatabaseTest, DeclaredTypesAreReadBackFromTheSchema)
{
    createDomains();
    run("CREATE TABLE TypTable (typID " + keyDecl() +
        ", a INTEGER, b SMALLINT, c BIGINT, d DOUBLE PRECISION, "
        "e REAL, f NUMERIC(10,2), g BOOLEAN, h TEXT, i VARCHAR(20), j CHAR(3), k LONGTEXT, l "
        "DATETEXT, "
        "m TIMETEXT, n " +
        dateTimeDecl() + ", o " + (isPostgres() ? "bytea" : "BLOB") + ", typLasMod TIMESTAMP(0))");
    // The type read back and the data-type code FieldValue sees for it.
    const struct {
        const char* column;
        ColumnType type;
        int code;
    } cases[] = {
        {"typID", ColumnType::Integer, 3},      {"A", ColumnType::Integer, 3},
        {"b", ColumnType::SmallInt, 2},         {"c", ColumnType::BigInt, 20},
        {"d", ColumnType::Double, 5},           {"e", ColumnType::Double, 5},
        {"f", ColumnType::Numeric, 131},        {"g", ColumnType::Boolean, 11},
        {"h", ColumnType::Text, 202},           {"i", ColumnType::Text, 202},
        {"j", ColumnType::Text, 202},           {"k", ColumnType::LongText, 203},
        {"l", ColumnType::DateText, 202},       {"m", ColumnType::TimeText, 202},
        {"n", ColumnType::DateTime, 7},         {"o", ColumnType::Binary, 205},
        {"typLasMod", ColumnType::DateTime, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        const ColumnType type = m_db->columnType("typtable", c.column);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(tzsndmsg::db::adoTypeCode(type), c.code);
    }
    EXPECT_EQ(tzsndmsg::db::adoTypeCode(ColumnType::Unknown), 0);
    EXPECT_EQ(m_db->columnTypeByName("TypTable.typLasMod"), ColumnType::DateTime);
    EXPECT_EQ(m_db->columnTypeByName("TYPLASMOD"), ColumnType::DateTime);
    EXPECT_EQ(m_db->columnTypeByName("nothing"), ColumnType::Unknown);
    EXPECT_EQ(m_db->columns("TYPTABLE").size(), 17);
    EXPECT_TRUE(m_db->hasTable("TypTable"));
    EXPECT_FALSE(m_db->hasTable("Other"));

    // A table made after the first look is seen without being told.
    run("CREATE TABLE Other (otherDat DATETEXT)");
    EXPECT_TRUE(m_db->hasTable("other"));
    EXPECT_EQ(m_db->columnTypeByName("otherdat"), ColumnType::DateText);
}

TEST_P(DatabaseTest, TransactionsAndScriptsAreAllOrNothing)
{
    run("CREATE TABLE T (x INTEGER)");
    {
        Transaction t(*m_db);
        ASSERT_TRUE(t.ok());
        EXPECT_TRUE(m_db->inTransaction());
        run("INSERT INTO T VALUES (1)");
    } // not committed: rolled back
    EXPECT_FALSE(m_db->inTransaction());
    EXPECT_EQ(m_db->scalar("SELECT count(*) FROM T").toLongLong(), 0);
    {
        Transaction t(*m_db);
        run("INSERT INTO T VALUES (2)");
        EXPECT_TRUE(t.commit());
    }
    EXPECT_EQ(m_db->scalar("SELECT count(*) FROM T").toLongLong(), 1);

    QString error;
    EXPECT_FALSE(
        m_db->execScript({"INSERT INTO T VALUES (3)", "INSERT INTO Missing VALUES (1)"}, &error));
    EXPECT_TRUE(error.contains("Missing", Qt::CaseInsensitive)) << error.toStdString();
    EXPECT_EQ(m_db->scalar("SELECT count(*) FROM T").toLongLong(), 1);
    EXPECT_FALSE(m_db->inTransaction());
}

TEST_P(DatabaseTest, StatementsWithAndWithoutBoundValues)
{
    run("CREATE TABLE T (x INTEGER, s VARCHAR(50))");
    // Without values nothing is taken for a placeholder, even inside a literal.
    run("INSERT INTO T VALUES (1, 'what? :name')");
    run("INSERT INTO T VALUES (?, ?)", {2, "O'Brien ?"});
    EXPECT_EQ(m_db->scalar("SELECT s FROM T WHERE x = 1").toString(), "what? :name");
    EXPECT_EQ(m_db->scalar("SELECT s FROM T WHERE x = ?", {2}).toString(), "O'Brien ?");
    EXPECT_FALSE(m_db->scalar("SELECT s FROM T WHERE x = 3").isValid());
    int affected = 0;
    QString error;
    ASSERT_TRUE(m_db->exec("UPDATE T SET x = x + 10", &error, &affected)) << error.toStdString();
    EXPECT_EQ(affected, 2);
    EXPECT_FALSE(m_db->exec("UPDATE Missing SET x = 1", &error));
    EXPECT_FALSE(error.isEmpty());
    Recordset rs = m_db->query("SELECT * FROM Missing", &error);
    EXPECT_FALSE(rs.isOpen());
}

TEST_P(DatabaseTest, EachConnectionIsItsOwnAndGoesAwayWithIt)
{
    const qsizetype before = QSqlDatabase::connectionNames().size();
    run("CREATE TABLE T (x INTEGER)");
    {
        QString error;
        auto second = Database::open(m_url, &error);
        ASSERT_TRUE(second) << error.toStdString();
        EXPECT_EQ(QSqlDatabase::connectionNames().size(), before + 1);
        EXPECT_NE(tzsndmsg::db::Internals::handle(*second).connectionName(),
                  tzsndmsg::db::Internals::handle(*m_db).connectionName());
        run("INSERT INTO T VALUES (5)");
        EXPECT_EQ(second->scalar("SELECT x FROM T").toLongLong(), 5); // sees the same database
    }
    EXPECT_EQ(QSqlDatabase::connectionNames().size(), before);
}

TZ_DB_BACKENDS(DatabaseTest);

TEST(DatabaseDamage, RowsThatStopAtADamagedPageAreAnErrorNamedAsDamage)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/damaged.db";
    const QString url = "sqlite://" + path;
    {
        auto db = Database::open(url);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec("CREATE TABLE T (id INTEGER PRIMARY KEY, v TEXT)"));
        ASSERT_TRUE(db->transaction());
        for (int i = 0; i < 500; ++i)
            ASSERT_TRUE(
                db->exec("INSERT INTO T (v) VALUES (?)", {QString(100, QChar(u'a' + i % 26))}));
        ASSERT_TRUE(db->commit());
        ASSERT_TRUE(db->exec("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    // The last leaf page of the table: the first rows read well, then the damage.
    qint64 leaf = 0, pageSize = 0;
    {
        auto db = Database::open(url);
        leaf = db->scalar(QStringLiteral("SELECT max(pageno) FROM dbstat WHERE name = 'T' AND "
                                         "pagetype = 'leaf'"))
                   .toLongLong();
        pageSize = db->scalar("PRAGMA page_size").toLongLong();
    }
    ASSERT_GT(leaf, 2);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek((leaf - 1) * pageSize));
        file.write(QByteArray(pageSize, char(0xA5)));
    }
    auto db = Database::open(url);
    ASSERT_TRUE(db);
    QString error;
    const Recordset rows = db->query("SELECT id, v FROM T ORDER BY id", &error);
    EXPECT_FALSE(rows.isOpen());
    EXPECT_TRUE(isDamageText(error)) << error.toStdString();
    EXPECT_TRUE(error.contains("run tzsndmsg check")) << error.toStdString();
}

TEST(SqlDialect, RewritesTheOlderDialectAndLeavesLiteralsAlone)
{
    const SqlDialect dialect(Backend::Sqlite);
    const struct {
        const char *given, *expected;
    } cases[] = {
        {"delete * from cmtable where cmID=5", "delete from cmtable where cmID=5"},
        {"DELETE   *\n FROM EVtable where EVLinID=5", "delete from EVtable where EVLinID=5"},
        {"Delete*From x", "delete from x"},
        {"Select hdocID as [ID], hdocDes as [Description] from t",
         "Select hdocID as \"ID\", hdocDes as \"Description\" from t"},
        {"Select a from ZELOWIN.DBO.paTable left join zelowin.dbo.patable.pid",
         "Select a from paTable left join patable.pid"},
        {"select otherdb.dbo.x.y from otherdb.Dbo.x", "select x.y from x"},
        {"select * from t where a='delete * from [x] zelowin.dbo.y'",
         "select * from t where a='delete * from [x] zelowin.dbo.y'"},
        {"select * from t where a='O''Brien [x]' and [b c]=1",
         "select * from t where a='O''Brien [x]' and \"b c\"=1"},
        {"select \"[x]\" from t", "select \"[x]\" from t"},
        // SQLite plans a right join over the whole left side; the same rows as a left join
        // start from the indexed table.
        {"((A LEFT JOIN B ON A.x = B.y) right JOIN C ON A.x = C.z) where q In (1,2) and r is Null",
         "(C LEFT JOIN (A LEFT JOIN B ON A.x = B.y) ON A.x = C.z) where q In (1,2) and r is Null"},
        {"select * from (A right JOIN C ON A.x = C.z)",
         "select * from (A right JOIN C ON A.x = C.z)"},
        {"select A.* from (A) right JOIN C ON A.x = 'a) right JOIN D ON y'",
         "select A.* from C LEFT JOIN (A) ON A.x = 'a) right JOIN D ON y'"},
        {"select 'unterminated", "select 'unterminated"},
        {"select [unterminated", "select [unterminated"},
    };
    for (const auto& c : cases) {
        const QString once = dialect.adapt(QString::fromUtf8(c.given));
        EXPECT_EQ(once, QString::fromUtf8(c.expected)) << c.given;
        EXPECT_EQ(dialect.adapt(once), once) << "not idempotent: " << c.given;
    }
}

TEST(SqlDialect, PostgreSqlKeepsRightJoinsAndQuoteDoublesQuotes)
{
    const QString statement =
        "select A.a from ((A LEFT JOIN B ON A.x = B.y) right JOIN C ON A.x = C.z)";
    EXPECT_EQ(SqlDialect(Backend::Postgres).adapt(statement), statement);
    EXPECT_EQ(SqlDialect::quote("O'Brien"), "'O''Brien'");
    EXPECT_EQ(SqlDialect::quote(QString()), "''");
}

// The forms stored dates and times take when read, against Qt's own formatting.
TEST(ValueForms, DateAndTimeTextsReadAsTheListsShowThem)
{
    const QLocale c = QLocale::c();
    // Every day of a leap year and a century year, and the ends of the range the store holds.
    for (const QDate first :
         {QDate(2024, 1, 1), QDate(1900, 1, 1), QDate(9999, 12, 1), QDate(1, 1, 1)})
        for (QDate d = first; d.isValid() && d.year() == first.year(); d = d.addDays(1)) {
            const QString iso = d.toString(Qt::ISODate);
            const QString listed = detail::readForm(iso, false, ColumnType::DateText).toString();
            ASSERT_EQ(listed, c.toString(d, "MM/dd/yyyy")) << iso.toStdString();
            ASSERT_EQ(detail::dateOfListText(listed), d) << iso.toStdString();
        }
    for (int secs = 0; secs < 24 * 3600; secs += 37) {
        const QTime t = QTime(0, 0).addSecs(secs);
        const QString listed =
            detail::readForm(t.toString("HH:mm:ss"), false, ColumnType::TimeText).toString();
        ASSERT_EQ(listed, c.toString(t, "h:mm:ss AP")) << secs;
        ASSERT_EQ(detail::timeOfListText(listed), t) << secs;
    }
}

TEST(ValueForms, TypedDatesAndTimesSortAsQtReadsThem)
{
    // Texts stored as typed: read back exactly as Qt's own parser reads them.
    for (const char* text :
         {"1/5/2026", "12/7/26", "02/30/2026", "13/01/2026", "12-07-2026", "", "x"})
        EXPECT_EQ(detail::dateOfListText(text), QDate::fromString(text, "MM/dd/yyyy")) << text;
    for (const char* text : {"9:05 AM", "09:05:00 am", "13:00:00 PM", "0:10:00 AM", "12:00:00 XM",
                             "12:61:00 PM", "noon"})
        EXPECT_EQ(detail::timeOfListText(text), QLocale::c().toTime(text, "h:mm:ss AP")) << text;
}

TEST(ValueForms, TextsThatAreNotStoredDatesOrTimesStayAsTyped)
{
    const struct {
        ColumnType type;
        const char* text;
    } cases[] = {
        {ColumnType::DateText, "2026-02-30"}, {ColumnType::DateText, "2026-13-01"},
        {ColumnType::DateText, "2026/12/07"}, {ColumnType::DateText, "12/07/2026"},
        {ColumnType::DateText, "2026-1-7"},   {ColumnType::DateText, "20x6-12-07"},
        {ColumnType::DateText, "next week"},  {ColumnType::TimeText, "24:00:00"},
        {ColumnType::TimeText, "12:60:00"},   {ColumnType::TimeText, "9:05:00 AM"},
        {ColumnType::TimeText, "ab:cd:ef"},   {ColumnType::TimeText, "12:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detail::readForm(c.text, false, c.type).toString(), c.text) << c.text;
}

TEST(ValueForms, StoredDateTimesInTheFormsTheStoreWrites)
{
    const QDate day(2026, 12, 7);
    const struct {
        const char* text;
        QDateTime expected; // invalid: kept as text
    } cases[] = {
        {"2026-12-07", QDateTime(day, QTime(0, 0))},
        {"2026-12-07 14:05", QDateTime(day, QTime(14, 5))},
        {"2026-12-07 14:05:09", QDateTime(day, QTime(14, 5, 9))},
        {"2026-12-07T14:05:09", QDateTime(day, QTime(14, 5, 9))},
        {"2026-12-07T14:05:09.250", QDateTime(day, QTime(14, 5, 9, 250))},
        {"2026-12-07 14:05:09.250", QDateTime(day, QTime(14, 5, 9, 250))},
        {"2026-12-07T14:05", {}},
        {"2026-12-07 25:00:00", {}},
        {"2026-12-07x14:05:09", {}},
        {"2026-12-07 14:05:09Z", {}},
        {"2026-02-29 08:00:00", {}},
        {"12/07/2026", {}},
    };
    for (const auto& c : cases) {
        const QVariant v = detail::readForm(c.text, false, ColumnType::DateTime);
        if (c.expected.isValid()) {
            EXPECT_EQ(v.toDateTime(), c.expected) << c.text;
            EXPECT_EQ(v.toDateTime().timeSpec(), Qt::LocalTime) << c.text;
        } else {
            EXPECT_EQ(v.typeId(), QMetaType::QString) << c.text;
            EXPECT_EQ(v.toString(), c.text);
        }
    }
}

// Addresses that would make a stray file, quoting on servers with either rule for backslashes,
// writers that wait for each other, and a server that stops answering.
TEST(ConnectionUrl, RefusesWhatWouldMakeAnotherFileThanAskedFor)
{
    QTemporaryDir dir;
    const QString base = "sqlite://" + dir.path();
    const QString refused[] = {
        base + "/office.db%00.evil", // cut at the zero byte
        base + "/office.db?mode=ro", // an option SQLite addresses do not take
        base + "/office.db?busy_timeout=soon",
        base + "/%20office.db", // a name that starts with a blank
        base + "/office%20",    // or ends with one
        base + "/",             // a folder
        base + "/..",
        base + "/%FF%FE.db", // not UTF-8
        base + "/line%0Abreak.db",
        "postgresql://u@h/db?sslmod=require", // a misspelt option is not silently ignored
        "postgresql://u@h/db?statement_timeout=0",
        "",
        "office.db",
        "sqlite://relative.db",
        "mysql://u@h/db",
        "postgresql://u@h:5432/",
        "postgresql:///db",
        "postgresql://u@h/db?sslmode=maybe",
        "postgresql://u@h/db?sslrootcert=/a;sslmode=disable",
        "postgresql://u@h/db?sslkey=",
        "sqlite:///tmp/x.db?sslmode=require",
        "postgresql://u@a,,b/db",
        "postgresql://u@a,x@b/db",
        "postgresql://u@a,b/db?target_session_attrs=writable",
    };
    for (const QString& url : refused) {
        QString error;
        EXPECT_FALSE(ConnectionUrl::parse(url, &error)) << url.toStdString();
        EXPECT_TRUE(error.startsWith("Bad database address")) << error.toStdString();
        EXPECT_FALSE(error.contains('\n'));
        EXPECT_EQ(Database::open(url), nullptr) << url.toStdString();
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    const auto sqlite = ConnectionUrl::parse(base + "/an office.db?busy_timeout=1500");
    ASSERT_TRUE(sqlite);
    EXPECT_EQ(sqlite->path, dir.path() + "/an office.db");
    EXPECT_EQ(sqlite->busyTimeoutMs, 1500);
    EXPECT_EQ(ConnectionUrl::parse(base + "/x.db")->busyTimeoutMs, kDefaultBusyTimeoutMs);
    const auto pg =
        ConnectionUrl::parse("postgresql://u@h/db?schema=s&busy_timeout=200&statement_timeout=900");
    ASSERT_TRUE(pg);
    EXPECT_EQ(std::tuple(pg->schema, pg->busyTimeoutMs, pg->statementTimeoutMs),
              std::tuple(QString("s"), 200, 900));

    // Only the set-up of an office creates its file.
    QString error;
    EXPECT_EQ(Database::open(base + "/new.db", &error, OpenMode::ExistingFile), nullptr);
    EXPECT_TRUE(error.contains("no such file")) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/new.db"));
}

// Texts a name or a login may hold, as the services quote them into a statement.
const QString kNastyTexts[] = {
    "O'Brien",   "back\\slash", "\\'); CREATE TABLE pwned (x int); --", "\\\\''\\",
    "tab\there", "line\nbreak", QString::fromUtf8("Zo\u00eb \u4e2d"),   "",
    "%_*?[]\"",
};

class Quoting : public DbTest {};

TEST_P(Quoting, EveryTextComesBackAsItWas)
{
    for (const QString& text : kNastyTexts) {
        QString error;
        const QVariant back = m_db->scalar("SELECT " + m_db->quote(text), {}, &error);
        EXPECT_EQ(back.toString(), text)
            << m_db->quote(text).toStdString() << ": " << error.toStdString();
    }
    EXPECT_EQ(m_db->quote(QString()), "''");
    EXPECT_FALSE(m_db->hasTable("pwned"));
}

// A server, database or role may turn standard_conforming_strings off; the connection turns it
// on again for itself, and the driver's escaping holds under either rule.
TEST_P(Quoting, HoldsWhereTheServerSaysBackslashesEscape)
{
    if (!isPostgres())
        GTEST_SKIP() << "PostgreSQL only";
    const QByteArray before = qgetenv("PGOPTIONS");
    qputenv("PGOPTIONS", "-c standard_conforming_strings=off");
    QString error;
    auto db = Database::open(m_url, &error);
    if (before.isNull())
        qunsetenv("PGOPTIONS");
    else
        qputenv("PGOPTIONS", before);
    ASSERT_TRUE(db) << error.toStdString();
    EXPECT_EQ(db->scalar("SHOW standard_conforming_strings").toString(), "on");
    for (const QString& text : kNastyTexts)
        EXPECT_EQ(db->scalar("SELECT " + db->quote(text)).toString(), text);

    // A bare connection of the driver with the rule off: its own escaping doubles backslashes.
    const auto url = ConnectionUrl::parse(m_url);
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase("QPSQL", "raw-off");
        raw.setHostName(url->host);
        raw.setPort(url->port);
        raw.setDatabaseName(url->database);
        raw.setUserName(url->user);
        raw.setConnectOptions("options='-c standard_conforming_strings=off'");
        ASSERT_TRUE(raw.open());
        QSqlQuery show(raw);
        ASSERT_TRUE(show.exec("SHOW standard_conforming_strings") && show.next());
        EXPECT_EQ(show.value(0).toString(), "off");
        for (const QString& text : kNastyTexts) {
            QSqlField field{QString(), QMetaType(QMetaType::QString)};
            field.setValue(text);
            QSqlQuery q(raw);
            ASSERT_TRUE(q.exec("SELECT " + raw.driver()->formatValue(field)) && q.next());
            EXPECT_EQ(q.value(0).toString(), text);
        }
    }
    QSqlDatabase::removeDatabase("raw-off");
}

TZ_DB_BACKENDS(Quoting);

class Waiting : public DbTest {};

// A write transaction that read before it wrote is not lost to a writer that came between: it
// holds the write lock from its start, and the other waits its turn.
TEST_P(Waiting, WritersTakeTurnsInsteadOfFailing)
{
    run("CREATE TABLE Turn (n INTEGER)");
    ASSERT_TRUE(m_db->transaction()) << m_db->lastError().toStdString();
    EXPECT_EQ(m_db->scalar("SELECT count(*) FROM Turn").toInt(), 0);
    bool otherOk = false;
    QString otherError;
    const QString url = m_url;
    std::thread other([&] {
        auto db = Database::open(url);
        otherOk = db && db->exec("INSERT INTO Turn (n) VALUES (2)", &otherError);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    run("INSERT INTO Turn (n) VALUES (1)");
    EXPECT_TRUE(m_db->commit()) << m_db->lastError().toStdString();
    other.join();
    EXPECT_TRUE(otherOk) << otherError.toStdString();
    EXPECT_EQ(m_db->scalar("SELECT count(*) FROM Turn").toInt(), 2);
}

// When the wait is over, the failure says what happened and what to do.
TEST_P(Waiting, AnExhaustedWaitFailsClearly)
{
    run("CREATE TABLE Turn (n INTEGER)");
    ASSERT_TRUE(m_db->transaction());
    run(isPostgres() ? "LOCK TABLE Turn IN EXCLUSIVE MODE" : "INSERT INTO Turn (n) VALUES (1)");
    QString error;
    auto impatient =
        Database::open(m_url + (m_url.contains('?') ? "&" : "?") + "busy_timeout=200", &error);
    ASSERT_TRUE(impatient) << error.toStdString();
    const bool began = impatient->transaction();
    EXPECT_FALSE(began && impatient->exec("INSERT INTO Turn (n) VALUES (2)", &error));
    if (!began)
        error = impatient->lastError();
    EXPECT_TRUE(error.startsWith("the database is busy")) << error.toStdString();
    m_db->rollback();
}

// A server that stops answering mid-statement: the statement fails once its time is up, and
// does not wait for ever.
TEST_P(Waiting, AServerThatStopsAnsweringIsGivenUp)
{
    if (!isPostgres())
        GTEST_SKIP() << "PostgreSQL only";
    if (::geteuid() != 0)
        GTEST_SKIP() << "stopping a server process needs root";
    QString error;
    auto db = Database::open(m_url + "&statement_timeout=1000", &error);
    ASSERT_TRUE(db) << error.toStdString();
    // The server side ends a statement that runs too long by itself.
    EXPECT_FALSE(db->exec("SELECT pg_sleep(3)", &error));
    EXPECT_TRUE(error.contains("did not finish the statement within 1 second"))
        << error.toStdString();

    const pid_t backend = pid_t(db->scalar("SELECT pg_backend_pid()").toLongLong());
    ASSERT_GT(backend, 0);
    struct Resume {
        pid_t pid;
        ~Resume() { ::kill(pid, SIGCONT); }
    } resume{backend};
    ASSERT_EQ(::kill(backend, SIGSTOP), 0);
    EXPECT_FALSE(db->exec("SELECT 1", &error));
    EXPECT_TRUE(error.contains("did not answer within")) << error.toStdString();
    // The stopped session is given up; the server itself answers, so the next statement runs
    // on a new one.
    EXPECT_TRUE(db->exec("SELECT 1", &error)) << error.toStdString();
    EXPECT_NE(db->scalar("SELECT pg_backend_pid()").toLongLong(), qint64(backend));
}

// A session that went away is told by the statement that met it, not with a line of the
// driver's for every statement that follows; the next statement carries on with a new session.
TEST_P(Waiting, ALostConnectionIsToldByTheStatementsNotByTheDriver)
{
    if (!isPostgres())
        GTEST_SKIP() << "PostgreSQL only";
    const qint64 backend = m_db->scalar("SELECT pg_backend_pid()").toLongLong();
    auto other = Database::open(m_url);
    ASSERT_TRUE(other && other->scalar("SELECT pg_terminate_backend(?)", {backend}).toBool());
    static QStringList driverLines;
    driverLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { driverLines << text; });
    QString first, last;
    m_db->exec("SELECT 1", &first);
    for (int i = 0; i < 200; ++i)
        m_db->query("SELECT 1", &last);
    qInstallMessageHandler(previous);
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(last, QString());
    EXPECT_NE(m_db->scalar("SELECT pg_backend_pid()").toLongLong(), backend);
    EXPECT_LE(driverLines.size(), 1) << driverLines.join('\n').toStdString();
}

TZ_DB_BACKENDS(Waiting);

} // namespace
} // namespace tzsndmsg::db::test
